// Cashier shifts on real data: which sales a shift holds, its figures and expected cash with
// cash, card and split sales, change and refunds, the open/close rules, the Z report as a whole
// text and the shifts of a date range.

#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "core/stored_time.h"
#include "services/customers/sales_returns.h"
#include "services/register/checkout.h"
#include "services/register/receipt.h"
#include "services/register/shifts.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{

class Shifts : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        amina = add_user(u"Amina"_s);
        bo = add_user(u"Bo"_s);
        rice = add_product(u"Rice 5kg"_s, 925.29, 0);
        tea = add_product(u"Green Tea"_s, 12.5, 8);
        soap = add_product(u"Soap"_s, 20, 0);
    }

    static int64_t add_user(const QString &name)
    {
        auto s = get_session();
        User u;
        u.name = name;
        u.role = u"cashier"_s;
        u.pin_hash = u"x"_s;
        dbmap::insert(s, u);
        s.commit();
        return u.id;
    }

    static ProductSnapshot add_product(const QString &name, double price, double tax)
    {
        auto s = get_session();
        Product p;
        p.sku = u"SKU-"_s + name;
        p.name = name;
        p.sale_price = price;
        p.tax_rate = tax;
        p.stock_qty = 100;
        p.is_active = true;
        dbmap::insert(s, p);
        s.commit();
        return make_snapshot(p, {});
    }

    // Records a sale by the cashier with these tenders; each sale gets its own second.
    int64_t sell(int64_t cashier, std::vector<CartLine> lines, std::vector<Tender> tenders,
                 double pct = 0)
    {
        CheckoutInput in;
        in.totals = compute_totals(lines, pct);
        in.lines = std::move(lines);
        in.overall_discount_pct = pct;
        in.cashier_id = cashier;
        in.cashier_name = u"x"_s;
        double paid = 0;
        for (const Tender &t : tenders)
            paid += t.amount;
        in.tenders = std::move(tenders);
        const double change = std::max(paid - in.totals.total_payable, 0.0);
        const CheckoutOutcome out = record_checkout(
            in, change, QDateTime(QDate(2026, 3, 14), QTime(9, 0, 0).addSecs(++sales_made)));
        EXPECT_TRUE(out.recorded()) << (out.failure ? out.failure->text.toStdString() : "");
        auto s = get_session();
        return *dbmap::scalar<int64_t>(s, "SELECT id FROM sales WHERE invoice_no = ?",
                                       out.invoice_no);
    }

    static int64_t item_of(int64_t sale_id, int64_t product_id)
    {
        auto s = get_session();
        return *dbmap::scalar<int64_t>(
            s, "SELECT id FROM sale_items WHERE sale_id = ? AND product_id = ?", sale_id,
            product_id);
    }

    static void give_back(int64_t sale_id, int64_t product_id, double qty, int64_t by)
    {
        ASSERT_EQ(sales_returns::record_return(item_of(sale_id, product_id), qty, {}, true, by),
                  sales_returns::Outcome::Recorded);
    }

    static std::optional<int64_t> shift_of_sale(int64_t sale_id)
    {
        auto s = get_session();
        return dbmap::find<Sale>(s, sale_id)->shift_id;
    }

    int64_t amina = 0, bo = 0;
    ProductSnapshot rice, tea, soap;
    int sales_made = 0;
};

