/*
 * Opens and closes cashier shifts, records cash movements and register events against them, and
 * turns the stored rows into report text. Each writer opens its own session, checks its rule,
 * writes and commits, so a refusal throws before anything is committed. For reading, shift_figures
 * and shifts_in_range hand a SELECT of shift rows to read_figures, which puts it at the head of
 * several statements and merges their results by shift id into ShiftFigures. The report builders
 * take those figures as they are and add only the store's name and receipt settings.
 */
#include "services/register/shifts.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "core/formatting.h"
#include "core/stored_time.h"
#include "services/customers/sales_returns.h"
#include "services/register/receipt.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace
{

// The finite test is needed beside the sign test: NaN compares false with 0.0 and infinity is
// above it, so both would otherwise be stored as cash. Zero passes, since a drawer may start or
// end empty. `what` becomes the start of the exception's message.
void check_amount(double amount, const char *what)
{
    if (!std::isfinite(amount) || amount < 0.0)
        throw std::invalid_argument(std::string(what) + " must be an amount of 0 or more");
}

// The figures of the shifts that `picked` selects (a SELECT of shift rows with the columns
// id, cashier_id, opening_cash, closing_cash, opened_at, closed_at), in two statements: the
// sales, read through their shift and their payments through the sale; then the returns, one
// row each, read through the cashier and the shift's times and priced by refund_for, the one
// function that also tells the cashier the refund due. "+" on both cashier columns keeps
// either from being looked up by an index, so the shifts stay outside and the returns are
// found through their time index rather than read whole (plans checked with EXPLAIN QUERY
// PLAN; a plain JOIN without it reads every return and looks its shifts up by cashier). An open
// shift ends at a far-future date text: the times are texts, and a bare number such as 9999
// would compare below every one of them.
const char *const FIGURES_SQL = R"(
WITH picked AS (%PICKED%),
per_sale AS (
    SELECT s.shift_id AS shift_id, coalesce(s.grand_total, 0) AS g,
           coalesce(s.tax_total, 0) AS t, coalesce(s.discount_total, 0) AS d,
           s.overall_discount AS od,
           coalesce(sum(p.amount), 0) AS paid,
           coalesce(sum(CASE WHEN lower(p.method) = 'cash' THEN p.amount END), 0) AS cash,
           coalesce(sum(CASE WHEN lower(p.method) = 'card' THEN p.amount END), 0) AS card,
           coalesce(sum(CASE WHEN lower(p.method) NOT IN ('cash', 'card') THEN p.amount END), 0)
               AS other
    FROM sales s LEFT JOIN payments p ON p.sale_id = s.id
    WHERE s.shift_id IN (SELECT id FROM picked)
    GROUP BY s.id),
sale_sums AS (
    SELECT shift_id, count(*) AS n, sum(g) AS g, sum(t) AS t, sum(d) AS d, sum(cash) AS cash,
           sum(card) AS card, sum(other) AS other, sum(CASE WHEN paid - g > 0 THEN paid - g ELSE 0 END) AS change,
           coalesce(sum(CASE WHEN od IS NOT NULL THEN d - od END), 0.0) AS line_d,
           coalesce(sum(od), 0.0) AS overall_d,
           coalesce(sum(CASE WHEN od IS NULL THEN d END), 0.0) AS unsplit_d
    FROM per_sale GROUP BY shift_id)
SELECT sh.id, sh.cashier_id, sh.opening_cash, sh.closing_cash, sh.opened_at, sh.closed_at,
       sh.z_number, sh.store_total_at_close, sh.held_open_at_close, sh.till_name,
       coalesce(u.name, ''),
       coalesce(ss.n, 0), coalesce(ss.g, 0), coalesce(ss.t, 0), coalesce(ss.d, 0),
       coalesce(ss.cash, 0), coalesce(ss.card, 0), coalesce(ss.other, 0), coalesce(ss.change, 0),
       coalesce(ss.line_d, 0), coalesce(ss.overall_d, 0), coalesce(ss.unsplit_d, 0)
FROM picked sh
LEFT JOIN users u ON u.id = sh.cashier_id
LEFT JOIN sale_sums ss ON ss.shift_id = sh.id
ORDER BY sh.opened_at DESC NULLS LAST, sh.id DESC
)";

// The quotes belong to the constant because returns_sql splices it into the statement as a
// literal; it is not a bound value.
const char *const OPEN_END = "'9999-12-31 23:59:59.999999'";

