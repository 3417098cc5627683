/*
 * Turns a cart into a committed sale and then into a receipt, with the wording of the messages the
 * cashier sees on the way. checkout_single_tender screens the cart and the payment, builds the
 * tender and hands over to record_checkout, which can also be called directly with tenders already
 * filled in. That calls write_sale, where the figures are checked and the sale, its lines, stock
 * changes and payments go through one session with a single commit at the end. A failure before
 * that commit becomes the outcome's failure; a later one is only a receipt warning.
 */
#include "services/register/checkout.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "core/formatting.h"
#include "services/document_number.h"
#include "services/register/receipt.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

using namespace Qt::StringLiterals;

// Resolution is one second: 09:30:05 on 2025-03-14 gives INV-20250314093005, and so does another
// sale in that same second. record_checkout combines this text with the sale's id through
// document_number before it is shown.
QString make_invoice_no(const QDateTime &local_time)
{
    return u"INV-"_s + local_time.toString(u"yyyyMMddHHmmss"_s);
}

std::optional<CheckoutMessage> validate_before_checkout(const std::vector<CartLine> &lines)
{
    if (!lines.empty())
        return std::nullopt;
    return CheckoutMessage{CheckoutMessage::Kind::Information, u"Empty Cart"_s,
                           u"Scan or tap items before checking out."_s};
}

// The comparison leaves room for rounding: against a total of 10.00, a payment of 9.998 passes and
// 9.99 is refused.
std::optional<CheckoutMessage> check_single_payment(double paid, double total_payable)
{
    if (!payment_too_small(paid, total_payable))
        return std::nullopt;
    return CheckoutMessage{CheckoutMessage::Kind::Warning, u"Insufficient Payment"_s,
                           u"Paid amount (%1) is less than Total Payable (%2)."_s.arg(
                               fmt_money(paid), fmt_money(total_payable))};
}

std::vector<Tender> single_tender(const QString &pay_by, double paid)
{
    return {Tender{pay_by.toLower(), paid}};
}

CheckoutMessage save_failed_message(const QString &error)
{
    return {CheckoutMessage::Kind::Critical, u"Error"_s, u"Failed to save sale: "_s + error};
}

CheckoutMessage printed_message(const QString &invoice_no, double change)
{
    return {CheckoutMessage::Kind::Information, u"Sale Complete"_s,
            u"Invoice %1 saved and printed.\nChange due: %2"_s.arg(invoice_no, fmt_money(change))};
}

// All three values go into one arg call, which fills the places in a single pass, so a percent
// sign followed by a digit inside the error text is not taken for a place.
CheckoutMessage print_failed_message(const QString &invoice_no, const QString &error,
                                     double change)
{
    return {CheckoutMessage::Kind::Warning, u"Sale Saved — Print Failed"_s,
            u"Invoice %1 was saved, but printing failed:\n%2\n\nChange due: %3"_s.arg(
                invoice_no, error, fmt_money(change))};
}

CheckoutMessage receipt_file_failed_message(const QString &invoice_no, const QString &error)
{
    return {CheckoutMessage::Kind::Warning, u"Receipt File Not Saved"_s,
            u"Invoice %1 was saved, but its receipt file could not be written:\n%2"_s.arg(
                invoice_no, error)};
}

namespace {

// The exception derives from std::exception, so record_checkout catches it like a database error
// and shows its text to the cashier. The text travels as UTF-8 in both directions.
[[noreturn]] void refuse(const QString &why) { throw std::invalid_argument(why.toStdString()); }

bool is_percent(double v) { return std::isfinite(v) && v >= 0.0 && v <= 100.0; }

// The screens check their input, but a sale is money: the service refuses what would store a
// wrong or empty figure (a NaN discount stores no grand total at all) before it writes a thing.
void check_sale_input(const CheckoutInput &in)
{
    if (!is_percent(in.overall_discount_pct))
        refuse(u"the overall discount must be from 0 to 100 %, not %1"_s.arg(
            in.overall_discount_pct));
    for (const CartLine &line : in.lines) {
        const QString &name = line.product.name;
        // The finite test is needed beside the comparison: NaN <= 0 is false, so a NaN quantity
        // would otherwise pass.
        if (!std::isfinite(line.qty) || line.qty <= 0.0)
            refuse(u"the quantity of %1 must be a number above 0, not %2"_s.arg(name).arg(
                line.qty));
        if (!is_percent(line.product.discount_percent))
            refuse(u"the discount of %1 must be from 0 to 100 %, not %2"_s.arg(name).arg(
                line.product.discount_percent));
        // Checks the computed results rather than the price and tax rate, so a bad factor is
        // caught wherever it entered, as is a product that overflows.
        if (!std::isfinite(line.line_total()) || !std::isfinite(line.line_tax()))
            refuse(u"the price or tax of %1 is not a number"_s.arg(name));
    }
    const CartTotals &t = in.totals;
    for (const double figure :
         {t.raw_total, t.tax_total, t.combined_discount, t.total_payable})
        if (!std::isfinite(figure))
            refuse(u"the sale's totals are not numbers"_s);
    for (const Tender &tender : in.tenders)
        if (!std::isfinite(tender.amount) || tender.amount < 0.0)
            refuse(u"a payment must be a number of 0 or more, not %1"_s.arg(tender.amount));
}

// An INSERT of every column but the id, prepared once and sent for many rows, each with the
// application defaults applied.
template <class Row>
class PreparedInsert
{
public:
    explicit PreparedInsert(Session &s) : statement_(s.prepare(sql())) {}