TEST_F(Shifts, SalesCarryTheCashiersOpenShiftOnly)
{
    const int64_t before = sell(amina, {CartLine(soap, 1)}, {{u"cash"_s, 20}});
    qputenv(TILL_NAME_ENV, "Front <till>");
    const int64_t shift = open_shift(amina, 50);
    qunsetenv(TILL_NAME_ENV);
    EXPECT_EQ(open_shift_of(amina)->id, shift);
    EXPECT_EQ(open_shift_of(bo), std::nullopt);
    // Where tills share a server the shift names the till it was opened at; a one-till shop's
    // shift names none.
    {
        auto s = get_session();
        EXPECT_EQ(dbmap::find<Shift>(s, shift)->till_name,
                  on_server() ? std::optional(u"Front <till>"_s) : std::nullopt);
    }
    const int64_t during = sell(amina, {CartLine(soap, 1)}, {{u"card"_s, 20}});
    const int64_t other_cashier = sell(bo, {CartLine(soap, 1)}, {{u"cash"_s, 20}});
    close_shift(shift, amina, 70);
    const int64_t after = sell(amina, {CartLine(soap, 1)}, {{u"cash"_s, 20}});

    EXPECT_EQ(shift_of_sale(before), std::nullopt);
    EXPECT_EQ(shift_of_sale(during), shift);
    EXPECT_EQ(shift_of_sale(other_cashier), std::nullopt);
    EXPECT_EQ(shift_of_sale(after), std::nullopt);
    EXPECT_EQ(open_shift_of(amina), std::nullopt);

    auto s = get_session();
    const Shift row = *dbmap::find<Shift>(s, shift);
    EXPECT_EQ(row.cashier_id, amina);
    EXPECT_EQ(row.opening_cash, 50.0);
    EXPECT_EQ(row.closing_cash, 70.0);
    ASSERT_TRUE(row.opened_at && row.closed_at);
    EXPECT_LE(*row.opened_at, *row.closed_at);
    EXPECT_EQ(row.opened_at->size(), 26); // "YYYY-MM-DD HH:MM:SS.ffffff", UTC
}

