/*
 * Works the sale screen by scans, clicks and direct calls, and compares the cart, the cells and
 * labels shown, and the prompts raised. Products, customers and store rows are written before
 * open(), so that the window finds them when it is built. Scripted answers go into `prompts` ahead
 * of the action that asks for them, and a count of recorded calls, or an empty list, shows when
 * nothing was asked. Many expected amounts are compared as displayed text, with two decimals and
 * grouped thousands, so a change of format breaks them as surely as a change of sum. The last test
 * reads the list of sidebar entries and needs no window.
 */
#include "support/sale_screen_fixture.h"

#include "core/database/mapper.h"
#include "core/theme_prefs.h"
#include "ui/register/sale_category_panel.h"
#include "ui/shell/screen_entries.h"
#include "ui/widgets/theme.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QHeaderView>
#include <QTableWidget>
#include <QTimer>

#include <set>

using namespace Qt::StringLiterals;

namespace
{
// Adds nothing to the shared fixture; it gives the tests below a suite name of their own.
class SaleWindowTest : public SaleScreenTest
{
};
} // namespace

TEST_F(SaleWindowTest, ScanningAddsByBarcodeOrSkuAndAlwaysEmptiesTheField)
{
    add_product({.name = u"Tea"_s, .barcode = u"890001"_s, .price = 2.5, .sku = u"TEA-1"_s});
    add_product({.name = u"Old Soap"_s, .barcode = u"890002"_s, .active = false});
    open();
    // The steps run on one cart, so the quantities are cumulative: the first two scans bring Tea
    // to 2, and the rest must leave it there. A SKU has to match in case, so 'tea-1' is not found,
    // while a field holding only blanks is ignored without a message.
    const struct {
        QString typed;
        std::vector<double> quantities; // of the Tea line after the scan
        QString warning_title;          // empty: no message
        QString warning_text;
    } steps[] = {
        {u"890001"_s, {1}, {}, {}},
        {u"  TEA-1 "_s, {2}, {}, {}}, // trimmed; the same product adds to its line
        {u"tea-1"_s, {2}, u"Not Found"_s, u"No product matches 'tea-1'."_s},
        {u"999"_s, {2}, u"Not Found"_s, u"No product matches '999'."_s},
        {u"890002"_s, {2}, u"Unavailable"_s, u"Old Soap is not active for sale."_s},
        {u"   "_s, {2}, {}, {}},
    };
    for (const auto &step : steps) {
        // Comparing with the count before the scan shows that a failed scan gives exactly one
        // message and a good one gives none.
        const std::size_t before = prompts.calls.size();
        scan(step.typed);
        SCOPED_TRACE(step.typed.toStdString());
        EXPECT_EQ(quantities(), step.quantities);
        // The field is emptied and keeps the focus whatever the outcome, so a rejected code is
        // never joined to the next one scanned.
        EXPECT_TRUE(window->top_bar()->barcode_input()->text().isEmpty());
        EXPECT_EQ(window->focusWidget(), window->top_bar()->barcode_input());
        if (step.warning_title.isEmpty()) {
            EXPECT_EQ(prompts.calls.size(), before);
        } else {
            ASSERT_EQ(prompts.calls.size(), before + 1);
            EXPECT_EQ(prompts.last().kind, u"warning"_s);
            EXPECT_EQ(prompts.last().title, step.warning_title);
            EXPECT_EQ(prompts.last().text, step.warning_text);
        }
    }
    // The columns are name, quantity, unit price and line total: 2 at 2.50 make 5.00.
    EXPECT_EQ(cell(0, 0), u"Tea"_s);
    EXPECT_EQ(cell(0, 1), u"2"_s);
    EXPECT_EQ(cell(0, 2), u"Rs. 2.50"_s);
    EXPECT_EQ(cell(0, 3), u"Rs. 5.00"_s);
}

