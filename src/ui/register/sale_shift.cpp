// The sale screen's shift buttons: opening a shift with the cash in the drawer, reading its
// figures so far (the X report), and closing it with the counted cash, which files and shows the
// shift's Z report. The work is in
// services/shifts; each step reads or writes in its own session, never across a dialog.

#include "ui/register/sale_window.h"

#include "core/formatting.h"
#include "core/permissions.h"
#include "services/admin/store_settings.h"
#include "services/register/shifts.h"
#include "services/files/print_service.h"
#include "ui/register/cart_panel.h"
#include "ui/register/sale_top_bar.h"
#include "ui/register/shift_close_dialog.h"
#include "ui/widgets/cash_drawer.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/receipt_preview_dialog.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace
{
QString error_text(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

bool blind_count_on()
{
    return load_store_settings().blind_count.value_or(false);
}


} // namespace

bool SaleWindow::reread_open_shift()
{
    // Read afresh: the shift may have been opened or closed since the buttons were shown (at
    // another screen of the same cashier).
    const auto open = open_shift_of(user_.id);
    open_shift_id_ = open ? std::optional<int64_t>(open->id) : std::nullopt;
    show_shift_state(open_shift_id_.has_value());
    return open_shift_id_.has_value();
}

bool SaleWindow::require_open_shift()
{
    if (reread_open_shift())
        return true;
    prompter().information(this, u"No Open Shift"_s, u"You have no open shift."_s);
    return false;
}

void SaleWindow::toggle_shift()
{
    // A shift is the register's: only those who may sell open and close their own.
    if (!permission_granted(this, user_, u"sales.create"_s, u"open or close a shift"_s))
        return;
    if (reread_open_shift())
        close_shift_prompt();
    else
        open_shift_prompt();
}

void SaleWindow::open_shift_prompt()
{
    const auto opening = prompter().get_double(this, u"Open Shift"_s,
                                               u"Opening cash in the drawer:"_s, 0.0, 0.0,
                                               999999999.99, 2);
    if (!opening)
        return;
    try {
        open_shift_id_ = open_shift(user_.id, *opening);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not open shift: "_s + error_text(e));
        return;
    }
    show_shift_state(true);
}

void SaleWindow::show_x_report()
{
    if (!permission_granted(this, user_, u"sales.create"_s, u"read your shift's report"_s))
        return;
    if (!require_open_shift())
        return;
    const auto figures = shift_figures(*open_shift_id_);
    if (!figures)
        return;
    // With a blind count, the expected cash is for those who may read the shift reports; a
    // cashier who only sells first sees it on the Z, after counting.
    const DrawerFigures drawer =
        blind_count_on() && !user_has_permission(user_, u"reports.view"_s)
            ? DrawerFigures::Hidden
            : DrawerFigures::Shown;
    const QString text = build_x_report_text(*figures, drawer);
    const QString name = x_report_name(*open_shift_id_, clock_());
    if (const auto error = write_z_report_file(name, text))
        prompter().warning(this, u"X Report Not Saved"_s,
                           u"The X report file could not be written:\n"_s + *error);
    ReceiptPreviewDialog preview(this, text, name);
    preview.setWindowTitle(u"X Report"_s);
    prompter().exec(preview);
}

void SaleWindow::show_shift_state(bool open)
{
    top_bar_->show_shift(open);
    cart_panel_->show_drawer_actions(open, cash_drawer_on_printer());
}

bool SaleWindow::open_drawer_if_set()
{
    return open_cash_drawer_if_set(this);
}

void SaleWindow::no_sale()
{
    // Opening the drawer without a sale is a void's kind of act.
    if (!permission_granted(this, user_, u"sales.void"_s, u"open the drawer without a sale"_s))
        return;
    try {
        record_register_event(user_.id, NO_SALE_EVENT);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not record the No Sale: "_s + error_text(e));
        return;
    }
    open_drawer_if_set();
}

void SaleWindow::record_cart_event(const QString &kind, int64_t lines, double amount)
{
    try {
        record_register_event(user_.id, kind, lines, amount);
    } catch (const std::exception &e) {
        prompter().warning(this, u"Not Recorded"_s,
                           u"The change to the cart could not be recorded for the shift "
                           u"report:\n"_s + error_text(e));
    }
}

void SaleWindow::record_cash(CashMovementKind kind)
{
    const bool out = kind == CashMovementKind::Out;
    const QString title = out ? u"Cash Out"_s : u"Cash In"_s;
    if (!permission_granted(this, user_, u"sales.create"_s,
                            out ? u"take cash out of the drawer"_s : u"put cash into the drawer"_s))
        return;
    if (!require_open_shift())
        return;
    const auto amount = prompter().get_double(this, title, u"Amount:"_s, 0.0, 0.0, 999999999.99, 2);
    if (!amount)
        return;
    if (*amount < 0.005) {
        prompter().warning(this, title, u"Enter an amount above 0."_s);
        return;
    }
    QString reason;
    for (;;) {
        const auto typed = prompter().get_text(
            this, title, out ? u"Reason (required):"_s : u"Reason (optional):"_s, reason);
        if (!typed)
            return;
        reason = typed->trimmed();
        if (!out || !reason.isEmpty())
            break;
        prompter().warning(this, title, u"Say why the cash is taken out."_s);
    }
    CashMovement recorded;
    try {
        // The row as stored: no read of the shift's figures for it.
        recorded = record_cash_movement(*open_shift_id_, user_.id, kind, *amount, reason);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s,
                            u"Could not record the %1: "_s.arg(title.toLower()) + error_text(e));
        return;
    }
    open_drawer_if_set();
    // The slip for the drawer; the amount is recorded whatever the printer does.
    try {
        print_receipt_text(cash_movement_slip(recorded, user_.name),
                           _get_configured_printer_name(),
                           u"%1-%2"_s.arg(out ? u"Cash-Out"_s : u"Cash-In"_s).arg(recorded.id));
    } catch (const std::exception &e) {
        prompter().warning(this, u"Slip Not Printed"_s,
                           u"The %1 of %2 was recorded, but its slip could not be printed:\n%3"_s
                               .arg(title.toLower(), fmt_money(recorded.amount.value_or(0.0)),
                                    error_text(e)));
    }
}