TEST_F(Shifts, FiguresExpectedCashAndDifferenceOnRealSales)
{
    // A sale and a return of Amina's before the shift, and Bo's during it, count for nothing.
    const int64_t earlier = sell(amina, {CartLine(soap, 2)}, {{u"cash"_s, 40}});
    give_back(earlier, soap.id, 1, amina);
    const int64_t shift = open_shift(amina, 1000);

    // Cash: 925.29 paid with 1,000.00, change 74.71.
    const int64_t cash_sale = sell(amina, {CartLine(rice, 1)}, {{u"cash"_s, 1000}});
    // Card: two teas at 12.50 with 8 % tax = 27.00, tax 2.00.
    sell(amina, {CartLine(tea, 2)}, {{u"card"_s, 27}});
    // Split: three soaps, 60.00 less 10 % overall = 54.00; 20.00 cash + 40.00 card, change 6.00.
    const int64_t split_sale =
        sell(amina, {CartLine(soap, 3)}, {{u"cash"_s, 20}, {u"card"_s, 40}}, 10);
    sell(bo, {CartLine(soap, 1)}, {{u"cash"_s, 20}});
    give_back(earlier, soap.id, 1, bo);

    // A cash refund: the rice back, 925.29 paid wholly in cash. And one soap of the split sale:
    // 20.00 less its 10 % = 18.00, of which the cash share is (20 - 6) / 54.
    give_back(cash_sale, rice.id, 1, amina);
    give_back(split_sale, soap.id, 1, amina);

    const ShiftFigures open = *shift_figures(shift);
    EXPECT_TRUE(open.is_open());
    EXPECT_EQ(open.difference(), std::nullopt);
    // While the shift is open its returns count already, as they will in the Z.
    EXPECT_EQ(open.returns_count, 2);
    EXPECT_NEAR(open.refunds_total, 925.29 + 18, 1e-9);

    close_shift(shift, amina, 1010);
    // Returns after the close are the next shift's business.
    give_back(split_sale, soap.id, 1, amina);

    const ShiftFigures f = *shift_figures(shift);
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.cashier_name, u"Amina"_s);
    EXPECT_EQ(f.sales_count, 3);
    EXPECT_NEAR(f.sales_total, 925.29 + 27 + 54, 1e-9);
    EXPECT_NEAR(f.tax_total, 2, 1e-9);
    EXPECT_NEAR(f.discount_total, 6, 1e-9);
    EXPECT_NEAR(f.cash_received, 1020, 1e-9);
    EXPECT_NEAR(f.card_received, 67, 1e-9);
    EXPECT_NEAR(f.other_received, 0, 1e-9);
    EXPECT_NEAR(f.change_given, 74.71 + 6, 1e-9);
    EXPECT_EQ(f.returns_count, 2);
    EXPECT_NEAR(f.refunds_total, 925.29 + 18, 1e-9);
    // The cash part as the cashier was shown it: 18 × 14 / 54 = 4.666… shows as 4.67.
    const double cash_refunds = 925.29 + 4.67;
    EXPECT_NEAR(f.cash_refunds, cash_refunds, 1e-9);
    EXPECT_NEAR(open.cash_refunds, cash_refunds, 1e-9);
    EXPECT_NEAR(open.expected_cash(), f.expected_cash(), 1e-9);
    const double expected = 1000 + 1020 - 80.71 - cash_refunds;
    EXPECT_NEAR(f.expected_cash(), expected, 1e-9);
    EXPECT_NEAR(*f.difference(), 1010 - expected, 1e-9);

    // The same figures, whole, in the Z report.
    const QString sep(34, u'-');
    QStringList z = {
        get_store_name(),
        sep,
        u"             Z REPORT"_s,
        u"Shift: %1"_s.arg(shift),
        u"Z number: 1"_s,
        u"Cashier: Amina"_s,
        u"Opened: "_s + f.shift.opened_at->left(16),
        u"Closed: "_s + f.shift.closed_at->left(16),
        sep,
        u"Sales:                           3"_s,
        u"Items sold:                      6"_s,
        u"Sales total:          Rs. 1,006.29"_s,
        u"Tax:                      Rs. 2.00"_s,
        u"  Tax 0%:                 Rs. 0.00"_s,
        u"  Tax 8%:                 Rs. 2.00"_s,
        u"Discounts:                Rs. 6.00"_s,
        u"  Line discounts:         Rs. 0.00"_s,
        u"  Overall discounts:      Rs. 6.00"_s,
        u"Returns:                         2"_s,
        u"Refunds:                Rs. 943.29"_s,
        u"  In cash:              Rs. 929.96"_s,
        u"  Other:                 Rs. 13.33"_s,
        sep,
        u"No Sale openings:                0"_s,
        u"Carts cleared (0):        Rs. 0.00"_s,
        u"Lines removed (0):        Rs. 0.00"_s,
        u"Held sales open:                 0"_s,
        sep,
        u"Payments"_s,
        u"Cash                  Rs. 1,020.00"_s,
        u"Card                     Rs. 67.00"_s,
        u"Other                     Rs. 0.00"_s,
        sep,
        u"Opening cash:         Rs. 1,000.00"_s,
        u"+ Cash received:      Rs. 1,020.00"_s,
        u"- Change given:          Rs. 80.71"_s,
        u"- Cash refunds:         Rs. 929.96"_s,
        u"Expected cash:        Rs. 1,009.33"_s,
        u"Counted cash:         Rs. 1,010.00"_s,
        u"Difference (over):        Rs. 0.67"_s,
        sep,
        // Every sale of the store when the shift closed, Bo's and those before the shift too.
        u"Store grand total:    Rs. 1,066.29"_s,
        sep,
        get_store_name(),
    };
    // Where tills share a server, the shift names the till it was opened at.
    if (on_server()) {
        EXPECT_EQ(f.shift.till_name, till_name());
        z.insert(z.indexOf(u"Cashier: Amina"_s) + 1, u"Till: "_s + till_name());
    } else {
        EXPECT_FALSE(f.shift.till_name);
    }
    EXPECT_EQ(build_z_report_text(f).toStdString(), z.join(u'\n').toStdString());
    for (const QString &line : build_z_report_text(f).split(u'\n')) {
        if (line.contains(u"Rs."_s)) {
            EXPECT_EQ(line.size(), 34) << line.toStdString();
        }
    }
}