// A change to the cart rewrites only the cells whose text changed, in their existing items;
// the other rows stay as they were, and the amount columns are sized to their contents.
TEST_F(SaleWindowTest, CartRowsAreUpdatedInPlace)
{
    add_product({.name = u"Tea"_s, .barcode = u"A1"_s, .price = 2.5});
    add_product({.name = u"Rice"_s, .barcode = u"A2"_s, .price = 9.99});
    add_product({.name = u"Soap"_s, .barcode = u"A3"_s, .price = 1});
    open();
    for (const QString &code : {u"A1"_s, u"A2"_s, u"A3"_s})
        scan(code);
    QTableWidget *table = window->cart_panel()->table();
    ASSERT_EQ(table->rowCount(), 3);
    // Stored row by row, four to a row, so the item of row r and column c is at r * 4 + c.
    std::vector<QTableWidgetItem *> items;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            items.push_back(table->item(r, c));

    std::set<std::pair<int, int>> changed; // (row, column) of every cell set
    // Connected after the three scans that fill the table, so only later changes are collected.
    // The handle is kept because the lambda refers to a local set and must be cut off before that
    // goes out of scope.
    const auto connection = QObject::connect(
        table->model(), &QAbstractItemModel::dataChanged,
        [&](const QModelIndex &from, const QModelIndex &to) {
            for (int r = from.row(); r <= to.row(); ++r)
                for (int c = from.column(); c <= to.column(); ++c)
                    changed.insert({r, c});
        });

    struct Step {
        QString code;
        std::set<std::pair<int, int>> cells;
        QString qty, total; // of the Rice line
    };
    // At 9.99 each, two make 19.98 and three 29.97. Only quantity and total are expected to
    // change; the unit price in column 2 keeps its text and so must not be reported.
    const Step steps[] = {
        {u"A2"_s, {{1, 1}, {1, 3}}, u"2"_s, u"Rs. 19.98"_s},
        {u"A2"_s, {{1, 1}, {1, 3}}, u"3"_s, u"Rs. 29.97"_s},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.qty.toStdString());
        changed.clear();
        scan(step.code);
        EXPECT_EQ(changed, step.cells);
        EXPECT_EQ(cell(1, 1), step.qty);
        EXPECT_EQ(cell(1, 3), step.total);
        // Comparing pointers, not texts, shows that the items themselves were kept; a cell
        // replaced by a new item with the same text would fail.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(table->item(r, c), items[std::size_t(r * 4 + c)]) << r << "," << c;
    }
    // The Total column fits its widest amount.
    EXPECT_GE(table->horizontalHeader()->sectionSize(3),
              table->fontMetrics().horizontalAdvance(cell(1, 3)));

    // A removed line: the rows below it take its place, showing their own lines.
    table->setCurrentCell(0, 0);
    // Works on the current row, which is why Tea's cell is made current first.
    window->remove_selected_line();
    QObject::disconnect(connection);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), u"Rice"_s);
    EXPECT_EQ(cell(0, 1), u"3"_s);
    EXPECT_EQ(cell(1, 0), u"Soap"_s);
    EXPECT_EQ(cell(1, 3), u"Rs. 1.00"_s);

    // A growing amount widens its column.
    const int before = table->horizontalHeader()->sectionSize(3);
    window->cart_panel()->table()->setCurrentCell(1, 0);
    // Soap costs 1, so a quantity of 99999 is also its total, a text far wider than the amounts
    // shown so far. It stays below the prompt's upper limit of 100000.
    prompts.doubles.push_back(99999);
    window->edit_selected_qty();
    EXPECT_EQ(cell(1, 3), u"Rs. 99,999.00"_s);
    EXPECT_GT(table->horizontalHeader()->sectionSize(3), before);
}