    // Sends the row (Statement::send): its new id is not read.
    void send(Row &row)
    {
        apply_defaults(row);
        statement_.reset();
        int i = 1;
        // Placeholders count from 1, and i moves on only for a bound column. The walk must skip
        // the same column and keep the same order as sql(), or values would land in the wrong
        // columns.
        for_each_column<Row>([&](const auto &c) {
            if (std::string_view(c.name) != "id")
                dbmap::bind_value(statement_, i++, row.*(c.member));
        });
        statement_.send();
    }

private:
    static std::string sql()
    {
        std::string names;
        std::string marks;
        // Both lists grow together, one mark per name: columns id, a and b give "(a, b) VALUES (?,
        // ?)". The id is left out so that the database assigns it.
        for_each_column<Row>([&](const auto &c) {
            if (std::string_view(c.name) == "id")
                return;
            names += (names.empty() ? "" : ", ") + std::string(c.name);
            marks += marks.empty() ? "?" : ", ?";
        });
        return "INSERT INTO " + std::string(TableInfo<Row>::name) + " (" + names + ") VALUES (" +
               marks + ") RETURNING id";
    }

    Statement statement_;
};
} // namespace

// Nothing is permanent until the commit near the end, so an exception anywhere before it leaves
// the sale unrecorded. The order matters: figures are checked before a session is opened, the sale
// row comes first to obtain its id, and the answers to the sent statements are examined before
// committing.
int64_t write_sale(const CheckoutInput &in)
{
    check_sale_input(in);
    auto s = get_session();

    Sale sale;
    sale.invoice_no = in.invoice_no;
    sale.cashier_id = in.cashier_id;
    sale.subtotal = in.totals.raw_total;
    sale.tax_total = in.totals.tax_total;
    sale.discount_total = in.totals.combined_discount;
    sale.overall_discount = in.totals.overall_discount_amount;
    sale.grand_total = in.totals.total_payable;
    sale.payment_status = u"paid"_s;
    // A sale made while its cashier has a shift open belongs to that shift; without one it
    // belongs to none.
    sale.shift_id = dbmap::scalar<int64_t>(
        s, "SELECT id FROM shifts WHERE cashier_id = ? AND closed_at IS NULL ORDER BY id DESC LIMIT 1",
        in.cashier_id);
    sale.customer_id = in.customer_id;
    sale.customer_name = in.customer_name;
    const QString notes = in.notes.trimmed();
    if (!notes.isEmpty())
        sale.notes = notes;
    // The items, stock moves and payments below all carry sale.id, which exists only once this
    // insert has run.
    dbmap::insert(s, sale);
    // Needs the new id as well, and runs before the commit so that the sale and its number are
    // stored together.
    number_document(s, "sales", "invoice_no", in.invoice_no, sale.id);

    // Each statement is prepared once for the whole sale, however many lines it has.
    PreparedInsert<SaleItem> insert_item(s);
    PreparedInsert<InventoryLedger> insert_move(s);
    PreparedInsert<Payment> insert_payment(s);
    // The stored stock, not the cart's snapshot, is lowered; it may go below zero.
    auto lower_stock =
        s.prepare("UPDATE products SET stock_qty = "
                  "round(CAST(coalesce(stock_qty, 0) - ? AS NUMERIC), 6) WHERE id = ?");

    // The lines' and payments' statements are sent together (on a server, without waiting for
    // each answer); what each changed is checked once they are all answered.
    for (const CartLine &line : in.lines) {
        SaleItem item;
        item.sale_id = sale.id;
        item.product_id = line.product.id;
        item.qty = line.qty;
        item.unit_price = line.product.sale_price;
        item.tax_amount = line.line_tax();
        item.line_total = line.line_total();
        item.tax_rate = line.product.tax_rate;
        insert_item.send(item);

        InventoryLedger move;
        move.product_id = line.product.id;
        // Negative because goods leave: selling 3 is recorded as -3, matching the reduction of the
        // stored stock below.
        move.change_qty = -line.qty;
        move.reason = u"sale"_s;
        move.reference_id = sale.id;
        insert_move.send(move);

        // Missing stock counts as 0, so selling 2 leaves -2. Rounding to six places removes binary
        // residue: 0.3 - 0.1 comes out as 0.19999999999999998 and is stored as 0.2. Two cart lines
        // of the same product each take their own quantity off.
        lower_stock.reset();
        dbmap::bind_all(lower_stock, line.qty, line.product.id);
        lower_stock.send();
    }

    // Payments go out after all the lines, which keeps the lines' answers at the front of the
    // list, where the check below looks for them.
    for (const Tender &tender : in.tenders) {
        Payment payment;
        payment.sale_id = sale.id;
        payment.method = tender.method.toLower();
        payment.amount = tender.amount;
        insert_payment.send(payment);
    }

    // Three statements per line (its item, its stock move, its stock), then one per payment.
    const std::vector<int> changed = s.sent_changes();
    // Line i owns answers 3i, 3i + 1 and 3i + 2, the last being its stock update. With two lines
    // those updates are answers 2 and 5, and payments start at 6. A count of 0 there means no
    // product row had that id, and the exception stops the sale before the commit. The size test
    // comes first so that a short list is not read past its end.
    for (std::size_t i = 0; i < in.lines.size(); ++i) {
        if (3 * i + 2 >= changed.size() || changed[3 * i + 2] == 0) {
            const CartLine &line = in.lines[i];
            throw std::runtime_error(
                u"product %1 (%2) no longer exists"_s.arg(line.product.id).arg(line.product.name)
                    .toStdString());
        }
    }

    s.commit();
    return sale.id;
}