// The refund a return shows is the one the shift counts, for a cash sale, a split sale and a
// sale with an overall discount, while the shift is open and after it closed.
TEST_F(Shifts, RefundShownAtTheReturnIsTheRefundTheShiftCounts)
{
    const int64_t shift = open_shift(amina, 100);
    struct Case {
        const char *what;
        std::vector<CartLine> lines;
        std::vector<Tender> tenders;
        double pct;
        ProductSnapshot returned;
        double qty;
        double refund, cash; // as shown
        QString text;
    };
    const Case cases[] = {
        {"cash with change", {CartLine(rice, 1)}, {{u"cash"_s, 1000}}, 0, rice, 1, 925.29, 925.29,
         u"Refund due: Rs. 925.29"_s},
        // 3 soaps = 60.00, less 10 % = 54.00; 20 cash + 40 card, change 6: cash share 14/54.
        {"split with change",
         {CartLine(soap, 3)},
         {{u"cash"_s, 20}, {u"card"_s, 40}},
         10,
         soap,
         1,
         18,
         4.67,
         u"Refund due: Rs. 18.00 (cash Rs. 4.67, other Rs. 13.33)"_s},
        // Tea 12.50 + 8 % = 13.50 a unit; with soap 20.00 the lines are 47.00, less 10 % =
        // 42.30; one tea back: 13.50 × 42.30 / 47.00 = 12.15, all by card.
        {"card with an overall discount",
         {CartLine(tea, 2), CartLine(soap, 1)},
         {{u"card"_s, 50}},
         10,
         tea,
         1,
         12.15,
         0,
         u"Refund due: Rs. 12.15 (cash Rs. 0.00, other Rs. 12.15)"_s},
    };
    double refunds = 0, cash = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t sale = sell(amina, c.lines, c.tenders, c.pct);
        const auto due = sales_returns::refund_due(item_of(sale, c.returned.id), c.qty);
        ASSERT_TRUE(due);
        EXPECT_NEAR(due->total, c.refund, 1e-9);
        EXPECT_NEAR(due->cash, c.cash, 1e-9);
        EXPECT_EQ(sales_returns::refund_due_text(*due), c.text);
        give_back(sale, c.returned.id, c.qty, amina);
        refunds += c.refund;
        cash += c.cash;
        const ShiftFigures open = *shift_figures(shift);
        EXPECT_NEAR(open.refunds_total, refunds, 1e-9);
        EXPECT_NEAR(open.cash_refunds, cash, 1e-9);
    }
    EXPECT_EQ(sales_returns::refund_due(424242, 1), std::nullopt);
    const double expected_open = shift_figures(shift)->expected_cash();
    close_shift(shift, amina, 0);
    const ShiftFigures closed = *shift_figures(shift);
    EXPECT_EQ(closed.returns_count, 3);
    EXPECT_NEAR(closed.cash_refunds, cash, 1e-9);
    EXPECT_NEAR(closed.expected_cash(), expected_open, 1e-9);
}

// A sale paid short (written by an older version or by hand) gives no change, never negative
// change: the drawer is not expected to hold money that was never there.
TEST_F(Shifts, AShortPaidSaleGivesNoChange)
{
    const int64_t shift = open_shift(amina, 50);
    sell(amina, {CartLine(soap, 1)}, {{u"cash"_s, 30}}); // change 10.00
    const int64_t short_paid = sell(amina, {CartLine(soap, 2)}, {{u"cash"_s, 40}});
    {
        auto s = get_session();
        s.exec("UPDATE payments SET amount = 25 WHERE sale_id = " + std::to_string(short_paid));
        s.commit();
    }
    const ShiftFigures f = *shift_figures(shift);
    EXPECT_NEAR(f.change_given, 10, 1e-9);
    EXPECT_NEAR(f.cash_received, 55, 1e-9);
    EXPECT_NEAR(f.expected_cash(), 50 + 55 - 10, 1e-9);
}