TEST_F(SaleWindowTest, EditedQuantityKeepsCountingOnTheSameLine)
{
    // The tier means 90 apiece from a quantity of 1.5 upwards, below which the price is 100.
    add_product({.name = u"Rice"_s, .barcode = u"R1"_s, .price = 100, .tiers = {{1.5, 90}}});
    open();
    scan(u"R1"_s);
    window->cart_panel()->table()->setCurrentCell(0, 0);
    prompts.doubles.push_back(0.5);
    QTest::mouseClick(window->cart_panel()->edit_qty_button(), Qt::LeftButton);
    ASSERT_EQ(prompts.of_kind(u"get_double"_s).size(), 1u);
    EXPECT_EQ(prompts.last().title, u"Edit Quantity"_s);
    EXPECT_EQ(prompts.last().text, u"Quantity for Rice:"_s);
    // The prompt starts from the line's present quantity, and its lower limit of 0.01 keeps an
    // edit from setting a line to zero.
    EXPECT_EQ(prompts.last_double_limits.value, 1.0);
    EXPECT_EQ(prompts.last_double_limits.min, 0.01);
    EXPECT_EQ(prompts.last_double_limits.max, 100000.0);
    EXPECT_EQ(prompts.last_double_limits.decimals, 2);
    EXPECT_EQ(quantities(), std::vector<double>{0.5});
    EXPECT_EQ(cell(0, 1), u"0.5"_s);

    // A scan adds a whole unit to the edited amount, 0.5 + 1 = 1.5, on the same line, and does not
    // return to counting from 1.
    scan(u"R1"_s);
    EXPECT_EQ(quantities(), std::vector<double>{1.5});
    // 1.5 reaches the tier: the unit column shows the tier price.
    EXPECT_EQ(cell(0, 2), u"Rs. 90.00"_s);
    // The tier price applies to the whole quantity: 1.5 at 90 is 135, where the plain price would
    // give 150.
    EXPECT_EQ(cell(0, 3), u"Rs. 135.00"_s);

    prompts.doubles.push_back(std::nullopt); // Cancel changes nothing
    QTest::mouseClick(window->cart_panel()->edit_qty_button(), Qt::LeftButton);
    EXPECT_EQ(quantities(), std::vector<double>{1.5});
}

TEST_F(SaleWindowTest, LineActionsNeedACurrentRow)
{
    add_product({.name = u"A"_s, .barcode = u"A"_s});
    add_product({.name = u"B"_s, .barcode = u"B"_s});
    open();
    scan(u"A"_s);
    scan(u"B"_s);
    // Leaves the table without a current cell, whatever the scans had selected. Both buttons must
    // then do nothing, and without a message.
    window->cart_panel()->table()->setCurrentCell(-1, -1);
    QTest::mouseClick(window->cart_panel()->edit_qty_button(), Qt::LeftButton);
    QTest::mouseClick(window->cart_panel()->remove_button(), Qt::LeftButton);
    EXPECT_TRUE(prompts.calls.empty());
    EXPECT_EQ(window->cart().size(), 2u);

    window->cart_panel()->table()->setCurrentCell(0, 0);
    QTest::mouseClick(window->cart_panel()->remove_button(), Qt::LeftButton);
    ASSERT_EQ(window->cart().size(), 1u);
    EXPECT_EQ(window->cart()[0].product.name, u"B"_s);
    EXPECT_EQ(window->cart_panel()->item_types_label()->text(), u"Total Item Types: 1"_s);
    EXPECT_TRUE(prompts.calls.empty()); // removing asks nothing
}

// The simplest sum: 10 percent off 100 leaves 90 to pay, and 100 handed over gives 10 back. The
// sub total stays at 100 because the overall discount is taken after it.
TEST_F(SaleWindowTest, TotalsPanelWithAnOverallDiscount)
{
    add_product({.name = u"Kettle"_s, .barcode = u"K"_s, .price = 100});
    open();
    scan(u"K"_s);
    window->payment_panel()->overall_discount_input()->setValue(10);
    type_paid(u"100"_s);
    CartPanel *c = window->cart_panel();
    PaymentPanel *p = window->payment_panel();
    EXPECT_EQ(c->total_value()->text(), u"Rs. 100.00"_s);
    EXPECT_EQ(c->discount_value()->text(), u"Rs. 10.00"_s);
    EXPECT_EQ(c->sub_total_value()->text(), u"Rs. 100.00"_s);
    EXPECT_EQ(c->tax_value()->text(), u"Rs. 0.00"_s);
    EXPECT_EQ(c->total_payable_value()->text(), u"Rs. 90.00"_s);
    EXPECT_EQ(p->total_payable_label()->text(), u"Total Payable: Rs. 90.00"_s);
    EXPECT_EQ(p->discount_applied_label()->text(), u"Discount Applied: Rs. 10.00"_s);
    EXPECT_EQ(p->due_value()->text(), u"Rs. 0.00"_s);
    EXPECT_EQ(p->change_value()->text(), u"Rs. 10.00"_s);
    EXPECT_EQ(window->overall_discount_pct(), 10.0);
}