// Column 0 is the shift id and the refund basis starts at column 1 with r.qty, which is the offset
// read_figures passes to read_refund_basis; a column added before it would shift every value. Both
// time bounds are inclusive, so a return stamped exactly at closing still counts. The left joins
// keep a return whose sale or sale line has no row.
std::string returns_sql(const std::string &picked)
{
    return "WITH picked AS (" + picked + ") SELECT sh.id, r.qty, " +
           sales_returns::REFUND_BASIS_COLUMNS +
           " FROM picked sh"
           " JOIN returns r ON r.created_at >= sh.opened_at"
           " AND r.created_at <= coalesce(sh.closed_at, " +
           OPEN_END +
           ") AND +r.created_by_id = +sh.cashier_id"
           " LEFT JOIN sale_items si ON si.id = r.sale_item_id"
           " LEFT JOIN sales sa ON sa.id = r.sale_id";
}

// The column order is the order in which read_figures reads the fields. The id breaks ties between
// movements stamped with the same time, which keeps the report's list in a fixed order.
std::string movements_sql(const std::string &picked)
{
    return "WITH picked AS (" + picked +
           ") SELECT cm.id, cm.shift_id, cm.user_id, cm.kind, cm.amount, cm.reason, cm.created_at"
           " FROM cash_movements cm WHERE cm.shift_id IN (SELECT id FROM picked)"
           " ORDER BY cm.created_at NULLS FIRST, cm.id";
}

// Per shift and tax rate: the lines' tax and quantities (NULL rates, lines recorded before the
// rate was kept, sort first).
std::string tax_rates_sql(const std::string &picked)
{
    // The inner join means a sale without lines adds nothing here. A shift gives one row per
    // distinct rate, so its quantities have to be added up over the rows to get the items sold.
    return "WITH picked AS (" + picked +
           ") SELECT s.shift_id, si.tax_rate, coalesce(sum(si.tax_amount), 0.0), "
           "coalesce(sum(si.qty), 0.0)"
           " FROM sales s JOIN sale_items si ON si.sale_id = s.id"
           " WHERE s.shift_id IN (SELECT id FROM picked)"
           " GROUP BY s.shift_id, si.tax_rate ORDER BY s.shift_id, si.tax_rate NULLS FIRST";
}

// Grouping by shift and kind gives at most one row for each pair, which lets read_figures assign a
// tally instead of adding to it. Events stored without a shift never match the IN list.
std::string events_sql(const std::string &picked)
{
    return "WITH picked AS (" + picked +
           ") SELECT shift_id, kind, count(*), coalesce(sum(lines), 0.0),"
           " coalesce(sum(amount), 0.0) FROM register_events"
           " WHERE shift_id IN (SELECT id FROM picked) GROUP BY shift_id, kind";
}

// Picks the same shift as open_shift_of, the highest id among the cashier's open ones, but reads
// the id alone.
const char *const OPEN_SHIFT_OF_SQL =
    "SELECT id FROM shifts WHERE cashier_id = ? AND closed_at IS NULL ORDER BY id DESC LIMIT 1";

