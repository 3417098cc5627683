#pragma once

// Checkout: turning a cart into a recorded sale. One transaction writes the sale, one item and
// one stock movement per cart line (lowering the product's stock) and one payment per tender;
// then the receipt is built and filed. The screen gathers the input, shows the messages given
// here exactly as they stand, resets itself and previews or prints the receipt.

#include "core/pricing.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

inline const QString WALK_IN_CUSTOMER = QStringLiteral("Walk-in Customer");

// One tender of a payment: its method ("cash", "card", "other"; any case) and amount handed over.
struct Tender {
    QString method;
    double amount = 0.0;
};

struct CheckoutInput {
    std::vector<CartLine> lines; // in cart order
    double overall_discount_pct = 0.0;
    CartTotals totals; // compute_totals(lines, overall_discount_pct), as shown on the screen
    int64_t cashier_id = 0;
    QString cashier_name;
    std::optional<int64_t> customer_id; // none for a walk-in sale
    QString customer_name = WALK_IN_CUSTOMER;
    QString notes; // the comment as typed; trimmed when written, empty is stored as null
    std::vector<Tender> tenders; // in order; written as they are, one payment each
    QString invoice_no;
};

// A message for the cashier: its kind of box, its title and its text.
struct CheckoutMessage {
    enum class Kind { Information, Warning, Critical };
    Kind kind = Kind::Information;
    QString title;
    QString text;
};

// "INV-" and the local date and time as 14 digits.
QString make_invoice_no(const QDateTime &local_time = QDateTime::currentDateTime());

// "Empty Cart" when the cart has no line.
std::optional<CheckoutMessage> validate_before_checkout(const std::vector<CartLine> &lines);

// "Insufficient Payment" when the paid amount is more than 0.004 below the total payable.
std::optional<CheckoutMessage> check_single_payment(double paid, double total_payable);

// The single tender of a Complete or Print checkout: the Pay By text in lower case, the whole
// amount handed over (change included).
std::vector<Tender> single_tender(const QString &pay_by, double paid);

CheckoutMessage save_failed_message(const QString &error);
CheckoutMessage printed_message(const QString &invoice_no, double change);
CheckoutMessage print_failed_message(const QString &invoice_no, const QString &error,
                                     double change);
CheckoutMessage receipt_file_failed_message(const QString &invoice_no, const QString &error);

// Writes the sale of `input` (with its invoice number) in one transaction and returns the new
// sale's id. On any failure nothing of it is kept and the error is thrown (SQLite's own text for
// database errors), to be shown through save_failed_message.
// Input that would store a wrong figure is refused with std::invalid_argument before anything
// is written: a number that is not finite, a quantity of 0 or less, a negative payment, or a
// discount outside 0 to 100 %.
int64_t write_sale(const CheckoutInput &input);

// What a checkout did. When `failure` is set nothing was recorded and the screen keeps its cart.
// Otherwise the sale is recorded: the screen resets, shows `receipt_warning` if there is one,
// then previews or prints `receipt_text`.
struct CheckoutOutcome {
    std::optional<CheckoutMessage> failure;
    QString invoice_no;
    QString receipt_text;
    double change = 0.0;
    std::optional<CheckoutMessage> receipt_warning;
    bool cash_part = false; // a cash tender above 0: the cash drawer opens

    bool recorded() const { return !failure.has_value(); }
};

// Records a sale whose tenders are already in `input`: the invoice number is formed from `now`,
// the sale written, then the receipt (dated `now`) built and written to its file. A receipt file
// that cannot be written does not undo the sale: it gives `receipt_warning`.
CheckoutOutcome record_checkout(CheckoutInput input, double change,
                                const QDateTime &now = QDateTime::currentDateTime());

// The Complete / Print checkout: refuses an empty cart and an insufficient payment, then records
// the sale with the single tender (Pay By method, paid amount) and the change over it.
CheckoutOutcome checkout_single_tender(CheckoutInput input, const QString &pay_by, double paid,
                                       const QDateTime &now = QDateTime::currentDateTime());