// Line A: 12 reach the tier of 10, so 12 at 90 are 1,080; less 10 percent is 972; 5 percent tax
// adds 48.60, making 1,020.60. Line B: 3 at 2.50 are 7.50. The overall 10 percent is taken from
// the sum with tax, 1,028.10, which gives 102.81 and leaves 925.29.
TEST_F(SaleWindowTest, TiersLineDiscountsTaxAndOverallDiscountTogether)
{
    const int64_t a =
        add_product({.name = u"A"_s, .price = 100, .discount = 10, .tax = 5, .tiers = {{10, 90}}});
    add_product({.name = u"B"_s, .barcode = u"B"_s, .price = 2.5});
    open();
    // This product has no barcode, so it is added by the id that add_product() returned.
    window->add_product_id_to_cart(a);
    window->cart_panel()->table()->setCurrentCell(0, 0);
    prompts.doubles.push_back(12);
    window->edit_selected_qty();
    for (int i = 0; i < 3; ++i)
        scan(u"B"_s);
    window->payment_panel()->overall_discount_input()->setValue(10);
    type_paid(u"900"_s);
    const CartTotals t = window->_compute_totals();
    EXPECT_DOUBLE_EQ(t.total_payable, 925.29);
    CartPanel *c = window->cart_panel();
    // The total is 1,080 + 7.50, at tier prices but before discounts. The discount shown joins
    // both kinds, 108 from the line and 102.81 overall, and the sub total of 972 + 7.50 leaves out
    // tax and the overall discount.
    EXPECT_EQ(c->total_value()->text(), u"Rs. 1,087.50"_s);
    EXPECT_EQ(c->discount_value()->text(), u"Rs. 210.81"_s);
    EXPECT_EQ(c->sub_total_value()->text(), u"Rs. 979.50"_s);
    EXPECT_EQ(c->tax_value()->text(), u"Rs. 48.60"_s);
    EXPECT_EQ(c->total_payable_value()->text(), u"Rs. 925.29"_s);
    // 925.29 less the 900 paid leaves 25.29 due; change stays at zero while something is still
    // owed.
    EXPECT_EQ(window->payment_panel()->due_value()->text(), u"Rs. 25.29"_s);
    EXPECT_EQ(window->payment_panel()->change_value()->text(), u"Rs. 0.00"_s);
    EXPECT_EQ(cell(0, 2), u"Rs. 90.00"_s);
    EXPECT_EQ(cell(0, 3), u"Rs. 1,020.60"_s);
}

// Each case opens a window with its own set of rights. The right to void governs clearing and the
// right to discount governs the discount field, each without regard to the other.
TEST_F(SaleWindowTest, ClearAndDiscountFollowTheUsersRights)
{
    const struct {
        QStringList codes;
        bool clear_enabled;
        bool discount_enabled;
    } cases[] = {
        {ALL_SALE_CODES, true, true},
        {{u"sales.create"_s, u"sales.void"_s}, true, false},
        {{u"sales.create"_s, u"sales.discount"_s}, false, true},
    };
    add_product({.name = u"Pen"_s, .barcode = u"P"_s});
    for (const auto &c : cases) {
        open(c.codes);
        EXPECT_EQ(window->payment_panel()->clear_button()->isEnabled(), c.clear_enabled);
        EXPECT_EQ(window->payment_panel()->overall_discount_input()->isEnabled(),
                  c.discount_enabled);
        // Without the right, the action itself does nothing either.
        scan(u"P"_s);
        // Yes is queued even for the user who may not clear, so a cart that survives does so for
        // lack of the right and not for lack of an answer.
        prompts.questions.push_back(true);
        window->void_cart();
        EXPECT_EQ(window->cart().empty(), c.clear_enabled);
        // A refused clear never asks and leaves the queued Yes behind; it is dropped here so that
        // it cannot answer a question in the next case.
        prompts.questions.clear();
        window.reset();
    }
}