// `picked` is repeated inside every statement built from it, so the same `args` are bound again to
// each one; its placeholders must be the only ones in those statements. The first statement
// creates one entry per shift, and the later ones only add to entries found through `index`.
// Shifts come back in the order of FIGURES_SQL, newest opening first, and a selection that matches
// nothing gives an empty vector.
template <class... Args>
std::vector<ShiftFigures> read_figures(const std::string &picked, const Args &...args)
{
    std::string sql = FIGURES_SQL;
    // 8 is the length of the marker %PICKED%; the two must change together.
    sql.replace(sql.find("%PICKED%"), 8, picked);
    auto s = get_read_session();
    auto st = s.prepare(sql);
    dbmap::bind_all(st, args...);
    std::vector<ShiftFigures> out;
    // Maps a shift id to its position in `out`. Positions are kept because pointers into the
    // vector would dangle when it grows.
    std::unordered_map<int64_t, std::size_t> index;
    while (st.executeStep()) {
        ShiftFigures f;
        int c = 0;
        // Each call reads the next column, so the calls below must stay in the exact order of the
        // SELECT list in FIGURES_SQL. Adding a column means adding a call at the same place.
        auto next = [&](auto &field) { dbmap::read_value(st.getColumn(c++), field); };
        next(f.shift.id);
        next(f.shift.cashier_id);
        next(f.shift.opening_cash);
        next(f.shift.closing_cash);
        next(f.shift.opened_at);
        next(f.shift.closed_at);
        next(f.shift.z_number);
        next(f.shift.store_total_at_close);
        next(f.shift.held_open_at_close);
        next(f.shift.till_name);
        next(f.cashier_name);
        next(f.sales_count);
        next(f.sales_total);
        next(f.tax_total);
        next(f.discount_total);
        next(f.cash_received);
        next(f.card_received);
        next(f.other_received);
        next(f.change_given);
        next(f.line_discounts);
        next(f.overall_discounts);
        next(f.unsplit_discounts);
        // Still empty for an open shift, which has no total stored at closing; shift_figures fills
        // it in afterwards.
        f.store_total = f.shift.store_total_at_close;
        // Must come before the push_back: out.size() is the position this shift is about to take.
        index.emplace(f.shift.id, out.size());
        out.push_back(std::move(f));
    }
    if (out.empty())
        return out; // nothing for the returns, movements, rates and events to add to
    auto returns = s.prepare(returns_sql(picked));
    dbmap::bind_all(returns, args...);
    while (returns.executeStep()) {
        const auto found = index.find(returns.getColumn(0).getInt64());
        if (found == index.end())
            continue;
        ShiftFigures &f = out[found->second];
        // The refund is worked out for each return and then summed, so the shift's totals are the
        // sum of the single refunds. Column 1 is where the refund basis begins, after the shift
        // id.
        const auto refund = sales_returns::refund_for(sales_returns::read_refund_basis(returns, 1));
        ++f.returns_count;
        f.refunds_total += refund.total;
        f.cash_refunds += refund.cash;
    }
    auto movements = s.prepare(movements_sql(picked));
    dbmap::bind_all(movements, args...);
    while (movements.executeStep()) {
        CashMovement m;
        int c = 0;
        auto next = [&](auto &field) { dbmap::read_value(movements.getColumn(c++), field); };
        next(m.id);
        next(m.shift_id);
        next(m.user_id);
        next(m.kind);
        next(m.amount);
        next(m.reason);
        next(m.created_at);
        const auto found = index.find(m.shift_id.value_or(0));
        if (found == index.end())
            continue;
        // Only CASH_OUT_KIND counts as cash taken out; a row of another kind is added to cash_in.
        // A missing amount adds 0.
        ShiftFigures &f = out[found->second];
        (m.kind == CASH_OUT_KIND ? f.cash_out : f.cash_in) += m.amount.value_or(0.0);
        // Moved last, because the kind and the amount are still read just above.
        f.movements.push_back(std::move(m));
    }
    auto rates = s.prepare(tax_rates_sql(picked));
    dbmap::bind_all(rates, args...);
    while (rates.executeStep()) {
        const auto found = index.find(rates.getColumn(0).getInt64());
        if (found == index.end())
            continue;
        ShiftFigures &f = out[found->second];
        // The rate stays empty when the column is NULL, which keeps lines without a recorded rate
        // apart from lines taxed at a recorded 0%.
        TaxAtRate at;
        if (!rates.getColumn(1).isNull())
            at.rate = rates.getColumn(1).getDouble();
        at.tax = rates.getColumn(2).getDouble();
        // Summed over the rates: 3 units at 5% and 2 at 10% arrive as two rows and give 5 items
        // sold with two entries in tax_by_rate.
        f.items_sold += rates.getColumn(3).getDouble();
        f.tax_by_rate.push_back(at);
    }
    auto events = s.prepare(events_sql(picked));
    dbmap::bind_all(events, args...);
    while (events.executeStep()) {
        const auto found = index.find(events.getColumn(0).getInt64());
        if (found == index.end())
            continue;
        ShiftFigures &f = out[found->second];
        const QString kind = QString::fromStdString(events.getColumn(1).getString());
        // Chooses which tally of the shift this row fills. A kind that is none of the three gives
        // a null pointer and the row is skipped, so a new kind needs its own field and branch
        // here.
        EventTally *tally = kind == NO_SALE_EVENT        ? &f.no_sales
                            : kind == CART_CLEARED_EVENT ? &f.carts_cleared
                            : kind == LINE_REMOVED_EVENT ? &f.lines_removed
                                                         : nullptr;
        if (!tally)
            continue;
        tally->count = events.getColumn(2).getInt64();
        // The sum is read as a double and rounded to a whole number, as `lines` is an integer.
        tally->lines = std::llround(events.getColumn(3).getDouble());
        tally->amount = events.getColumn(4).getDouble();
    }
    // Held sales are counted when a shift closes; an open shift counts them now.
    auto held = s.prepare("SELECT count(*) FROM held_sales WHERE cashier_id = ?");
    // Held sales are counted by cashier alone, with no condition on the shift, so an open shift
    // also counts those held before it began. A closed shift keeps the number stored by
    // close_shift, or 0 when none was stored, and does not change as sales are held later.
    for (ShiftFigures &f : out) {
        if (!f.is_open()) {
            f.held_open = f.shift.held_open_at_close.value_or(0);
            continue;
        }
        // One prepared statement serves all the open shifts; SQLite refuses new bindings on a
        // statement that has been stepped until it is reset.
        held.reset();
        dbmap::bind_all(held, f.shift.cashier_id.value_or(0));
        if (held.executeStep())
            f.held_open = held.getColumn(0).getInt64();
    }
    return out;
}

