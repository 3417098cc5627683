// The Returns screen on a real database: the search, the statuses of a sale's lines, and the
// return of one line with and without restocking.

#include "support/report_data.h"
#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "services/customers/sales_returns.h"
#include "ui/customers/returns_window.h"
#include "ui/widgets/record_table_model.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace report_data;

namespace
{

// Two people are kept apart on purpose: clerk holds the right to process returns and opens the
// window, while cashier is the id of the one who made the sales. A test adds its rows, builds the
// window, searches, opens the match, queues its answers and then presses the process button; the
// helpers cover those steps, and returns() and ledger() read back what was written.
class ReturnsWindowTest : public UiTest
{
protected:
    User clerk;
    int64_t cashier = 0;

    void SetUp() override
    {
        UiTest::SetUp();
        clerk = make_user(u"Rita"_s, u"cashier"_s, {u"returns.process"_s});
        cashier = add_user_row(u"Carl Cashier"_s);
    }

    // Reads the display text, so the tests compare what the user sees, formatting included.
    static QString cell(QTableView *t, int row, int col)
    {
        return t->model()->index(row, col).data().toString();
    }

    // Goes through the text field and the button, so trimming and the handling of empty text are
    // exercised as well.
    static void search(ReturnsWindow &w, const QString &text)
    {
        w.search_field()->setText(text);
        find_button(&w, u"Search"_s)->click();
    }

    // Opens the sale on the match list's first row, as a click would.
    static void open_first_match(ReturnsWindow &w) { w.match_table()->selectRow(0); }

    // Answers for the quantity and reason prompts must be queued before this call, because the
    // prompts run inside the click. It sets the current row rather than a selection, so it also
    // reaches a fully returned line, which cannot be selected.
    static void press_process(ReturnsWindow &w, int line_row)
    {
        w.lines_table()->setCurrentIndex(w.lines_table()->model()->index(line_row, 0));
        find_button(&w, u"Process Return for Selected Item"_s)->click();
    }