TEST_F(SaleWindowTest, ClearAsksThenKeepsCustomerPayByAndComment)
{
    add_product({.name = u"Pen"_s, .barcode = u"P"_s});
    open();
    PaymentPanel *p = window->payment_panel();
    QTest::mouseClick(p->clear_button(), Qt::LeftButton); // empty cart: no question
    EXPECT_TRUE(prompts.calls.empty());

    scan(u"P"_s);
    p->overall_discount_input()->setValue(5);
    type_paid(u"20"_s);
    p->pay_by_combo()->setCurrentText(u"Card"_s);
    QTest::keyClicks(p->comment_input(), u"gift"_s);

    prompts.questions.push_back(false);
    QTest::mouseClick(p->clear_button(), Qt::LeftButton);
    EXPECT_EQ(prompts.last().title, u"Clear Cart"_s);
    EXPECT_EQ(prompts.last().text, u"Clear the entire cart?"_s);
    EXPECT_EQ(window->cart().size(), 1u);

    // Yes empties the cart and puts the discount and the paid amount back to zero, while the way
    // of paying and the comment stay. Compare _finish_and_reset(), tested further down, which
    // empties the comment as well.
    prompts.questions.push_back(true);
    QTest::mouseClick(p->clear_button(), Qt::LeftButton);
    EXPECT_TRUE(window->cart().empty());
    EXPECT_EQ(window->overall_discount_pct(), 0.0);
    EXPECT_EQ(p->overall_discount_input()->value(), 0.0);
    EXPECT_EQ(p->paid_amount_input()->text(), u"0"_s);
    EXPECT_EQ(window->pay_by_method(), u"Card"_s);
    EXPECT_EQ(window->comment(), u"gift"_s);
    EXPECT_EQ(window->cart_panel()->total_payable_value()->text(), u"Rs. 0.00"_s);
}

TEST_F(SaleWindowTest, TilesCategoriesAndSearch)
{
    const int64_t drinks = add_category(u"drinks"_s);
    const int64_t bakery = add_category(u"Bakery"_s);
    add_product({.name = u"cola"_s, .category_id = drinks});
    add_product({.name = u"Lemonade"_s, .category_id = drinks});
    add_product({.name = u"Bread"_s, .category_id = bakery});
    add_product({.name = u"Old Cola"_s, .active = false, .category_id = drinks});
    open();
    SaleCategoryPanel *panel = window->category_panel();
    const auto &buttons = panel->category_buttons();
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].first->text(), u"All Items"_s);
    // Sorting compares character codes, in which every capital comes before every small letter:
    // 'B' is 0x42 and 'd' is 0x64. The same rule puts Lemonade ahead of cola among the tiles.
    EXPECT_EQ(buttons[1].first->text(), u"Bakery"_s); // byte order: capitals first
    EXPECT_EQ(buttons[2].first->text(), u"drinks"_s);

    const auto tile_names = [&] {
        QStringList names;
        for (ProductTile *t : window->product_grid()->visible_tiles())
            names << t->name_label()->text();
        return names;
    };
    const auto active_flags = [&] {
        std::vector<bool> out;
        for (const auto &b : buttons)
            out.push_back(b.first->property("active").toBool());
        return out;
    };
    // Old Cola is missing because it is not active, though its category is shown.
    EXPECT_EQ(tile_names(), (QStringList{u"Bread"_s, u"Lemonade"_s, u"cola"_s}));
    EXPECT_EQ(active_flags(), (std::vector<bool>{true, false, false}));

    QTest::mouseClick(buttons[2].first, Qt::LeftButton);
    EXPECT_EQ(window->active_category_id(), drinks);
    EXPECT_EQ(tile_names(), (QStringList{u"Lemonade"_s, u"cola"_s}));
    EXPECT_EQ(active_flags(), (std::vector<bool>{false, false, true}));

    // All of these run with the drinks category still chosen, which is why Bread finds nothing.
    // '%' returns both drinks though neither name contains it, so it acts as a wildcard; case is
    // ignored, and ' lem ' is trimmed and matched as part of a name.
    const struct {
        QString typed;
        QStringList names;
    } searches[] = {
        {u"%"_s, {u"Lemonade"_s, u"cola"_s}},
        {u"COLA"_s, {u"cola"_s}},
        {u" lem "_s, {u"Lemonade"_s}},
        {u"Bread"_s, {}},
    };
    for (const auto &s : searches) {
        window->top_bar()->search_input()->setText(s.typed);
        EXPECT_EQ(window->search_text(), s.typed.trimmed());
        EXPECT_EQ(tile_names(), s.names) << s.typed.toStdString();
    }

    window->top_bar()->search_input()->clear();
    // With the search cleared, the drinks are Lemonade and cola, so index 1 is cola. A right click
    // adds one just as a left click does, hence one line with a quantity of 2.
    QTest::mouseClick(window->product_grid()->visible_tiles().at(1), Qt::LeftButton);
    QTest::mouseClick(window->product_grid()->visible_tiles().at(1), Qt::RightButton);
    ASSERT_EQ(window->cart().size(), 1u);
    EXPECT_EQ(window->cart()[0].product.name, u"cola"_s);
    EXPECT_EQ(window->cart()[0].qty, 2.0);
}