// Ends in a space because callers append their WHERE clause directly. FIGURES_SQL reads all of
// these columns through `picked`, so dropping one here makes its prepare fail.
const char *const SHIFT_COLUMNS =
    "SELECT id, cashier_id, opening_cash, closing_cash, opened_at, closed_at, z_number,"
    " store_total_at_close, held_open_at_close, till_name FROM shifts ";

// The store's grand total: every recorded sale's grand total.
const char *const STORE_TOTAL_SQL = "SELECT coalesce(sum(grand_total), 0.0) FROM sales";

// "{label}" at the left and "{value}" ending in column 34; a value too wide for the line is
// written whole after one space.
QString row(const QString &label, const QString &value)
{
    // Lengths are counted in code points, so a character stored as a surrogate pair takes one
    // column. "Tax:" with "12.50" takes 4 + 5 columns and leaves a gap of 25 in 34. When the two
    // parts fill or pass the width the gap would be 0 or negative, and the maximum holds it at one
    // space.
    const qsizetype gap = RECEIPT_WIDTH - label.toUcs4().size() - value.toUcs4().size();
    return label + QString(std::max<qsizetype>(1, gap), u' ') + value;
}

// A text cut into lines of the receipt's width, each starting with `indent`.
QStringList wrapped_lines(const QString &indent, const QString &text)
{
    QStringList lines;
    const qsizetype width = RECEIPT_WIDTH - indent.size();
    // Line breaks and runs of spaces become single spaces, so a typed reason cannot upset the
    // layout. Blank text gives no lines at all.
    QString rest = text.simplified();
    while (!rest.isEmpty()) {
        qsizetype cut = std::min(rest.size(), width);
        if (cut < rest.size()) {
            // The search starts at the cut itself: with a width of 32, a space at index 32 lets
            // the first 32 characters stay whole. A word longer than the line has no space to
            // break at and is cut at the width. Requiring a position above 0 means each pass
            // removes at least one character, so the loop ends.
            const qsizetype space = rest.lastIndexOf(u' ', cut);
            if (space > 0)
                cut = space;
        }
        lines << indent + rest.left(cut).trimmed();
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

} // namespace

std::optional<Shift> open_shift_of(int64_t cashier_id)
{
    auto s = get_session();
    auto rows = dbmap::select<Shift>(
        s, "WHERE cashier_id = ? AND closed_at IS NULL ORDER BY id DESC LIMIT 1", cashier_id);
    // No open shift is an ordinary result here, since the register can be used without one.
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

int64_t open_shift(int64_t cashier_id, double opening_cash)
{
    check_amount(opening_cash, "the opening cash");
    auto s = get_session();
    // Looked up before the insert, so a cashier with an open shift gets an exception and no second
    // row.
    if (dbmap::scalar<int64_t>(s, "SELECT id FROM shifts WHERE cashier_id = ? AND closed_at IS NULL",
                               cashier_id))
        throw std::runtime_error("this cashier already has an open shift");
    Shift shift;
    shift.cashier_id = cashier_id;
    shift.opening_cash = opening_cash;
    // Where tills share a server, the shift tells which till it was opened at.
    if (database_is_shared())
        shift.till_name = till_name();
    dbmap::insert(s, shift);
    s.commit();
    return shift.id;
}

// The WHERE clause does all the checking: a wrong id, another cashier's shift and a shift already
// closed each change no row. The figures frozen here are what later reports show, however many
// sales follow. The first close in a store takes Z number 1, and with 41 as the highest so far the
// next takes 42.
void close_shift(int64_t shift_id, int64_t cashier_id, double counted_cash)
{
    check_amount(counted_cash, "the counted cash");
    auto s = get_session();
    // In the one write: the next Z number cannot be taken twice.
    auto st = s.prepare(std::string("UPDATE shifts SET closing_cash = ?, closed_at = ?, "
                        "z_number = (SELECT coalesce(max(z_number), 0) + 1 FROM shifts), "
                        "store_total_at_close = (") + STORE_TOTAL_SQL + "), "
                        "held_open_at_close = (SELECT count(*) FROM held_sales WHERE cashier_id = ?) "
                        "WHERE id = ? AND cashier_id = ? AND closed_at IS NULL");
    // cashier_id is bound twice on purpose, first for the held sales count and then for the WHERE
    // clause, in the order of the question marks.
    dbmap::bind_all(st, counted_cash, utc_now_text(), cashier_id, shift_id, cashier_id);
    // exec returns the number of rows changed; with 0 the function throws before the commit.
    if (st.exec() == 0)
        throw std::runtime_error("this shift is not an open shift of this cashier");
    s.commit();
}

CashMovement record_cash_movement(int64_t shift_id, int64_t cashier_id, CashMovementKind kind,
                             double amount, const QString &reason)
{
    // Rounded before it is tested, so that 0.004, which becomes 0.00, is refused while 0.006 is
    // stored as 0.01. Infinity and NaN would slip past the test on cents, hence the finite test on
    // the amount itself.
    const double cents = std::round(amount * 100.0) / 100.0;
    if (!std::isfinite(amount) || cents <= 0.0)
        throw std::invalid_argument("the amount must be above 0");
    // Trimmed first so that a reason of spaces alone counts as missing. For Cash In an empty
    // reason is allowed and is left unset in the row.
    const QString why = reason.trimmed();
    if (kind == CashMovementKind::Out && why.isEmpty())
        throw std::invalid_argument("a reason is needed to take cash out");
    auto s = get_session();
    // Asks for the same three things as the WHERE clause of close_shift, so cash cannot be booked
    // to a closed shift or to another cashier's.
    if (!dbmap::scalar<int64_t>(
            s, "SELECT id FROM shifts WHERE id = ? AND cashier_id = ? AND closed_at IS NULL",
            shift_id, cashier_id))
        throw std::runtime_error("this shift is not an open shift of this cashier");
    CashMovement m;
    m.shift_id = shift_id;
    m.user_id = cashier_id;
    m.kind = kind == CashMovementKind::Out ? CASH_OUT_KIND : CASH_IN_KIND;
    m.amount = cents;
    if (!why.isEmpty())
        m.reason = why;
    // Set here so that the returned row already carries its time, which cash_movement_slip prints.
    m.created_at = utc_now_text();
    dbmap::insert(s, m);
    s.commit();
    return m;
}

void record_register_event(int64_t user_id, const QString &kind, int64_t lines, double amount)
{
    auto s = get_session();
    RegisterEvent e;
    // Empty when the user has no open shift; the event is then stored without one and appears in
    // no shift's figures.
    e.shift_id = dbmap::scalar<int64_t>(s, OPEN_SHIFT_OF_SQL, user_id);
    e.user_id = user_id;
    e.kind = kind;
    e.lines = lines;
    e.amount = amount;
    dbmap::insert(s, e);
    s.commit();
}

std::optional<ShiftFigures> shift_figures(int64_t shift_id)
{
    auto rows = read_figures(std::string(SHIFT_COLUMNS) + "WHERE id = ?", shift_id);
    if (rows.empty())
        return std::nullopt;
    ShiftFigures &f = rows.front();
    // A closed shift keeps the total stored when it closed. An open one has none, so the present
    // total is read in its place.
    if (f.is_open()) {
        auto s = get_read_session();
        f.store_total = dbmap::scalar<double>(s, STORE_TOTAL_SQL);
    }
    // `f` is a reference into the local vector, so without the move the figures and their lists
    // would be copied.
    return std::move(f);
}

std::vector<ShiftFigures> shifts_in_range(const reports::Range &range)
{
    // Shifts are chosen by opening time alone, the end excluded: one opened before the range and
    // closed within it is left out. Open shifts in the result have no store_total.
    return read_figures(std::string(SHIFT_COLUMNS) + "WHERE opened_at >= ? AND opened_at < ?",
                        range.start, range.end_exclusive);
}

namespace
{
// "Tax 5%:" for a rate, "Tax (rate not kept):" for lines recorded before rates were kept.
QString tax_label(const TaxAtRate &at)
{
    // The test is whether a rate is present, not its value, so a recorded rate of 0 is labelled as
    // a rate.
    return at.rate ? u"  Tax %1%:"_s.arg(fmt_general(*at.rate)) : u"  Tax (rate not kept):"_s;
}

// Builds both reports as a list of lines joined at the end; the callers differ only in the
// heading. DrawerFigures::Hidden leaves out the block from the opening cash to the difference, and
// the other sections are printed either way.
QString shift_report_text(const ShiftFigures &f, const QString &heading, DrawerFigures drawer)
{
    const QString separator(RECEIPT_WIDTH, u'-');
    QStringList out = store_block_lines(get_store_name(), load_receipt_settings());
    out << separator;
    out << centred_line(heading);
    out << u"Shift: "_s + QString::number(f.shift.id);
    if (f.shift.z_number)
        out << u"Z number: "_s + QString::number(*f.shift.z_number);
    out << u"Cashier: "_s + (f.cashier_name.isEmpty() ? u"\u2014"_s : f.cashier_name);
    // open_shift stores a till name only where the database is shared, so elsewhere the line is
    // left out.
    if (f.shift.till_name && !f.shift.till_name->isEmpty())
        out << u"Till: "_s + *f.shift.till_name;
    out << u"Opened: "_s + stored_minute_text(f.shift.opened_at.value_or(QString()));
    // closed_at is read only once is_open has shown that it has a value.
    out << u"Closed: "_s +
               (f.is_open() ? u"still open"_s : stored_minute_text(*f.shift.closed_at));
    out << separator;
    out << row(u"Sales:"_s, QString::number(f.sales_count));
    out << row(u"Items sold:"_s, fmt_general(f.items_sold));
    out << row(u"Sales total:"_s, fmt_money(f.sales_total));
    out << row(u"Tax:"_s, fmt_money(f.tax_total));
    for (const TaxAtRate &at : f.tax_by_rate)
        out << row(tax_label(at), fmt_money(at.tax));
    out << row(u"Discounts:"_s, fmt_money(f.discount_total));
    out << row(u"  Line discounts:"_s, fmt_money(f.line_discounts));
    out << row(u"  Overall discounts:"_s, fmt_money(f.overall_discounts));
    // Shown from half a cent up, so a tiny remainder of floating-point sums does not print as a
    // line of 0.00.
    if (std::abs(f.unsplit_discounts) >= 0.005)
        out << row(u"  Not split:"_s, fmt_money(f.unsplit_discounts));
    out << row(u"Returns:"_s, QString::number(f.returns_count));
    out << row(u"Refunds:"_s, fmt_money(f.refunds_total));
    out << row(u"  In cash:"_s, fmt_money(f.cash_refunds));
    out << row(u"  Other:"_s, fmt_money(f.other_refunds()));
    out << separator;
    out << row(u"No Sale openings:"_s, QString::number(f.no_sales.count));
    out << row(u"Carts cleared (%1):"_s.arg(f.carts_cleared.count),
               fmt_money(f.carts_cleared.amount));
    out << row(u"Lines removed (%1):"_s.arg(f.lines_removed.count),
               fmt_money(f.lines_removed.amount));
    out << row(u"Held sales open:"_s, QString::number(f.held_open));
    if (!f.movements.empty()) {
        out << separator;
        out << u"Cash in and out"_s;
        for (const CashMovement &m : f.movements) {
            // Only the last five characters of the minute text are kept, and both prefixes are
            // four characters wide, so the times line up.
            const QString when = stored_minute_text(m.created_at.value_or(QString())).right(5);
            out << row((m.kind == CASH_OUT_KIND ? u"Out "_s : u"In  "_s) + when,
                       fmt_money(m.amount.value_or(0.0)));
            if (m.reason)
                out << wrapped_lines(u"  "_s, *m.reason);
        }
    }
    out << separator;
    out << u"Payments"_s;
    out << row(u"Cash"_s, fmt_money(f.cash_received));
    out << row(u"Card"_s, fmt_money(f.card_received));
    out << row(u"Other"_s, fmt_money(f.other_received));
    // The lines follow the terms of expected_cash, so a reader can add them up: 100 opening + 50
    // received - 5 change - 10 refunds + 20 in - 30 out = 125. Counting 120 gives -5, printed as
    // "Difference (short):" with 5.00. A term added to expected_cash needs a line here too.
    if (drawer == DrawerFigures::Shown) {
        out << separator;
        out << row(u"Opening cash:"_s, fmt_money(f.opening_cash()));
        out << row(u"+ Cash received:"_s, fmt_money(f.cash_received));
        out << row(u"- Change given:"_s, fmt_money(f.change_given));
        out << row(u"- Cash refunds:"_s, fmt_money(f.cash_refunds));
        // Without movements both sums are 0, so leaving the lines out does not change the
        // reckoning.
        if (!f.movements.empty()) {
            out << row(u"+ Cash in:"_s, fmt_money(f.cash_in));
            out << row(u"- Cash out:"_s, fmt_money(f.cash_out));
        }
        out << row(u"Expected cash:"_s, fmt_money(f.expected_cash()));
        // A difference exists only when closing_cash is set, which is what allows closing_cash to
        // be dereferenced below.
        if (const auto difference = f.difference()) {
            out << row(u"Counted cash:"_s, fmt_money(*f.shift.closing_cash));
            // Rounded as it is shown: a difference that shows as 0.00 is neither over nor short.
            const QString shown = fmt_money(std::abs(*difference));
            const bool zero = shown == fmt_money(0.0);
            out << row(zero ? u"Difference:"_s
                            : (*difference > 0 ? u"Difference (over):"_s
                                               : u"Difference (short):"_s),
                       shown);
        }
    }
    // Missing for an open shift that came from shifts_in_range; the section is then skipped.
    if (f.store_total) {
        out << separator;
        out << row(u"Store grand total:"_s, fmt_money(*f.store_total));
    }
    out << separator;
    out << get_store_name();
    return out.join(u'\n');
}
} // namespace

QString build_z_report_text(const ShiftFigures &f, DrawerFigures drawer)
{
    return shift_report_text(f, f.is_open() ? u"SHIFT REPORT (OPEN)"_s : u"Z REPORT"_s, drawer);
}

QString build_x_report_text(const ShiftFigures &f, DrawerFigures drawer)
{
    // A closed shift gets the same heading as in build_z_report_text, and so the same text.
    return shift_report_text(f, f.is_open() ? u"X REPORT \u2014 SHIFT STILL OPEN"_s
                                            : u"Z REPORT"_s,
                             drawer);
}

QString cash_movement_slip(const CashMovement &m, const QString &cashier_name)
{
    const QString separator(RECEIPT_WIDTH, u'-');
    QStringList out = store_block_lines(get_store_name(), load_receipt_settings());
    out << separator;
    out << centred_line(m.kind == CASH_OUT_KIND ? u"CASH OUT"_s : u"CASH IN"_s);
    out << row(u"Amount:"_s, fmt_money(m.amount.value_or(0.0)));
    // The heading and the wrapped text are added together, so a movement without a reason leaves
    // no empty heading.
    if (m.reason)
        out << u"Reason:"_s << wrapped_lines(u"  "_s, *m.reason);
    out << u"Shift: "_s + QString::number(m.shift_id.value_or(0));
    out << u"Cashier: "_s + (cashier_name.isEmpty() ? u"\u2014"_s : cashier_name);
    out << u"Time: "_s + stored_minute_text(m.created_at.value_or(QString()));
    out << separator;
    return out.join(u'\n');
}

QString z_report_name(int64_t shift_id, const QDateTime &local_time)
{
    // The stamp goes down to the second, so reports of one shift get different names unless they
    // are made within the same second.
    return u"Z-%1-%2"_s.arg(shift_id).arg(local_time.toString(u"yyyyMMddHHmmss"_s));
}

QString x_report_name(int64_t shift_id, const QDateTime &local_time)
{
    // The X prefix keeps this name apart from a Z report of the same shift and second.
    return u"X-%1-%2"_s.arg(shift_id).arg(local_time.toString(u"yyyyMMddHHmmss"_s));
}

std::optional<QString> write_z_report_file(const QString &name, const QString &text)
{
    return write_receipt_file(name, text);
}