TEST_F(Shifts, DifferenceIsOverShortOrNothing)
{
    const struct {
        double counted;
        QString line;
    } cases[] = {
        {95.0, u"Difference (short):       Rs. 5.00"_s},
        {100.004, u"Difference:               Rs. 0.00"_s},
        {100.0, u"Difference:               Rs. 0.00"_s},
        {112.5, u"Difference (over):       Rs. 12.50"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.counted);
        const int64_t shift = open_shift(amina, 100);
        close_shift(shift, amina, c.counted);
        const QStringList lines = build_z_report_text(*shift_figures(shift)).split(u'\n');
        // The difference ends the drawer's lines, before the store's grand total.
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[lines.size() - 5], c.line);
    }
}

TEST_F(Shifts, OpeningAndClosingRules)
{
    const double NaN = std::nan("");
    EXPECT_THROW(open_shift(amina, -1), std::invalid_argument);
    EXPECT_THROW(open_shift(amina, NaN), std::invalid_argument);
    EXPECT_THROW(open_shift(amina, INFINITY), std::invalid_argument);
    const int64_t first = open_shift(amina, 0);
    EXPECT_THROW(open_shift(amina, 10), std::runtime_error) << "one open shift per cashier";
    const int64_t bos = open_shift(bo, 10); // another cashier may have their own

    EXPECT_THROW(close_shift(first, bo, 5), std::runtime_error) << "only by its own cashier";
    EXPECT_THROW(close_shift(first, amina, -5), std::invalid_argument);
    EXPECT_THROW(close_shift(9999, amina, 5), std::runtime_error);
    close_shift(first, amina, 5);
    EXPECT_THROW(close_shift(first, amina, 6), std::runtime_error) << "closed once";
    {
        auto s = get_session();
        EXPECT_EQ(dbmap::find<Shift>(s, first)->closing_cash, 5.0);
        EXPECT_EQ(dbmap::find<Shift>(s, bos)->closed_at, std::nullopt);
    }
    const int64_t second = open_shift(amina, 20);
    EXPECT_NE(second, first);
    EXPECT_EQ(open_shift_of(amina)->id, second);
}

TEST_F(Shifts, ShiftsOfARangeNewestFirstWithOpenOnesWithoutCount)
{
    const int64_t old_one = open_shift(amina, 10);
    close_shift(old_one, amina, 10);
    const int64_t current = open_shift(bo, 30);
    sell(bo, {CartLine(soap, 1)}, {{u"cash"_s, 50}}); // 20.00 with 30.00 change
    {
        auto s = get_session();
        s.exec("UPDATE shifts SET opened_at = '2026-03-01 23:59:59.999999' WHERE id = " +
               std::to_string(old_one));
        s.exec("UPDATE shifts SET opened_at = '2026-03-02 08:00:00.000000' WHERE id = " +
               std::to_string(current));
        s.commit();
    }
    const auto both = shifts_in_range(reports::range_of(QDate(2026, 3, 1), QDate(2026, 3, 2)));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].shift.id, current);
    EXPECT_EQ(both[0].cashier_name, u"Bo"_s);
    EXPECT_TRUE(both[0].is_open());
    EXPECT_NEAR(both[0].expected_cash(), 30 + 50 - 30, 1e-9);
    EXPECT_EQ(both[1].shift.id, old_one);
    EXPECT_NEAR(*both[1].difference(), 0, 1e-9);

    const auto second_day = shifts_in_range(reports::range_of(QDate(2026, 3, 2), QDate(2026, 3, 2)));
    ASSERT_EQ(second_day.size(), 1u);
    EXPECT_EQ(second_day[0].shift.id, current);
    EXPECT_TRUE(shifts_in_range(reports::range_of(QDate(2026, 3, 3), QDate(2026, 3, 9))).empty());
}

