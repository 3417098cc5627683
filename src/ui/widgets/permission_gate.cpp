#include "ui/widgets/permission_gate.h"

#include "core/permissions.h"
#include "ui/widgets/prompter.h"

using namespace Qt::StringLiterals;

bool permission_granted(QWidget *parent, const User &user, const QString &code)
{
    if (user_has_permission(user, code))
        return true;
    prompter().warning(parent, u"Access Denied"_s,
                       u"You do not have permission to do this (%1)."_s.arg(code));
    return false;
}