// Takes its own copy of the input because the invoice number in it is replaced twice: first by the
// text formed from the time, then by the final number. The same moment serves for the number and
// the receipt's date, so the two agree.
CheckoutOutcome record_checkout(CheckoutInput input, double change, const QDateTime &now)
{
    CheckoutOutcome outcome;
    outcome.change = change;
    input.invoice_no = make_invoice_no(now);
    try {
        // write_sale runs first and its returned id goes into the final number. If it throws, the
        // outcome keeps an empty invoice number and carries the failure.
        input.invoice_no = document_number(input.invoice_no, write_sale(input));
    } catch (const std::exception &e) {
        outcome.failure = save_failed_message(QString::fromUtf8(e.what()));
        return outcome;
    }
    outcome.invoice_no = input.invoice_no;
    // Looks at all tenders, since a split payment may hold cash beside a card. Cash of 0 with a
    // card payment of 20 does not count.
    outcome.cash_part = std::any_of(input.tenders.begin(), input.tenders.end(), [](const Tender &t) {
        return t.method.compare(u"cash"_s, Qt::CaseInsensitive) == 0 && t.amount > 0.0;
    });

    // The sale is committed: from here on nothing may undo it or stop the screen's reset.
    try {
        ReceiptInput receipt;
        receipt.invoice_no = input.invoice_no;
        receipt.store_name = get_store_name();
        receipt.settings = load_receipt_settings();
        receipt.cashier_name = input.cashier_name;
        receipt.customer_name = input.customer_name;
        receipt.lines = receipt_lines(input.lines);
        receipt.totals = input.totals;
        receipt.tenders = input.tenders;
        receipt.change = change;
        receipt.printed_at = now;
        outcome.receipt_text = build_receipt_text(receipt);
        // The text is stored in the outcome before the file is attempted, so it can still be
        // previewed or printed when writing fails. Returned errors and exceptions end in the same
        // kind of warning.
        if (const auto error = write_receipt_file(outcome.invoice_no, outcome.receipt_text))
            outcome.receipt_warning = receipt_file_failed_message(outcome.invoice_no, *error);
    } catch (const std::exception &e) {
        outcome.receipt_warning =
            receipt_file_failed_message(outcome.invoice_no, QString::fromUtf8(e.what()));
    }
    return outcome;
}

CheckoutOutcome checkout_single_tender(CheckoutInput input, const QString &pay_by, double paid,
                                       const QDateTime &now)
{
    // The cart is checked before the payment, so an empty cart is reported as such whatever amount
    // was entered.
    if (auto refusal = validate_before_checkout(input.lines)) {
        CheckoutOutcome outcome;
        outcome.failure = std::move(refusal);
        return outcome;
    }
    if (auto refusal = check_single_payment(paid, input.totals.total_payable)) {
        CheckoutOutcome outcome;
        outcome.failure = std::move(refusal);
        return outcome;
    }
    input.tenders = single_tender(pay_by, paid);
    // Worked out before input is moved away in the next call. For a total of 42.50 paid with
    // 50.00, the tender holds 50.00 and the change of 7.50 is passed separately.
    const double change = change_amount(input.totals.total_payable, paid);
    return record_checkout(std::move(input), change, now);
}