TEST_F(SaleWindowTest, ResizingReflowsTheGridAfterTheTimer)
{
    // Numbers are padded to two digits, P00 to P11, so that sorting by name keeps them in numeric
    // order.
    for (int i = 0; i < 12; ++i)
        add_product({.name = u"P%1"_s.arg(i, 2, 10, QChar(u'0'))});
    open();
    EXPECT_EQ(window->grid_columns(), 3); // the first filling
    window->resize(1600, 760);
    const QTimer *timer = window->reflow_timer();
    EXPECT_TRUE(timer->isActive());
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_EQ(timer->interval(), 120);

    // Called directly, so the test need not wait out the 120 ms of the timer.
    window->reflow_grid();
    // As many whole tiles, each with its spacing, as fit the width of the viewport, and at least
    // one, so a very narrow window still has a column.
    const int expected =
        std::max(1, window->product_grid()->viewport()->width() / (TILE_MIN_WIDTH + TILE_SPACING));
    EXPECT_EQ(window->grid_columns(), expected);
    EXPECT_EQ(window->product_grid()->columns(), expected);
    // Guards the test itself: if the new width also gave 3 columns, the checks above would pass
    // without any reflow.
    EXPECT_NE(expected, 3);
}

// The button shows the theme it would switch to, not the one in use: a sun while dark, a moon
// while light.
TEST_F(SaleWindowTest, ThemeButtonSwitchesAndStoresTheMode)
{
    add_product({.name = u"Tea"_s});
    open();
    QPushButton *button = window->top_bar()->theme_button();
    EXPECT_EQ(button->text(), u"\u2600\uFE0F"_s);
    EXPECT_EQ(button->toolTip(), u"Switch to light theme"_s);
    // Taken once and read after both switches, so the tiles must be restyled in place; rebuilding
    // them would leave this pointer dangling.
    const QLabel *tile_name = window->product_grid()->visible_tiles().at(0)->name_label();

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(get_theme_mode(), u"light"_s);
    EXPECT_EQ(qApp->styleSheet(), LIGHT_STYLESHEET);
    EXPECT_EQ(button->text(), u"\U0001F319"_s);
    EXPECT_EQ(button->toolTip(), u"Switch to dark theme"_s);
    EXPECT_TRUE(tile_name->styleSheet().contains(u"color: #101828"_s));

    // The style sheet belongs to the application and outlasts this window, so the second click
    // also ends the test on the dark theme.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(get_theme_mode(), u"dark"_s);
    EXPECT_EQ(qApp->styleSheet(), DARK_STYLESHEET);
    EXPECT_EQ(button->toolTip(), u"Switch to light theme"_s);
    EXPECT_TRUE(tile_name->styleSheet().contains(u"color: #f1f5f9"_s));
}

