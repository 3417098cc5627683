/*
 * Lets cash screens open the drawer without knowing how the store has set it up.
 */
#include "ui/widgets/cash_drawer.h"

#include "services/admin/store_settings.h"
#include "services/files/print_service.h"
#include "services/register/receipt.h"
#include "ui/widgets/prompter.h"

#include <exception>

using namespace Qt::StringLiterals;

bool cash_drawer_on_printer()
{
    // A setting that was never stored counts as no.
    return load_store_settings().drawer_through_printer.value_or(false);
}

bool open_cash_drawer_if_set(QWidget *parent)
{
    if (!cash_drawer_on_printer())
        return false;
    try {
        // Looking up the printer and sending the pulse share one try, so a failure in either gives
        // the warning and false.
        open_cash_drawer(get_configured_printer_name());
    } catch (const std::exception &e) {
        prompter().warning(parent, u"Drawer Not Opened"_s,
                           u"The cash drawer could not be opened:\n"_s +
                               QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}
