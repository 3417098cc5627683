// The sale screen's checkout: Complete, Print and Split Payment. The rules and the writing live
// in services/checkout and services/receipt; here the screen gathers its state, runs the steps
// in their fixed order (record, receipt, reset, preview or print) and shows the outcome.

#include "ui/sale_window.h"

#include "core/app_paths.h"
#include "services/print_service.h"
#include "services/receipt.h"
#include "ui/prompter.h"
#include "ui/receipt_preview_dialog.h"
#include "ui/split_payment_dialog.h"

#include <QDateTime>

#include <exception>

using namespace Qt::StringLiterals;

// Takes the cart through checkout in three ways: one tender with a preview, one tender with
// printing, and split tenders with a preview. Each validates the cart, computes the totals, writes
// the sale and files the receipt before the screen is reset. An empty optional from a step means
// that it was refused, cancelled or failed, and the caller stops without a reset. Once _write_sale
// has succeeded there is no turning back: trouble with the receipt travels in RecordedSale as a
// warning.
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
    // The reset comes before printing, so a printer that fails leaves a recorded sale and a screen
    // ready for the next one. From here on the receipt is known only through the RecordedSale.
    _reset_after(*sale);
    try {
        print_receipt_text(sale->receipt_text, _get_configured_printer_name(), sale->invoice_no);
    } catch (const std::exception &e) {
        // The change goes into the failure message as well, because the cashier still owes it when
        // nothing was printed.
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
    // The dialog supplies both tenders and change, so check_single_payment is not used on this
    // path. An empty result ends the checkout before anything is written.
    const auto payment = take_split_payment(this, totals.total_payable);
    if (!payment)
        return;
    const auto invoice_no =
        _write_sale(payment->tenders, totals.total_payable, totals.combined_discount);
    if (!invoice_no)
        return;
    const RecordedSale sale =
        _file_receipt(*invoice_no, totals.total_payable, payment->tenders, payment->change);
    _reset_after(sale);
    _show_preview(sale);
}

// Shows the refusal itself, so callers only have to stop on false.
bool SaleWindow::_validate_before_checkout()
{
    if (const auto refusal = validate_before_checkout(cart_)) {
        _show_message(*refusal);
        return false;
    }
    return true;
}

// The part that preview and print share. On nullopt the reason has already been shown, so the
// callers return silently.
std::optional<RecordedSale> SaleWindow::_single_tender_checkout()
{
    if (!_validate_before_checkout())
        return std::nullopt;
    const CartTotals totals = _compute_totals();
    const double paid = _paid_amount_value();
    if (const auto refusal = check_single_payment(paid, totals.total_payable)) {
        _show_message(*refusal);
        return std::nullopt;
    }
    // The tender is made from the amount paid, not the amount due. With 47.50 due and 50.00 paid
    // it is given 50.00, and the change is worked out separately below.
    const std::vector<Tender> tenders = single_tender(pay_by_method(), paid);
    const auto invoice_no = _write_sale(tenders, totals.total_payable, totals.combined_discount);
    if (!invoice_no)
        return std::nullopt;
    return _file_receipt(*invoice_no, totals.total_payable, tenders,
                         change_amount(totals.total_payable, paid));
}

std::optional<QString> SaleWindow::_write_sale(const std::vector<Tender> &payments,
                                               double total_payable, double combined_discount)
{
    CheckoutInput input = _checkout_input();
    // _checkout_input computes the totals afresh. These two are replaced by the caller's figures,
    // so the sale is written with the amount the payment was taken against.
    input.totals.total_payable = total_payable;
    input.totals.combined_discount = combined_discount;
    input.tenders = payments;
    // Made anew on each attempt, so a retry after a failed write does not reuse the variable from
    // the last one.
    input.invoice_no = make_invoice_no();
    try {
        write_sale(input);
    } catch (const std::exception &e) {
        _show_message(save_failed_message(QString::fromUtf8(e.what())));
        return std::nullopt;
    }
    return input.invoice_no;
}

// Reads the cart, customer and totals from the screen, so it has to run before _reset_after.
QString SaleWindow::_build_receipt_text(const QString &invoice_no, double total_payable,
                                        const std::vector<Tender> &tenders, double change) const
{
    ReceiptInput receipt;
    receipt.invoice_no = invoice_no;
    receipt.store_name = get_store_name();
    receipt.settings = load_receipt_settings();
    receipt.cashier_name = user_.name;
    receipt.customer_name = _current_customer().name;
    receipt.lines = cart_;
    receipt.totals = _compute_totals();
    receipt.totals.total_payable = total_payable;
    receipt.tenders = tenders;
    receipt.change = change;
    receipt.printed_at = QDateTime::currentDateTime();
    return build_receipt_text(receipt);
}

std::optional<QString> SaleWindow::_write_receipt_file(const QString &invoice_no,
                                                       const QString &text)
{
    return write_receipt_file(invoice_no, text);
}

std::optional<QString> SaleWindow::_get_configured_printer_name() const
{
    return get_configured_printer_name();
}

// Gathers what the screen knows about the sale. The tenders and the invoice number are left for
// _write_sale to fill in.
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

RecordedSale SaleWindow::_file_receipt(const QString &invoice_no, double total_payable,
                                       const std::vector<Tender> &tenders, double change)
{
    // The sale is committed: whatever happens to its receipt file, the screen must still reset,
    // or the same cart could be checked out a second time.
    RecordedSale sale{invoice_no, {}, change, std::nullopt};
    try {
        // A returned error and an exception both end up as a warning. If building the text throws,
        // receipt_text stays empty; if only the file fails, the text is kept and can still be
        // previewed or printed.
        sale.receipt_text = _build_receipt_text(invoice_no, total_payable, tenders, change);
        if (const auto error = _write_receipt_file(invoice_no, sale.receipt_text))
            sale.receipt_warning = receipt_file_failed_message(invoice_no, *error);
    } catch (const std::exception &e) {
        sale.receipt_warning = receipt_file_failed_message(invoice_no, QString::fromUtf8(e.what()));
    }
    return sale;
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
    // The sale lowered the stock that the tiles show.
    populate_grid();
    // Shown last, so the finished sale is already off the screen while the box is open.
    if (sale.receipt_warning)
        _show_message(*sale.receipt_warning);
}

void SaleWindow::_show_preview(const RecordedSale &sale)
{
    ReceiptPreviewDialog preview(this, sale.receipt_text, sale.invoice_no);
    prompter().exec(preview);
}
