/*
 * Finds sales, works out how much of each line has come back, and records a further return
 * together with its stock change. Returned quantities are summed from the returns rows on every
 * read, so there is no running total to keep in step. load_sale and read_line_in share LINE_SELECT
 * and already_returned, so the quantity shown and the one checked on recording follow the same
 * rule. Refunds are computed apart from recording, from a RefundBasis filled by a caller's
 * statement or by refund_due's own query.
 */
#include "services/customers/sales_returns.h"

#include "core/database/mapper.h"
#include "core/database/session.h"
#include "core/formatting.h"
#include "services/text_search.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace sales_returns
{

namespace
{

// A line with its own returns and with the returns of its sale that name only its product;
// the caller adds "WHERE ..." and the order.
const std::string LINE_SELECT =
    "SELECT si.id, si.sale_id, si.product_id, p.name, si.qty, si.unit_price, si.line_total, "
    "(SELECT COALESCE(SUM(r.qty), 0) FROM returns r "
    " WHERE r.sale_id = si.sale_id AND r.sale_item_id = si.id), "
    "(SELECT COALESCE(SUM(r.qty), 0) FROM returns r "
    " WHERE r.sale_id = si.sale_id AND r.sale_item_id IS NULL AND r.product_id = si.product_id) "
    "FROM sale_items si LEFT JOIN products p ON p.id = si.product_id ";

// The two sums are alternatives and are not added: own 2 with by_product 3 gives 2, own 0 with
// by_product 3 gives 3.
double already_returned(double own, double by_product)
{
    return own != 0.0 ? own : by_product;
}

SaleMatch read_match(const Statement &st)
{
    SaleMatch m;
    dbmap::read_value(st.getColumn(0), m.id);
    dbmap::read_value(st.getColumn(1), m.invoice_no);
    dbmap::read_value(st.getColumn(2), m.customer_name);
    dbmap::read_value(st.getColumn(3), m.cashier_name);
    std::optional<QString> created;
    dbmap::read_value(st.getColumn(4), created);
    m.created_at = created.value_or(QString());
    std::optional<double> total;
    dbmap::read_value(st.getColumn(5), total);
    m.grand_total = total.value_or(0.0);
    return m;
}

// read_match reads these columns by position, so both must change together. The left join keeps a
// sale whose cashier has no user row.
const std::string MATCH_SELECT = "SELECT s.id, s.invoice_no, s.customer_name, u.name, "
                                 "s.created_at, s.grand_total "
                                 "FROM sales s LEFT JOIN users u ON u.id = s.cashier_id ";

} // namespace

// Sold 2 and returned 2.5 gives -0.5, which becomes 0; sold 1 and returned 0.99 leaves 0.01, which
// is still returnable.
double remaining_qty(double sold, double returned)
{
    const double left = sold - returned;
    return left < FULLY_RETURNED_BELOW ? 0.0 : left;
}

std::vector<SaleMatch> search_sales(const QString &text)
{
    auto s = get_session();
    // ?1 stands in all three conditions, so the pattern is bound once and the limit second. Sales
    // without a creation time come last, and the id settles equal times.
    auto st = s.prepare(MATCH_SELECT + "WHERE " + contains_condition("s.invoice_no", "?1") +
                        " OR " + contains_condition("s.customer_name", "?1") + " OR " +
                        contains_condition("u.name", "?1") +
                        " ORDER BY s.created_at DESC NULLS LAST, s.id DESC LIMIT ?2");
    dbmap::bind_all(st, contains_pattern(text), MAX_MATCHES);
    std::vector<SaleMatch> out;
    while (st.executeStep())
        out.push_back(read_match(st));
    return out;
}

std::optional<LoadedSale> load_sale(int64_t sale_id)
{
    auto s = get_session();
    auto head = s.prepare(MATCH_SELECT + "WHERE s.id = ?");
    dbmap::bind_all(head, sale_id);
    if (!head.executeStep())
        return std::nullopt;
    LoadedSale out;
    out.sale = read_match(head);

    auto st = s.prepare(LINE_SELECT + "WHERE si.sale_id = ? ORDER BY si.id");
    dbmap::bind_all(st, sale_id);
    while (st.executeStep()) {
        SaleLine line;
        dbmap::read_value(st.getColumn(0), line.id);
        dbmap::read_value(st.getColumn(2), line.product_id);
        dbmap::read_value(st.getColumn(3), line.product_name);
        dbmap::read_value(st.getColumn(4), line.qty);
        dbmap::read_value(st.getColumn(5), line.unit_price);
        dbmap::read_value(st.getColumn(6), line.line_total);
        line.returned = already_returned(st.getColumn(7).getDouble(), st.getColumn(8).getDouble());
        out.lines.push_back(std::move(line));
    }
    return out;
}

namespace
{

// Works in the caller's session so that record_return checks the remainder in the same transaction
// that writes the return. A line without a sale id gets 0.
std::optional<LineState> read_line_in(Session &s, int64_t sale_item_id)
{
    auto st = s.prepare(LINE_SELECT + "WHERE si.id = ?");
    dbmap::bind_all(st, sale_item_id);
    if (!st.executeStep())
        return std::nullopt;
    LineState line;
    std::optional<int64_t> sale_id;
    dbmap::read_value(st.getColumn(1), sale_id);
    line.sale_id = sale_id.value_or(0);
    dbmap::read_value(st.getColumn(2), line.product_id);
    dbmap::read_value(st.getColumn(4), line.qty);
    line.returned = already_returned(st.getColumn(7).getDouble(), st.getColumn(8).getDouble());
    return line;
}

} // namespace

// The order matches number(0) to number(5) in read_basis_columns. A sum over no rows is NULL,
// which is read there as 0, so a sale without payments counts as unpaid.
const char *const REFUND_BASIS_COLUMNS =
    "si.qty, si.line_total, sa.grand_total, "
    "(SELECT sum(i.line_total) FROM sale_items i WHERE i.sale_id = sa.id), "
    "(SELECT sum(p.amount) FROM payments p WHERE p.sale_id = sa.id), "
    "(SELECT sum(p.amount) FROM payments p WHERE p.sale_id = sa.id AND lower(p.method) = 'cash')";

namespace
{

// The basis as REFUND_BASIS_COLUMNS give it from `first` on, for this returned quantity.
RefundBasis read_basis_columns(const Statement &st, int first, double returned_qty)
{
    const auto number = [&](int column) {
        std::optional<double> v;
        dbmap::read_value(st.getColumn(first + column), v);
        return v.value_or(0.0);
    };
    RefundBasis b;
    b.returned_qty = returned_qty;
    b.sold_qty = number(0);
    b.line_total = number(1);
    b.sale_total = number(2);
    b.lines_total = number(3);
    b.paid = number(4);
    b.cash_paid = number(5);
    return b;
}

} // namespace

// Takes the returned quantity from `first` and the other six values from the columns after it;
// refund_due skips this step because its quantity comes from the caller.
RefundBasis read_refund_basis(const Statement &st, int first)
{
    std::optional<double> returned_qty;
    dbmap::read_value(st.getColumn(first), returned_qty);
    return read_basis_columns(st, first + 1, returned_qty.value_or(0.0));
}

// Returning 1 of 2 units on a line of 20, in a sale whose lines add up to 50 but was charged 45,
// gives 1 * 20 / 2 * 45 / 50 = 9. The first test keeps both divisors above zero; otherwise the
// refund is zero.
Refund refund_for(const RefundBasis &b)
{
    Refund r;
    if (b.sold_qty <= 0 || b.lines_total <= 0)
        return r;
    r.total = shown_amount(b.returned_qty * b.line_total / b.sold_qty * b.sale_total /
                           b.lines_total);
    if (b.sale_total > 0) {
        // Change is taken to have come out of the cash. With 30 in cash and 20 by card for a sale
        // of 45, the change is 5 and the cash share is 25 / 45, so a refund of 9 gives back 5 in
        // cash. The clamp keeps the cash part from going negative when the change exceeds the cash
        // paid.
        const double change = std::max(b.paid - b.sale_total, 0.0);
        const double share = std::clamp((b.cash_paid - change) / b.sale_total, 0.0, 1.0);
        r.cash = shown_amount(r.total * share);
    }
    return r;
}

// Compares the formatted amounts, so a difference too small to show does not bring up the split.
QString refund_due_text(const sales_returns::Refund &refund)
{
    QString text = u"Refund due: "_s + fmt_money(refund.total);
    // Not all of it in cash: say how much comes out of the drawer and how much goes back the
    // other way the sale was paid.
    if (fmt_money(refund.cash) != fmt_money(refund.total))
        text += u" (cash %1, other %2)"_s.arg(fmt_money(refund.cash), fmt_money(refund.other()));
    return text;
}

// Only a missing line gives nullopt. If the line is there but its sale is not, the left join
// yields nulls, lines_total is 0 and the refund is zero.
std::optional<Refund> refund_due(int64_t sale_item_id, double qty)
{
    auto s = get_session();
    auto st = s.prepare(std::string("SELECT ") + REFUND_BASIS_COLUMNS +
                        " FROM sale_items si LEFT JOIN sales sa ON sa.id = si.sale_id "
                        "WHERE si.id = ?");
    dbmap::bind_all(st, sale_item_id);
    if (!st.executeStep())
        return std::nullopt;
    // A quantity that is not a number counts as nothing, as a missing one does.
    return refund_for(read_basis_columns(st, 0, std::isnan(qty) ? 0.0 : qty));
}

std::optional<LineState> read_line(int64_t sale_item_id)
{
    auto s = get_session();
    return read_line_in(s, sale_item_id);
}

// The one commit stands at the end, so every earlier return leaves the database as it was, even
// after the returns row has been inserted. Without restock, just that row is written.
Outcome record_return(int64_t sale_item_id, double qty, const QString &reason, bool restock,
                      std::optional<int64_t> user_id)
{
    auto s = get_session();
    const auto line = read_line_in(s, sale_item_id);
    if (!line)
        return Outcome::LineMissing;
    // A hair of tolerance: the typed quantity has two decimals, the remainder may not.
    if (qty > line->remaining() + 1e-9)
        return Outcome::ExceedsRemaining;

    Return row;
    row.sale_id = line->sale_id;
    row.sale_item_id = sale_item_id;
    row.product_id = line->product_id;
    row.qty = qty;
    row.reason = reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
    row.restocked = restock;
    row.created_by_id = user_id;
    dbmap::insert(s, row);

    if (restock) {
        if (!line->product_id)
            return Outcome::ProductMissing; // the session rolls the return row back
        // The addition is done in the statement itself, on the stock as stored at that moment,
        // with a null stock counted as 0. Rounding removes binary crumbs: 0.1 + 0.2 is stored as
        // 0.3.
        auto st = s.prepare(
            "UPDATE products SET stock_qty = round(CAST(coalesce(stock_qty, 0) + ? AS NUMERIC), 6) "
            "WHERE id = ?");
        dbmap::bind_all(st, qty, *line->product_id);
        // No row changed means that the product is gone, although the sale line still names it.
        if (st.exec() != 1)
            return Outcome::ProductMissing;
        // The ledger row carries the same quantity as the stock change and points to the sale, not
        // to the returns row. An empty reason becomes the default note here but null in the
        // returns row.
        InventoryLedger entry;
        entry.product_id = line->product_id;
        entry.change_qty = qty;
        entry.reason = RETURN_REASON;
        entry.reference_id = line->sale_id;
        entry.notes = reason.isEmpty() ? DEFAULT_RETURN_NOTES : reason;
        dbmap::insert(s, entry);
    }
    s.commit();
    return Outcome::Recorded;
}

} // namespace sales_returns
