#pragma once

// Sales returns: finding a past sale, what of each of its lines has come back, and recording
// the return of one line (with its restock) in one transaction. Returns record goods, never
// money: no payment row is written and the sale row stays as it is.

#include <QString>

class Statement;

#include <cstdint>
#include <optional>
#include <vector>

namespace sales_returns
{

// The most sales one search lists (the newest).
constexpr int MAX_MATCHES = 30;
// A remainder below this counts as nothing left: sums of returned fractions (0.2 + 0.7 + 0.1)
// leave crumbs such as 1.1e-16 that must not keep a line open.
constexpr double FULLY_RETURNED_BELOW = 0.005;

inline const QString RETURN_REASON = QStringLiteral("return");
inline const QString DEFAULT_RETURN_NOTES = QStringLiteral("customer return");

struct SaleMatch {
    int64_t id = 0;
    QString invoice_no;
    std::optional<QString> customer_name;
    std::optional<QString> cashier_name;
    QString created_at;
    double grand_total = 0.0;
};

// Sales whose invoice number, customer name or cashier name contains the text (a bound LIKE
// pattern, so % and _ keep their wildcard meaning but never change the query), newest first,
// at most MAX_MATCHES. The text is used as given; the caller trims it.
std::vector<SaleMatch> search_sales(const QString &text);

struct SaleLine {
    int64_t id = 0;
    std::optional<int64_t> product_id;
    std::optional<QString> product_name; // nullopt when the product row is gone
    double qty = 0.0;
    double unit_price = 0.0;
    double line_total = 0.0;
    double returned = 0.0; // already returned, as counted when the sale was loaded
};

struct LoadedSale {
    SaleMatch sale;
    std::vector<SaleLine> lines; // in the order they were written
};

// The sale with its lines and what has come back of each: a line's own returns, or, when it
// has none, the returns of the sale that name only its product. nullopt when there is no such
// sale.
std::optional<LoadedSale> load_sale(int64_t sale_id);

// What can still be returned of a line: sold minus returned, never below 0, and 0 when less
// than FULLY_RETURNED_BELOW is left.
double remaining_qty(double sold, double returned);

// One line of a sale as it stands now, with everything returned against it so far (its own
// returns or, when it has none, those naming only its product). nullopt when the line is gone.
struct LineState {
    int64_t sale_id = 0;
    std::optional<int64_t> product_id;
    double qty = 0.0;
    double returned = 0.0;
    double remaining() const { return remaining_qty(qty, returned); }
};
std::optional<LineState> read_line(int64_t sale_item_id);

// What a return gives back. A return records no money, but the cashier is told the refund due
// and the shift's expected cash counts it, both through refund_for. Per return: what the
// customer paid for the returned units (the line's total per unit, times the returned quantity,
// times the share of the sale's lines the customer paid after its overall discount), rounded
// as shown. It goes back the way the sale was paid: the cash part is the sale's share paid in
// cash (cash handed over less change, over the grand total), rounded as shown; the rest is the
// other part (card and the like).
struct RefundBasis {
    double returned_qty = 0.0;
    double sold_qty = 0.0;   // the line's quantity
    double line_total = 0.0; // the line's charged total
    double sale_total = 0.0; // the sale's grand total
    double lines_total = 0.0; // the sum of the sale's line totals
    double paid = 0.0;       // every payment of the sale
    double cash_paid = 0.0;  // its cash payments
};
struct Refund {
    double total = 0.0;
    double cash = 0.0;
    double other() const { return total - cash; }
};
Refund refund_for(const RefundBasis &basis);

// The columns of a RefundBasis after the returned quantity, read from a sale line `si` and its
// sale `sa` (either may be missing: a missing one counts as nothing).
extern const char *const REFUND_BASIS_COLUMNS;
// Reads the basis from the statement's columns from `first` on (returned quantity first).
RefundBasis read_refund_basis(const Statement &st, int first);

// "Refund due: {total}", with " (cash {cash}, other {other})" when not all of it is cash.
QString refund_due_text(const Refund &refund);

// The refund due for returning qty of the line; nullopt when the line is gone.
std::optional<Refund> refund_due(int64_t sale_item_id, double qty);

enum class Outcome {
    Recorded,
    LineMissing,      // the sale line no longer exists
    ExceedsRemaining, // more than what is left of the line (someone returned it meanwhile)
    ProductMissing,   // restock asked for a product row that no longer exists
};

// Records the return of qty of the line: the returns row and, when restocking, the stock
// increase (rounded to 6 decimals) and its "return" ledger row, all in one transaction. Checks
// the line's remainder again inside that transaction. Nothing is written unless Recorded.
// Throws DbError when a write fails; nothing is kept then.
Outcome record_return(int64_t sale_item_id, double qty, const QString &reason, bool restock,
                      std::optional<int64_t> user_id);

} // namespace sales_returns