void SaleWindow::close_shift_prompt()
{
    if (!open_shift_id_)
        return;
    const int64_t shift_id = *open_shift_id_;
    double counted = 0.0;
    if (blind_count_on()) {
        // A blind count: the cash is counted before any expected figure is shown.
        const auto typed = prompter().get_double(this, u"Close Shift"_s,
                                                 u"Counted cash in the drawer:"_s, 0.0, 0.0,
                                                 999999999.99, 2);
        if (!typed)
            return;
        counted = *typed;
    } else {
        const auto before = shift_figures(shift_id);
        if (!before)
            return;
        ShiftCloseDialog dialog(this, build_z_report_text(*before));
        if (prompter().exec(dialog) != QDialog::Accepted)
            return;
        counted = dialog.counted_cash();
    }
    try {
        close_shift(shift_id, user_.id, counted);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not close shift: "_s + error_text(e));
        return;
    }
    open_shift_id_.reset();
    show_shift_state(false);

    // The figures again, now with the closing time and the counted cash.
    const auto closed = shift_figures(shift_id);
    if (!closed)
        return;
    const QString text = build_z_report_text(*closed);
    const QString name = z_report_name(shift_id, clock_());
    if (const auto error = write_z_report_file(name, text))
        prompter().warning(this, u"Z Report Not Saved"_s,
                           u"The shift was closed, but its Z report file could not be written:\n"_s +
                               *error);
    ReceiptPreviewDialog preview(this, text, name);
    preview.setWindowTitle(u"Z Report"_s);
    prompter().exec(preview);
}