TEST_F(Shifts, ZReportFileNameAndContent)
{
    const QString name = z_report_name(12, QDateTime(QDate(2026, 3, 14), QTime(17, 5, 9)));
    EXPECT_EQ(name, u"Z-12-20260314170509"_s);
    ASSERT_EQ(write_z_report_file(name, u"Z\ntext"_s), std::nullopt);
    QFile file(app_path(QStringList{u"receipts"_s, u"Z-12-20260314170509.txt"_s}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Z\ntext"));
}

} // namespace

// Cash put in and taken out during the shift: refused when it cannot be right, counted in the
// expected cash, listed on the report in the order recorded, with its slip.
TEST_F(Shifts, CashInAndOutCountInTheExpectedCashAndAreListed)
{
    const int64_t shift = open_shift(amina, 100);
    const int64_t bos = open_shift(bo, 0);
    const struct {
        const char *what;
        int64_t shift, cashier;
        CashMovementKind kind;
        double amount;
        QString reason;
        bool invalid_argument; // otherwise a runtime_error
    } refused[] = {
        {"nothing", shift, amina, CashMovementKind::In, 0, {}, true},
        {"below a cent", shift, amina, CashMovementKind::In, 0.004, {}, true},
        {"negative", shift, amina, CashMovementKind::Out, -5, u"bank"_s, true},
        {"not a number", shift, amina, CashMovementKind::In, NAN, {}, true},
        {"out without a reason", shift, amina, CashMovementKind::Out, 20, {}, true},
        {"out with a blank reason", shift, amina, CashMovementKind::Out, 20, u"   "_s, true},
        {"another cashier's shift", bos, amina, CashMovementKind::In, 5, {}, false},
        {"no such shift", 9999, amina, CashMovementKind::In, 5, {}, false},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        if (r.invalid_argument)
            EXPECT_THROW(record_cash_movement(r.shift, r.cashier, r.kind, r.amount, r.reason),
                         std::invalid_argument);
        else
            EXPECT_THROW(record_cash_movement(r.shift, r.cashier, r.kind, r.amount, r.reason),
                         std::runtime_error);
    }

    sell(amina, {CartLine(soap, 1)}, {{u"cash"_s, 50}}); // 20.00 with 30.00 change
    record_cash_movement(shift, amina, CashMovementKind::In, 50.004, u"  float top-up "_s);
    record_cash_movement(shift, amina, CashMovementKind::Out, 20,
                         u"bank deposit for the week, taken to the branch on the corner of the "
                         "high street"_s);
    record_cash_movement(bos, bo, CashMovementKind::Out, 7, u"milk"_s); // Bo's own shift

    const ShiftFigures open = *shift_figures(shift);
    EXPECT_NEAR(open.cash_in, 50, 1e-9) << "kept to the cent";
    EXPECT_NEAR(open.cash_out, 20, 1e-9);
    ASSERT_EQ(open.movements.size(), 2u);
    EXPECT_EQ(open.movements[0].reason, u"float top-up"_s);
    EXPECT_EQ(open.movements[1].kind, CASH_OUT_KIND);
    EXPECT_NEAR(open.expected_cash(), 100 + 50 - 30 + 50 - 20, 1e-9);

    close_shift(shift, amina, 150);
    EXPECT_THROW(record_cash_movement(shift, amina, CashMovementKind::In, 5, {}),
                 std::runtime_error)
        << "a closed shift takes no more cash";
    const ShiftFigures f = *shift_figures(shift);
    EXPECT_NEAR(*f.difference(), 0, 1e-9);
    const QString z = build_z_report_text(f);
    const auto at = [&](const CashMovement &m) {
        return stored_minute_text(*m.created_at).right(5);
    };
    const QString listed = QStringList{
        u"Cash in and out"_s,
        u"In  %1                Rs. 50.00"_s.arg(at(f.movements[0])),
        u"  float top-up"_s,
        u"Out %1                Rs. 20.00"_s.arg(at(f.movements[1])),
        u"  bank deposit for the week, taken"_s,
        u"  to the branch on the corner of"_s,
        u"  the high street"_s,
    }.join(u'\n');
    EXPECT_TRUE(z.contains(listed)) << z.toStdString();
    EXPECT_TRUE(z.contains(u"- Cash refunds:           Rs. 0.00\n"
                           u"+ Cash in:               Rs. 50.00\n"
                           u"- Cash out:              Rs. 20.00\n"
                           u"Expected cash:          Rs. 150.00"_s))
        << z.toStdString();
    for (const QString &line : z.split(u'\n'))
        EXPECT_LE(line.size(), 34) << line.toStdString();

    const QString slip = cash_movement_slip(f.movements[1], u"Amina"_s);
    EXPECT_TRUE(slip.contains(u"CASH OUT"_s));
    EXPECT_TRUE(slip.contains(u"Amount:                  Rs. 20.00"_s)) << slip.toStdString();
    EXPECT_TRUE(slip.contains(u"Cashier: Amina"_s));

    // A shift without any shows the report as before: no cash in/out lines at all.
    const int64_t plain = open_shift(amina, 10);
    EXPECT_FALSE(build_z_report_text(*shift_figures(plain)).contains(u"Cash in"_s));
}

// The fuller figures of a shift: items sold, tax per rate, line and overall discounts apart
// (and a sale recorded before they were kept apart), refunds by tender, No Sale, cleared carts
// and removed lines, cash in and out in the expected cash, held sales at closing, the Z number
// across the store and the store's grand total.
TEST_F(Shifts, FullerFiguresCountWhatTheRegisterDid)
{
    sell(bo, {CartLine(soap, 1)}, {{u"cash"_s, 20}}); // before any shift: only in the store total
    const int64_t shift = open_shift(amina, 100);
    ProductSnapshot tea_less = tea;
    tea_less.discount_percent = 10;
    // Two teas: 25.00 less 2.50 = 22.50, 8 % tax 1.80, line 24.30; a soap 20.00 untaxed; 4 %
    // overall of 44.30 = 1.772: 42.528 paid with 50.00 cash, change 7.472.
    const int64_t first = sell(amina, {CartLine(tea_less, 2), CartLine(soap, 1)},
                               {{u"cash"_s, 50}}, 4);
    // Two soaps with 10 % overall: 36.00 in cash. Recorded as before the split and the rates
    // were kept: its discount counts as not split, its tax under no rate.
    const int64_t older = sell(amina, {CartLine(soap, 2)}, {{u"cash"_s, 36}}, 10);
    {
        auto s = get_session();
        s.exec("UPDATE sales SET overall_discount = NULL WHERE id = " + std::to_string(older));
        s.exec("UPDATE sale_items SET tax_rate = NULL WHERE sale_id = " + std::to_string(older));
        s.commit();
    }
    give_back(first, soap.id, 1, amina); // 20.00 × 42.528 / 44.30 = 19.20, all in cash

    record_register_event(amina, NO_SALE_EVENT);
    record_register_event(amina, CART_CLEARED_EVENT, 3, 61.5);
    record_register_event(amina, LINE_REMOVED_EVENT, 1, 12.5);
    record_register_event(amina, LINE_REMOVED_EVENT, 1, 20);
    record_register_event(bo, NO_SALE_EVENT); // Bo has no shift open: in no shift's figures
    record_cash_movement(shift, amina, CashMovementKind::In, 30, {});
    record_cash_movement(shift, amina, CashMovementKind::Out, 10, u"window cleaner"_s);
    const auto hold = [](int64_t cashier) {
        auto s = get_session();
        HeldSale h;
        h.cashier_id = cashier;
        h.label = u"parked"_s;
        dbmap::insert(s, h);
        s.commit();
    };
    hold(amina);
    hold(amina);
    hold(bo);

    const ShiftFigures open = *shift_figures(shift);
    EXPECT_EQ(open.held_open, 2);
    ASSERT_TRUE(open.store_total);
    EXPECT_NEAR(*open.store_total, 20 + 42.528 + 36, 1e-9);
    EXPECT_EQ(open.no_sales.count, 1);
    const QString x = build_x_report_text(open, DrawerFigures::Hidden);
    EXPECT_TRUE(x.contains(u"X REPORT \u2014 SHIFT STILL OPEN"_s));
    for (const QString &hidden : {u"Expected cash"_s, u"Opening cash"_s, u"Change given"_s})
        EXPECT_FALSE(x.contains(hidden)) << hidden.toStdString();
    EXPECT_TRUE(build_x_report_text(open).contains(u"Expected cash"_s));

    // Bo's shift closes first and takes Z number 1.
    const int64_t bos = open_shift(bo, 0);
    close_shift(bos, bo, 0);
    close_shift(shift, amina, 198.09);
    hold(amina); // after the close: not the closed shift's
    const ShiftFigures f = *shift_figures(shift);
    EXPECT_EQ(shift_figures(bos)->shift.z_number, 1);
    EXPECT_EQ(f.shift.z_number, 2);
    EXPECT_EQ(f.held_open, 2);
    ASSERT_TRUE(f.store_total);
    EXPECT_NEAR(*f.store_total, 98.528, 1e-9);

    EXPECT_EQ(f.sales_count, 2);
    EXPECT_NEAR(f.items_sold, 5, 1e-9);
    ASSERT_EQ(f.tax_by_rate.size(), 3u);
    EXPECT_EQ(f.tax_by_rate[0].rate, std::nullopt);
    EXPECT_NEAR(f.tax_by_rate[0].tax, 0, 1e-9);
    EXPECT_EQ(f.tax_by_rate[1].rate, 0.0);
    EXPECT_EQ(f.tax_by_rate[2].rate, 8.0);
    EXPECT_NEAR(f.tax_by_rate[2].tax, 1.8, 1e-9);
    EXPECT_NEAR(f.line_discounts, 2.5, 1e-9);
    EXPECT_NEAR(f.overall_discounts, 1.772, 1e-9);
    EXPECT_NEAR(f.unsplit_discounts, 4, 1e-9);
    EXPECT_NEAR(f.line_discounts + f.overall_discounts + f.unsplit_discounts, f.discount_total,
                1e-9);
    EXPECT_NEAR(f.refunds_total, 19.2, 1e-9);
    EXPECT_NEAR(f.cash_refunds, 19.2, 1e-9);
    EXPECT_NEAR(f.other_refunds(), 0, 1e-9);
    EXPECT_EQ(f.no_sales.count, 1);
    EXPECT_EQ(f.carts_cleared.count, 1);
    EXPECT_EQ(f.carts_cleared.lines, 3);
    EXPECT_NEAR(f.carts_cleared.amount, 61.5, 1e-9);
    EXPECT_EQ(f.lines_removed.count, 2);
    EXPECT_NEAR(f.lines_removed.amount, 32.5, 1e-9);
    // 100 + 50 + 36 cash − 7.472 change − 19.20 refunded + 30 in − 10 out.
    EXPECT_NEAR(f.expected_cash(), 179.328, 1e-9);

    const QString z = build_z_report_text(f);
    for (const QString &line :
         {u"Z number: 2"_s,
          u"Items sold:                      5"_s,
          u"  Tax (rate not kept):    Rs. 0.00"_s,
          u"  Tax 8%:                 Rs. 1.80"_s,
          u"  Line discounts:         Rs. 2.50"_s,
          u"  Overall discounts:      Rs. 1.77"_s,
          u"  Not split:              Rs. 4.00"_s,
          u"  In cash:               Rs. 19.20"_s,
          u"No Sale openings:                1"_s,
          u"Carts cleared (1):       Rs. 61.50"_s,
          u"Lines removed (2):       Rs. 32.50"_s,
          u"Held sales open:                 2"_s,
          u"Expected cash:          Rs. 179.33"_s,
          u"Counted cash:           Rs. 198.09"_s,
          u"Difference (over):       Rs. 18.76"_s,
          u"Store grand total:       Rs. 98.53"_s})
        EXPECT_TRUE(z.split(u'\n').contains(line)) << line.toStdString() << "\n" << z.toStdString();
    for (const QString &line : z.split(u'\n'))
        EXPECT_LE(line.size(), 34) << line.toStdString();
}