    // Takes a session of its own on each call and so sees what reached the database, not what the
    // window holds. Ordering by id puts the first return written at index 0.
    std::vector<Return> returns() const
    {
        auto s = get_session();
        return dbmap::select<Return>(s, "ORDER BY id");
    }
    std::vector<InventoryLedger> ledger() const
    {
        auto s = get_session();
        return dbmap::select<InventoryLedger>(s, "ORDER BY id");
    }
};

TEST_F(ReturnsWindowTest, SearchFindsByInvoiceCustomerAndCashierNewestFirst)
{
    add_sale_row({u"INV-20260101101500"_s, u"2026-01-01 10:15:00.000000"_s, cashier,
                  u"Walk-in Customer"_s, 0, 0, 0, 189});
    // This sale is a day newer and has no cashier, which tests both the sort order and the empty
    // cashier cell.
    add_sale_row({u"INV-20260102111600"_s,
                  u"2026-01-02 11:16:30.500000"_s,
                  {},
                  u"Dana Smith"_s,
                  0,
                  0,
                  0,
                  50});
    ReturnsWindow w(clerk);

    // Part of a name in small letters is enough: "walk" finds "Walk-in Customer".
    search(w, u"walk"_s);
    ASSERT_EQ(w.match_table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(w.match_table(), 0, 0), u"INV-20260101101500"_s);
    EXPECT_EQ(cell(w.match_table(), 0, 1), u"Walk-in Customer"_s);
    EXPECT_EQ(cell(w.match_table(), 0, 2), u"Carl Cashier"_s);
    // Seconds and fractions are dropped from the time shown.
    EXPECT_EQ(cell(w.match_table(), 0, 3), u"2026-01-01 10:15"_s);
    EXPECT_EQ(cell(w.match_table(), 0, 4), u"Rs. 189.00"_s);

    search(w, u"  carl "_s); // trimmed, any letter case, a cashier's name
    ASSERT_EQ(w.match_table()->model()->rowCount(), 1);

    search(w, u"INV-2026010"_s); // both, the newest first; a sale without cashier shows ""
    ASSERT_EQ(w.match_table()->model()->rowCount(), 2);
    EXPECT_EQ(cell(w.match_table(), 0, 1), u"Dana Smith"_s);
    EXPECT_EQ(cell(w.match_table(), 0, 2), QString());
    EXPECT_TRUE(prompts.calls.empty());

    // An empty text does nothing at all: the list stays.
    search(w, u"   "_s);
    EXPECT_EQ(w.match_table()->model()->rowCount(), 2);
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(ReturnsWindowTest, NoMatchClearsTheSaleAndSaysSo)
{
    const int64_t sale = add_sale_row({u"INV-1"_s, u"2026-01-01 10:00:00"_s, cashier});
    add_line_row(sale, add_product_row(u"Tea"_s), 1, 5, 5);
    ReturnsWindow w(clerk);
    search(w, u"INV-1"_s);
    open_first_match(w);
    // The line has to be visible first; otherwise the zero rows checked after the failed search
    // would prove nothing.
    ASSERT_EQ(w.lines_table()->model()->rowCount(), 1);

    // Quotes and wildcards are bound values: they match nothing here and break nothing.
    search(w, u"x' OR '1'='1"_s);
    EXPECT_EQ(w.match_table()->model()->rowCount(), 0);
    EXPECT_EQ(w.lines_table()->model()->rowCount(), 0);
    EXPECT_TRUE(w.sale_label()->text().isEmpty());
    EXPECT_FALSE(w.current_sale_id());
    ASSERT_EQ(prompts.of_kind(u"information"_s).size(), 1u);
    EXPECT_EQ(prompts.last().title, u"No Matches"_s);
    EXPECT_EQ(prompts.last().text, u"No sales found matching 'x' OR '1'='1'."_s);
}

TEST_F(ReturnsWindowTest, ListsOnlyTheThirtyNewestMatches)
{
    // Numbers and times rise together: i = 0 gives INV-100 at 10:00 and i = 34 gives INV-134 at
    // 10:34. The minute is padded to two digits so that the times stay well formed and sort
    // correctly as text.
    for (int i = 0; i < 35; ++i)
        add_sale_row({u"INV-%1"_s.arg(100 + i),
                      u"2026-02-01 10:%1:00.000000"_s.arg(i, 2, 10, QChar(u'0')), cashier});
    ReturnsWindow w(clerk);
    search(w, u"INV-"_s);
    ASSERT_EQ(w.match_table()->model()->rowCount(), ReturnsWindow::MAX_MATCHES);
    // With 35 matches and room for 30, the rows run from INV-134 down to INV-105, and the five
    // oldest, INV-100 to INV-104, are left out.
    EXPECT_EQ(cell(w.match_table(), 0, 0), u"INV-134"_s);
    EXPECT_EQ(cell(w.match_table(), 29, 0), u"INV-105"_s);
}

TEST_F(ReturnsWindowTest, PartialThenFullReturnWithRestockAndLedger)
{
    // The last argument is the opening stock of 10, which the returns below raise to 11 and then
    // 13. The name contains markup characters to show that it reaches the table unchanged.
    const int64_t tea = add_product_row(u"Tea <Green> & Co"_s, 100, 60, 10);
    const int64_t sale = add_sale_row({u"INV-7"_s, u"2026-03-01 09:05:00.000000"_s, cashier,
                                       u"Walk-in Customer"_s, 300, 0, 0, 300});
    const int64_t line = add_line_row(sale, tea, 3, 100, 300);
    ReturnsWindow w(clerk);
    search(w, u"INV-7"_s);
    open_first_match(w);
    EXPECT_EQ(w.sale_label()->text(),
              u"Invoice INV-7 — 2026-03-01 09:05 — Cashier: Carl Cashier — Total: Rs. 300.00"_s);
    // Plain text keeps stored names and numbers from being read as markup in the label.
    EXPECT_EQ(w.sale_label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(cell(w.lines_table(), 0, 0), u"Tea <Green> & Co"_s);
    EXPECT_EQ(cell(w.lines_table(), 0, 1), u"3"_s);
    EXPECT_EQ(cell(w.lines_table(), 0, 2), u"Rs. 100.00"_s);
    EXPECT_EQ(cell(w.lines_table(), 0, 4), u"Not Returned"_s);

    // The quantity is asked first and the reason second, each from its own queue. The empty string
    // is a reason left blank, which is not the same as cancelling.
    prompts.doubles = {1.0};
    prompts.texts = {QString()};
    press_process(w, 0);
    EXPECT_EQ(prompts.of_kind(u"get_double"_s).back().text, u"Quantity to return (max 3):"_s);
    // The refund due, before anything is written and again once it is: this sale has no
    // payment rows, so none of it is owed from the drawer.
    const QString due = u"Refund due: Rs. 100.00 (cash Rs. 0.00, other Rs. 100.00)"_s;
    // The line cost 300 for 3 pieces, so returning 1 is worth 100.
    EXPECT_EQ(prompts.of_kind(u"get_text"_s).back().text,
              due + u"\n\nReason for return (optional):"_s);
    EXPECT_EQ(prompts.last().title, u"Return Processed"_s);
    EXPECT_EQ(prompts.last().text, u"Return recorded successfully.\n"_s + due);
    EXPECT_EQ(cell(w.lines_table(), 0, 4), u"Partially Returned (1/3)"_s);
    EXPECT_DOUBLE_EQ(stock_of(tea), 11.0);

    prompts.doubles = {2.0};
    prompts.texts = {u"damaged box"_s};
    press_process(w, 0);
    // One of the 3 has gone back, so 2 are left. That remainder is both the upper limit and the
    // value offered.
    EXPECT_EQ(prompts.of_kind(u"get_double"_s).back().text, u"Quantity to return (max 2):"_s);
    EXPECT_DOUBLE_EQ(prompts.last_double_limits.value, 2.0);
    EXPECT_DOUBLE_EQ(prompts.last_double_limits.max, 2.0);
    EXPECT_DOUBLE_EQ(prompts.last_double_limits.min, 0.01);
    EXPECT_EQ(prompts.last_double_limits.decimals, 2);
    EXPECT_EQ(cell(w.lines_table(), 0, 4), u"Fully Returned"_s);
    EXPECT_DOUBLE_EQ(stock_of(tea), 13.0);

    // Greyed and not selectable; a further return is refused and writes nothing.
    const QModelIndex first = w.lines_table()->model()->index(0, 3);
    // Checked in column 3, beside the status column, to show that the greying is not confined to
    // the status cell.
    EXPECT_EQ(first.data(Qt::ForegroundRole).value<QColor>(), QColor(u"#5b6577"_s));
    EXPECT_FALSE(first.flags() & Qt::ItemIsSelectable);
    // No answers are queued, as the refusal should come before any quantity is asked.
    press_process(w, 0);
    EXPECT_EQ(prompts.last().title, u"Already Returned"_s);
    EXPECT_EQ(prompts.last().text,
              u"This item has already been fully returned and can't be returned again."_s);

    const auto rows = returns();
    // Two returns went through and the refused third attempt left no row.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sale_id, sale);
    EXPECT_EQ(rows[0].sale_item_id, line);
    EXPECT_EQ(rows[0].product_id, tea);
    // The return is credited to the clerk who processed it, not to the cashier who made the sale.
    EXPECT_EQ(rows[0].created_by_id, clerk.id);
    EXPECT_EQ(rows[0].restocked, true);
    EXPECT_FALSE(rows[0].reason); // empty reason stored as null
    EXPECT_EQ(rows[1].reason, u"damaged box"_s);
    const auto entries = ledger();
    // One entry for each restocked return, pointing back to the sale through its reference id.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].reason, u"return"_s);
    EXPECT_EQ(entries[0].reference_id, sale);
    EXPECT_DOUBLE_EQ(entries[0].change_qty, 1.0);
    // The ledger fills in a standard note when no reason was given, while the return row itself
    // keeps null.
    EXPECT_EQ(entries[0].notes, u"customer return"_s);
    EXPECT_EQ(entries[1].notes, u"damaged box"_s);
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(ReturnsWindowTest, UnrestockedReturnLeavesStockAndLedgerAlone)
{
    const int64_t tea = add_product_row(u"Tea"_s, 10, 5, 4);
    const int64_t sale = add_sale_row({u"INV-8"_s, u"2026-03-01 09:05:00"_s, cashier});
    add_line_row(sale, tea, 2, 10, 20);
    ReturnsWindow w(clerk);
    search(w, u"INV-8"_s);
    open_first_match(w);
    // Has to be cleared before the button is pressed, since the return is written during that
    // click.
    w.restock_box()->setChecked(false);
    prompts.doubles = {0.5};
    prompts.texts = {u"changed mind"_s};
    press_process(w, 0);
    ASSERT_EQ(returns().size(), 1u);
    EXPECT_EQ(returns()[0].restocked, false);
    EXPECT_DOUBLE_EQ(returns()[0].qty, 0.5);
    EXPECT_TRUE(ledger().empty());
    // Stock began at 4 and stays there, although the return row itself is stored with its quantity
    // of 0.5.
    EXPECT_DOUBLE_EQ(stock_of(tea), 4.0);
    // Fractional quantities are shown without padding zeros: 0.5 of 2 reads "0.5/2".
    EXPECT_EQ(cell(w.lines_table(), 0, 4), u"Partially Returned (0.5/2)"_s);
    EXPECT_FALSE(w.restock_box()->isChecked()); // the box keeps what the user set
}

TEST_F(ReturnsWindowTest, CancelOrMissingSelectionWritesNothing)
{
    const int64_t sale = add_sale_row({u"INV-9"_s, u"2026-03-01 09:05:00"_s, cashier});
    add_line_row(sale, add_product_row(u"Tea"_s), 2, 10, 20);
    ReturnsWindow w(clerk);
    // Pressed directly instead of through press_process(), because there is no line to make
    // current yet.
    find_button(&w, u"Process Return for Selected Item"_s)->click();
    EXPECT_EQ(prompts.last().title, u"No Sale"_s);
    EXPECT_EQ(prompts.last().text, u"Search and select a sale first."_s);

    search(w, u"INV-9"_s);
    open_first_match(w);
    // Opening a sale does not choose a line by itself, so the user is asked to pick one.
    find_button(&w, u"Process Return for Selected Item"_s)->click();
    EXPECT_EQ(prompts.last().title, u"Select Item"_s);
    EXPECT_EQ(prompts.last().text, u"Select the line item to return."_s);

    // An unset answer means that the prompt was cancelled. This one stops at the quantity, and the
    // second attempt gets as far as the reason.
    prompts.doubles = {std::nullopt};
    press_process(w, 0);
    prompts.doubles = {1.0};
    prompts.texts = {std::nullopt};
    press_process(w, 0);
    // The reason prompt is the last one on record, so no message followed the cancellation.
    EXPECT_EQ(prompts.last().title, u"Reason"_s);
    EXPECT_TRUE(returns().empty());
    EXPECT_TRUE(prompts.all_used());
}

// 0.2 + 0.7 + 0.1 leaves 1.1e-16 of a line of 1: that is a fully returned line, not a
// "Partially Returned (1/1)" one that accepts another 0.01.
TEST_F(ReturnsWindowTest, FractionsThatAddUpToTheLineCloseIt)
{
    const int64_t tea = add_product_row(u"Tea"_s, 10, 5, 0);
    const int64_t sale = add_sale_row({u"INV-10"_s, u"2026-03-01 09:05:00"_s, cashier});
    add_line_row(sale, tea, 1, 10, 10);
    ReturnsWindow w(clerk);
    search(w, u"INV-10"_s);
    open_first_match(w);
    // Each pass uses up its answers, so both queues are filled again before the next press.
    for (double q : {0.2, 0.7, 0.1}) {
        prompts.doubles = {q};
        prompts.texts = {QString()};
        press_process(w, 0);
    }
    EXPECT_EQ(cell(w.lines_table(), 0, 4), u"Fully Returned"_s);
    press_process(w, 0);
    EXPECT_EQ(prompts.last().title, u"Already Returned"_s);
    // Three rows for the three fractions; the press after them added nothing.
    EXPECT_EQ(returns().size(), 3u);
    EXPECT_DOUBLE_EQ(stock_of(tea), 1.0); // 0.2 + 0.7 + 0.1 stored rounded
}

TEST_F(ReturnsWindowTest, ReturnsNamingOnlyTheProductCountAgainstItsLine)
{
    const int64_t tea = add_product_row(u"Tea"_s);
    const int64_t cake = add_product_row(u"Cake"_s);
    const int64_t sale = add_sale_row({u"INV-11"_s, u"2026-03-01 09:05:00"_s, cashier});
    add_line_row(sale, tea, 4, 10, 40);
    const int64_t cake_line = add_line_row(sale, cake, 2, 5, 10);
    // The empty second argument leaves the sale line unset, so this return names just the sale and
    // the product. The tea line has no return of its own, and therefore the 1.5 counts against it.
    add_return_row(sale, {}, tea, 1.5, true, {}, u"2026-03-02 10:00:00"_s);
    add_return_row(sale, {}, cake, 2, true, {}, u"2026-03-02 10:00:00"_s);
    // This one names the cake line directly. If the product-only return of 2 were added to it, the
    // total would be 2.5 on a line of 2 and the line would count as closed.
    add_return_row(sale, cake_line, cake, 0.5, true, {}, u"2026-03-02 10:00:00"_s);
    ReturnsWindow w(clerk);
    search(w, u"INV-11"_s);
    open_first_match(w);
    EXPECT_EQ(cell(w.lines_table(), 0, 4), u"Partially Returned (1.5/4)"_s);
    // The cake line has a return of its own, so the product-only rows do not count for it.
    EXPECT_EQ(cell(w.lines_table(), 1, 4), u"Partially Returned (0.5/2)"_s);
}

TEST_F(ReturnsWindowTest, RestockOfAVanishedProductWritesNothingAndWarns)
{
    const int64_t gone = add_product_row(u"Gone"_s);
    const int64_t sale = add_sale_row({u"INV-12"_s, u"2026-03-01 09:05:00"_s, cashier});
    add_line_row(sale, gone, 2, 10, 20);
    // Deleted after the sale line was added, so the line remains but its product cannot be found;
    // the table then shows a dash for the name.
    delete_product_row(gone);
    ReturnsWindow w(clerk);
    search(w, u"INV-12"_s);
    open_first_match(w);
    EXPECT_EQ(cell(w.lines_table(), 0, 0), u"—"_s);

    prompts.doubles = {1.0};
    prompts.texts = {QString()};
    press_process(w, 0);
    EXPECT_EQ(prompts.last().kind, u"warning"_s);
    EXPECT_EQ(prompts.last().title, u"Product Missing"_s);
    // Neither table may hold a row: a return without its stock movement would leave the two out of
    // step.
    EXPECT_TRUE(returns().empty());
    EXPECT_TRUE(ledger().empty());

    // Without restocking the return is recorded.
    w.restock_box()->setChecked(false);
    prompts.doubles = {1.0};
    prompts.texts = {QString()};
    press_process(w, 0);
    EXPECT_EQ(prompts.last().title, u"Return Processed"_s);
    EXPECT_EQ(returns().size(), 1u);
}

TEST_F(ReturnsWindowTest, WithdrawnRightIsCheckedAgainOnProcess)
{
    const int64_t sale = add_sale_row({u"INV-13"_s, u"2026-03-01 09:05:00"_s, cashier});
    add_line_row(sale, add_product_row(u"Tea"_s), 2, 10, 20);
    ReturnsWindow w(clerk);
    search(w, u"INV-13"_s);
    open_first_match(w);
    {
        // The right is taken away while the window is open with a sale loaded. The clerk object
        // handed to the window was made earlier, so the refusal has to come from what the database
        // says at the time of the press. The block ends this session before that press.
        auto s = get_session();
        s.exec("DELETE FROM user_permissions");
        s.commit();
    }
    press_process(w, 0);
    EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
    EXPECT_TRUE(returns().empty());
}

TEST_F(ReturnsWindowTest, FitsTheScreen)
{
    ReturnsWindow w(clerk);
    w.show();
    // The minimum size hint is what the layout needs at least, whatever size the window has at the
    // moment. It must fit into 1366 - 260 = 1106 pixels across and 720 down.
    EXPECT_LE(w.minimumSizeHint().width(), 1366 - 260);
    EXPECT_LE(w.minimumSizeHint().height(), 720);
}

} // namespace