TEST_F(SaleWindowTest, TopBarCountersAndStartState)
{
    {
        // The rows are committed and the session closed by the end of this block, before the
        // window reads them. The empty city must drop out of the address line, leaving "1 Mall
        // Road, Pakistan" with a single comma.
        auto s = get_session();
        StoreSettings st;
        st.id = 1;
        st.address = u"1 Mall Road"_s;
        st.city = u""_s;
        st.country = u"Pakistan"_s;
        dbmap::insert(s, st);
        Sale sale;
        sale.invoice_no = u"INV-1"_s;
        dbmap::insert(s, sale);
        s.commit();
    }
    open();
    const auto labels = window->top_bar()->findChildren<QLabel *>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *l) { return l->text() == u"1 Mall Road, Pakistan"_s; }));
    // One sale is already stored, so the next number is 2.
    EXPECT_EQ(window->cart_panel()->next_invoice_label()->text(), u"Next Invoice #: 2"_s);
    EXPECT_EQ(window->cart_panel()->item_types_label()->text(), u"Total Item Types: 0"_s);
    // The date is there to be read and not changed: it shows today in a disabled field.
    EXPECT_FALSE(window->top_bar()->date_input()->isEnabled());
    EXPECT_EQ(window->top_bar()->date_input()->date(), QDate::currentDate());
    EXPECT_EQ(window->focusWidget(), window->payment_panel()->paid_amount_input());

    QTest::mouseClick(window->top_bar()->menu_button(), Qt::LeftButton);
    EXPECT_EQ(sidebar_toggles, 1);
}

TEST_F(SaleWindowTest, ResetForTheNextCustomer)
{
    add_product({.name = u"Pen"_s, .barcode = u"P"_s});
    {
        auto s = get_session();
        Customer c;
        c.name = u"Bob"_s;
        dbmap::insert(s, c);
        s.commit();
    }
    open();
    PaymentPanel *p = window->payment_panel();
    scan(u"P"_s);
    // Bob is at index 1, the only customer stored; after the reset below the current one is the
    // walk-in customer, who has no id.
    p->customer_combo()->setCurrentIndex(1);
    EXPECT_EQ(window->_current_customer().name, u"Bob"_s);
    EXPECT_TRUE(window->_current_customer().id);
    p->overall_discount_input()->setValue(3);
    p->pay_by_combo()->setCurrentText(u"Other"_s);
    p->comment_input()->setText(u"note"_s);
    type_paid(u"50"_s);

    // Called directly, so the reset is tested without a sale being recorded. It goes further than
    // clearing the cart: the comment is emptied and the customer returns to walk-in. The way of
    // paying stays, and the focus goes back to the paid field for the next sale.
    window->_finish_and_reset();
    EXPECT_TRUE(window->cart().empty());
    EXPECT_EQ(window->overall_discount_pct(), 0.0);
    EXPECT_EQ(window->paid_text(), u"0"_s);
    EXPECT_TRUE(window->comment().isEmpty());
    EXPECT_FALSE(window->_current_customer().id);
    EXPECT_EQ(window->_current_customer().name, u"Walk-in Customer"_s);
    EXPECT_EQ(window->pay_by_method(), u"Other"_s);
    EXPECT_EQ(window->focusWidget(), p->paid_amount_input());
}

TEST(SaleEntry, IsTheFirstSidebarEntry)
{
    // An assertion and not an expectation, because front() on an empty list is undefined.
    ASSERT_FALSE(screen_entries().isEmpty());
    const ScreenEntry &e = screen_entries().front();
    EXPECT_EQ(e.label, u"Sale (POS)"_s);
    EXPECT_EQ(e.permission, u"sales.create"_s);
}
