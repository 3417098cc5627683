/*
 * Checks the grant at the moment of the action and, on refusal, waits in the shared prompter's
 * warning before it returns false.
 */
#include "ui/widgets/permission_gate.h"

#include "core/permissions.h"
#include "ui/widgets/prompter.h"

using namespace Qt::StringLiterals;

bool permission_granted(QWidget *parent, const User &user, const QString &code,
                        const QString &action)
{
    if (user_has_permission(user, code))
        return true;
    prompter().warning(parent, u"Access Denied"_s,
                       u"You no longer have permission to %1."_s.arg(action));
    return false;
}
