// The sale screen's checkout: Complete, Print and Split Payment. The rules, the writing and the
// receipt live in services/checkout; here the screen gathers its state, hands it to that one
// path, then runs the steps that are its own (reset, preview or print) and shows the outcome.

#include "ui/register/sale_window.h"

#include "services/files/print_service.h"
#include "services/register/receipt.h"
#include "ui/register/product_grid.h"
#include "ui/register/split_payment_dialog.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/receipt_preview_dialog.h"

#include <QScrollBar>

#include <exception>

using namespace Qt::StringLiterals;

void SaleWindow::complete_and_preview()
{
    const auto sale = _single_tender_checkout();
    if (!sale)
        return;
    _reset_after(*sale);
    _show_preview(*sale);
}

void SaleWindow::print_and_enter()
{
    const auto sale = _single_tender_checkout();
    if (!sale)
        return;
    _reset_after(*sale);
    try {
        print_receipt_text(sale->receipt_text, _get_configured_printer_name(), sale->invoice_no);
    } catch (const std::exception &e) {
        _show_message(
            print_failed_message(sale->invoice_no, QString::fromUtf8(e.what()), sale->change));
        return;
    }
    _show_message(printed_message(sale->invoice_no, sale->change));
}

void SaleWindow::split_payment_checkout()
{
    if (!_validate_before_checkout())
        return;
    const CartTotals totals = _compute_totals();
    const auto payment = take_split_payment(this, totals.total_payable);
    if (!payment)
        return;
    CheckoutInput input = _checkout_input();
    input.tenders = payment->tenders;
    const auto sale = _recorded(record_checkout(std::move(input), payment->change, clock_()));
    if (!sale)
        return;
    _reset_after(*sale);
    _show_preview(*sale);
}

bool SaleWindow::_validate_before_checkout()
{
    if (const auto refusal = validate_before_checkout(cart_)) {
        _show_message(*refusal);
        return false;
    }
    return true;
}

std::optional<RecordedSale> SaleWindow::_single_tender_checkout()
{
    return _recorded(
        checkout_single_tender(_checkout_input(), pay_by_method(), _paid_amount_value(), clock_()));
}

std::optional<QString> SaleWindow::_get_configured_printer_name() const
{
    return get_configured_printer_name();
}

void SaleWindow::set_clock(std::function<QDateTime()> clock)
{
    clock_ = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}

CheckoutInput SaleWindow::_checkout_input() const
{
    CheckoutInput input;
    input.lines = cart_;
    input.overall_discount_pct = overall_discount_pct_;
    input.totals = _compute_totals();
    input.cashier_id = user_.id;
    input.cashier_name = user_.name;
    const CustomerChoice customer = _current_customer();
    input.customer_id = customer.id;
    input.customer_name = customer.name;
    input.notes = comment();
    return input;
}

std::optional<RecordedSale> SaleWindow::_recorded(CheckoutOutcome outcome)
{
    if (outcome.failure) {
        // Refused or rolled back: nothing was written and the screen keeps everything.
        _show_message(*outcome.failure);
        return std::nullopt;
    }
    return RecordedSale{std::move(outcome.invoice_no), std::move(outcome.receipt_text),
                        outcome.change, std::move(outcome.receipt_warning), outcome.cash_part};
}

void SaleWindow::_show_message(const CheckoutMessage &message)
{
    switch (message.kind) {
    case CheckoutMessage::Kind::Information:
        prompter().information(this, message.title, message.text);
        break;
    case CheckoutMessage::Kind::Warning:
        prompter().warning(this, message.title, message.text);
        break;
    case CheckoutMessage::Kind::Critical:
        prompter().critical(this, message.title, message.text);
        break;
    }
}

void SaleWindow::_reset_after(const RecordedSale &sale)
{
    _finish_and_reset();
    _note_sale_recorded();
    // The sale lowered the stock that the tiles show, and changed nothing else the grid holds:
    // the tiles in view read their products again, and the cashier keeps their place.
    grid_->refresh_details();
    if (sale.receipt_warning)
        _show_message(*sale.receipt_warning);
    if (sale.cash_part)
        open_drawer_if_set();
}

void SaleWindow::_show_preview(const RecordedSale &sale)
{
    // One preview per screen, given each sale's receipt: building the dialog anew at every sale
    // cost the cashier more than the sale's own write.
    static const QString NAME = u"salePreview"_s;
    auto *preview = findChild<ReceiptPreviewDialog *>(NAME, Qt::FindDirectChildrenOnly);
    if (preview) {
        preview->set_receipt(sale.receipt_text, sale.invoice_no);
    } else {
        preview = new ReceiptPreviewDialog(this, sale.receipt_text, sale.invoice_no);
        preview->setObjectName(NAME);
    }
    prompter().exec(*preview);
}
