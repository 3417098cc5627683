/*
 * Drives the inventory window as a user would: each test puts rows in the database, scripts the
 * answers to the coming prompts, clicks a button on one of the tabs, then compares the prompts
 * raised, the table contents and the stored rows. Answers must be queued before the click, because
 * the button's handler asks for them while click() is running. Rows inserted behind the window's
 * back have to be loaded into its tables before they can be selected. The helpers at the top read
 * tables, prompts and the stock ledger as plain lists, so that a single comparison covers both
 * content and order.
 */
#include "support/inventory_test_helpers.h"
#include "support/ui_fixture.h"

#include "services/catalogue/catalogue.h"
#include "services/catalogue/stock.h"
#include "services/register/register_lookup.h"
#include "ui/catalogue/inventory_window.h"
#include "ui/register/product_tile.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>

#include <memory>

using namespace Qt::StringLiterals;
using namespace inventory_test;

namespace {

// Forwards every prompt to the scripted FakePrompter and also keeps the text each text prompt
// was prefilled with.
class PrefillRecorder final : public Prompter {
public:
    // Takes over as the current prompter for the recorder's lifetime and hands that role back to
    // the wrapped fake on destruction. The fake is held by reference, so it must outlive the
    // recorder; the tests get this by declaring the recorder as a local inside the test body.
    explicit PrefillRecorder(FakePrompter &inner) : inner_(inner) { set_prompter(this); }
    ~PrefillRecorder() override { set_prompter(&inner_); }

    // Grows by one entry per text prompt, in the order asked. Nothing here empties it, so a test
    // that compares the whole list clears it first.
    QStringList prefills;

    void information(QWidget *p, const QString &t, const QString &x) override
    {
        inner_.information(p, t, x);
    }
    void warning(QWidget *p, const QString &t, const QString &x) override
    {
        inner_.warning(p, t, x);
    }
    void critical(QWidget *p, const QString &t, const QString &x) override
    {
        inner_.critical(p, t, x);
    }
    bool question(QWidget *p, const QString &t, const QString &x) override
    {
        return inner_.question(p, t, x);
    }
    std::optional<QString> get_text(QWidget *p, const QString &t, const QString &l,
                                    const QString &text) override
    {
        // Recorded before the answer is fetched, so a prompt that ends up cancelled still leaves
        // its prefill.
        prefills << text;
        return inner_.get_text(p, t, l, text);
    }
    std::optional<double> get_double(QWidget *p, const QString &t, const QString &l, double v,
                                     double min, double max, int d) override
    {
        return inner_.get_double(p, t, l, v, min, max, d);
    }
    std::optional<int> get_int(QWidget *p, const QString &t, const QString &l, int v, int min,
                               int max) override
    {
        return inner_.get_int(p, t, l, v, min, max);
    }
    std::optional<QString> get_item(QWidget *p, const QString &t, const QString &l,
                                    const QStringList &items, int c, bool e) override
    {
        return inner_.get_item(p, t, l, items, c, e);
    }
    QString get_open_file_name(QWidget *p, const QString &c, const QString &d,
                               const QString &f) override
    {
        return inner_.get_open_file_name(p, c, d, f);
    }
    QString get_save_file_name(QWidget *p, const QString &c, const QString &d,
                               const QString &f) override
    {
        return inner_.get_save_file_name(p, c, d, f);
    }
    QString get_existing_directory(QWidget *p, const QString &c, const QString &d) override
    {
        return inner_.get_existing_directory(p, c, d);
    }
    int exec(QDialog &d) override { return inner_.exec(d); }

private:
    FakePrompter &inner_;
};

// Display text of one column from top to bottom, in the order of the table's model. A table
// without rows gives an empty list.
QStringList column(QTableView *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        out << table->model()->index(r, col).data().toString();
    return out;
}

// Makes the first row whose text in the given column matches exactly the current one, as the
// buttons act on the current row. The search column can vary, but the index set is in column 0.
// ASSERT_GE needs a function returning void, and a failure leaves this helper but not the test
// that called it.
void select_row(QTableView *table, int col, const QString &text)
{
    const int row = column(table, col).indexOf(text);
    ASSERT_GE(row, 0) << text.toStdString();
    table->setCurrentIndex(table->model()->index(row, 0));
}

// The kinds of prompt raised so far, in call order, so one comparison checks both which dialogs
// appeared and their sequence.
QStringList kinds(const FakePrompter &prompts)
{
    QStringList out;
    for (const auto &c : prompts.calls)
        out << c.kind;
    return out;
}

// Ordered by id, so that back() is the latest row and the opening entry comes first.
std::vector<InventoryLedger> ledger_of(int64_t product_id)
{
    auto s = get_session();
    return dbmap::select<InventoryLedger>(s, "WHERE product_id = ? ORDER BY id", product_id);
}

} // namespace

class InventoryTabsTest : public UiTest {
protected:
    // The base fixture is set up before the window is built, and TearDown goes the other way
    // round. The user holds all three inventory permissions; a test that needs other rights
    // replaces the window with its own.
    void SetUp() override
    {
        UiTest::SetUp();
        window = std::make_unique<InventoryWindow>(
            make_user(u"Kim"_s, u"manager"_s,
                      {u"inventory.view"_s, u"inventory.manage"_s, u"inventory.adjust"_s}));
    }
    void TearDown() override
    {
        // The window has to go while what the base fixture set up is still in place.
        window.reset();
        UiTest::TearDown();
    }
    // Pages by index: 0 products, 1 categories, 2 units, 3 low stock. Buttons are looked up within
    // one page, so the index must fit the button's label.
    QWidget &tab(int i) { return *window->tabs()->widget(i); }

    std::unique_ptr<InventoryWindow> window;
};

TEST_F(InventoryTabsTest, AdjustStockMovesStockWithOneLedgerRow)
{
    // One run of the dialog on a product that starts with 3 in stock. An empty optional means the
    // user cancels that prompt, which differs from an empty reason: cancelling writes nothing,
    // while an empty reason still adjusts. For example, -5 with "Damaged" gives 3 - 5 = -2.
    struct Case {
        bool active;
        std::optional<double> change;
        std::optional<QString> reason; // asked only for a non-zero change
        double stock_after;
    };
    const std::vector<Case> cases = {
        {true, -5.0, u"Damaged"_s, -2.0},          // stock may go below zero
        {true, 4.0, u""_s, 7.0},                   // empty reason: default notes
        {false, 2.5, u" found "_s, 5.5},           // inactive products too; notes as typed
        {true, 0.0, std::nullopt, 3.0},            // zero: stop before the reason
        {true, std::nullopt, std::nullopt, 3.0},   // amount cancelled
        {true, 5.0, std::nullopt, 3.0},            // reason cancelled
    };
    // Gives each product its own SKU and name, and tells which case failed.
    int n = 0;
    for (const auto &c : cases) {
        Product p;
        p.is_active = c.active;
        ++n;
        p = insert_product(u"P%1"_s.arg(n), u"Product %1"_s.arg(n), p);
        // Sets the stock to 3 through the ledger, so every product starts with one ledger row, and
        // a count of 1 afterwards means that the click wrote nothing.
        stock::record_adjustment(p.id, 3.0, u"opening"_s);
        window->load_products();
        select_row(window->products_table(), 0, p.sku);
        // Forgets the prompts of the previous case, so that the kinds compared below belong to
        // this click alone.
        prompts.calls.clear();
        prompts.doubles = {c.change};
        // A cancelled amount or a zero ends the dialog after the first prompt, so a reason is
        // queued only for the other cases.
        const bool asks_reason = c.change && *c.change != 0.0;
        if (asks_reason)
            prompts.texts = {c.reason};
        button(tab(0), u"Adjust Stock"_s)->click();

        EXPECT_EQ(kinds(prompts), asks_reason ? (QStringList{u"get_double"_s, u"get_text"_s})
                                              : QStringList{u"get_double"_s})
            << n;
        EXPECT_EQ(load_product(p.id).stock_qty, c.stock_after) << n;
        const auto ledger = ledger_of(p.id);
        // Being asked is not enough: the case of +5 with a cancelled reason reaches the second
        // prompt but must leave stock and ledger alone.
        const bool written = asks_reason && c.reason;
        // Fatal on a mismatch, because the checks below read the last row as the one the click
        // added.
        ASSERT_EQ(ledger.size(), written ? 2u : 1u) << n;
        if (written) {
            const InventoryLedger &row = ledger.back();
            EXPECT_EQ(row.change_qty, *c.change);
            EXPECT_EQ(row.reason, u"adjustment"_s);
            EXPECT_EQ(row.reference_id, std::nullopt);
            // An empty reason is replaced by the default text, whereas " found " keeps its spaces.
            EXPECT_EQ(row.notes, c.reason->isEmpty() ? u"manual adjustment"_s : *c.reason);
            EXPECT_TRUE(row.created_at && !row.created_at->isEmpty());
        }
    }
    // The calls were cleared for each case, so this is the amount prompt of the last one. Its
    // limits let the user enter negative amounts and two decimals.
    const auto asked = prompts.of_kind(u"get_double"_s).front();
    EXPECT_EQ(asked.title, u"Adjust Stock"_s);
    EXPECT_EQ(asked.text, u"Quantity change (positive to add, negative to remove):"_s);
    EXPECT_EQ(prompts.last_double_limits.value, 0.0);
    EXPECT_EQ(prompts.last_double_limits.min, -1000000.0);
    EXPECT_EQ(prompts.last_double_limits.max, 1000000.0);
    EXPECT_EQ(prompts.last_double_limits.decimals, 2);
    // The products table shows the new stock of the last adjusted product.
    window->load_products();
    // Column 7 is the stock, with rows in the order P1 to P6. Whole numbers appear without
    // decimals, and the inactive P3 is listed too.
    EXPECT_EQ(column(window->products_table(), 7), (QStringList{u"-2"_s, u"7"_s, u"5.5"_s,
                                                                u"3"_s, u"3"_s, u"3"_s}));
    // For every product the ledger adds up to its stock.
    EXPECT_EQ(count("SELECT COUNT(*) FROM products p WHERE p.stock_qty <> "
                    "(SELECT SUM(change_qty) FROM inventory_ledger l WHERE l.product_id = p.id)"),
              0);
}

TEST_F(InventoryTabsTest, AdjustStockWithoutRowOrWithAFailedWriteChangesNothing)
{
    // Gets no opening adjustment, so both its stock and the ledger start empty and any change
    // would show as non-zero.
    const Product p = insert_product(u"P1"_s, u"Pencil"_s);
    window->load_products();
    button(tab(0), u"Adjust Stock"_s)->click();
    // A single message and no amount prompt: the missing selection is noticed before anything is
    // asked.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"information"_s);
    EXPECT_EQ(prompts.last().title, u"Select Product"_s);
    EXPECT_EQ(prompts.last().text, u"Select a product row first."_s);

    // A ledger row that cannot be written takes the stock change with it.
    {
        // RAISE(ABORT) makes SQLite reject the insert with the given text, which should then turn
        // up at the end of the error message.
        auto s = get_session();
        s.exec("CREATE TRIGGER refuse_ledger BEFORE INSERT ON inventory_ledger "
               "BEGIN SELECT RAISE(ABORT, 'ledger refused'); END");
        // Without the commit the trigger would stay inside this transaction and not be there for
        // the window's own write.
        s.commit();
    }
    select_row(window->products_table(), 0, u"P1"_s);
    prompts.doubles = {4.0};
    prompts.texts = {u"count"_s};
    button(tab(0), u"Adjust Stock"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not adjust stock: ledger refused"_s);
    // The stock and its ledger row are written together or not at all, so the refused insert must
    // also leave the quantity at 0 instead of 4.
    EXPECT_EQ(load_product(p.id).stock_qty, 0.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
}

// Adjusting by +0.1, +0.2 and -0.3 leaves exactly no stock, not a float residue above it: the
// product is listed as low stock with "0" at reorder level 0, and its tile shows "0" in red. The
// ledger keeps each change as entered.
TEST_F(InventoryTabsTest, StockHoldsNoFloatResidue)
{
    const Product p = insert_product(u"R1"_s, u"Rope by the metre"_s);
    window->load_products();
    // In plain double arithmetic 0.1 + 0.2 - 0.3 leaves about 5.6e-17. That is above a reorder
    // level of 0, so an uncorrected sum would fail the exact comparison below and keep the product
    // off the low stock list.
    for (const double change : {0.1, 0.2, -0.3}) {
        select_row(window->products_table(), 0, u"R1"_s);
        prompts.doubles = {change};
        prompts.texts = {u"cut"_s};
        button(tab(0), u"Adjust Stock"_s)->click();
    }
    EXPECT_EQ(load_product(p.id).stock_qty, 0.0);
    std::vector<double> changes;
    for (const InventoryLedger &row : ledger_of(p.id))
        changes.push_back(row.change_qty);
    // Compared exactly: any rounding applies to the stock total, not to the single changes.
    EXPECT_EQ(changes, (std::vector<double>{0.1, 0.2, -0.3}));
    EXPECT_EQ(column(window->products_table(), 7), QStringList{u"0"_s});

    // The low stock table does not follow adjustments by itself, so it is reloaded before being
    // read.
    button(tab(3), u"Refresh"_s)->click();
    EXPECT_EQ(column(window->low_stock_table(), 1), QStringList{u"Rope by the metre"_s});
    EXPECT_EQ(column(window->low_stock_table(), 2), QStringList{u"0"_s});

    const auto details = grid_product_details({p.id});
    // Fatal, because front() on an empty list would be undefined.
    ASSERT_EQ(details.size(), 1u);
    ProductTile tile;
    tile.set_product(details.front(), u"Rs. "_s, QPixmap());
    EXPECT_EQ(tile.stock_label()->text(), u"Stock: 0"_s);
    // This colour is the red that marks a product as low on stock. A tiny positive residue could
    // print as "0" and still miss it.
    EXPECT_TRUE(tile.stock_label()->styleSheet().contains(u"#dc2626"_s))
        << tile.stock_label()->styleSheet().toStdString();
}

// After an action the products list is read again, and the user keeps their place: the same
// product stays current and the list stays scrolled where it was.
TEST_F(InventoryTabsTest, ProductsListKeepsSelectionAndScrollAfterAnAction)
{
    for (int i = 0; i < 300; ++i) {
        // Padded to three digits so that text order equals number order: K000 to K299, with K150
        // in the middle of the list.
        const QString n = u"%1"_s.arg(i, 3, 10, QChar(u'0'));
        insert_product(u"K"_s + n, u"Kettle "_s + n);
    }
    window->load_products();
    window->resize(1000, 600);
    // The scroll bar has no useful range until the window has been shown and laid out, hence the
    // event processing before it is read.
    window->show();
    QApplication::processEvents();
    QTableView *table = window->products_table();
    select_row(table, 0, u"K150"_s);
    // Set after the selection, since making a row current can scroll the view. The extra 7 puts
    // the list at a place that differs from the plain midpoint.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2 + 7);
    const int scrolled = table->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    prompts.doubles = {2.0};
    prompts.texts = {u"delivery"_s};
    button(tab(0), u"Adjust Stock"_s)->click();
    // Lets pending layout and scrolling finish, so that a late jump of the list would be caught
    // below.
    QApplication::processEvents();

    // Products are numbered from 1 in insertion order, and K000 was the first, so K150 has id 151.
    ASSERT_EQ(window->selected_product_id(), load_product(151).id);
    EXPECT_EQ(table->model()->index(table->currentIndex().row(), 0).data().toString(), u"K150"_s);
    // The new stock of 2 shows that the rows really were read again. Without this check, a list
    // that was never reloaded would pass the others.
    EXPECT_EQ(table->model()->index(table->currentIndex().row(), 7).data().toString(), u"2"_s);
    EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
    // Current and selected are separate states in Qt, so the row's highlight is checked as well as
    // the current index.
    EXPECT_TRUE(table->selectionModel()->isRowSelected(table->currentIndex().row(), {}));
}

TEST_F(InventoryTabsTest, LowStockListsActiveProductsAtOrBelowReorderLevelOnRefreshOnly)
{
    struct Case {
        QString name;
        double stock, reorder;
        bool active;
    };
    // "level" with 5 of 5 and "Zero" with 0 of 0 test the boundary, which counts as low. "Below"
    // has negative stock and a fractional level, "Above" is one unit too high, and "Off" would
    // qualify but is inactive.
    for (const auto &c : {Case{u"level"_s, 5, 5, true}, Case{u"Zero"_s, 0, 0, true},
                          Case{u"Off"_s, 0, 5, false}, Case{u"Above"_s, 6, 5, true},
                          Case{u"Below"_s, -1.5, 2.25, true}}) {
        Product p;
        p.stock_qty = c.stock;
        p.reorder_level = c.reorder;
        p.is_active = c.active;
        insert_product(u"S-"_s + c.name, c.name, p);
    }
    // Built after the inserts, so the new window's first load already contains them. Its user
    // lacks inventory.manage, yet can still read the low stock list and adjust stock.
    window = std::make_unique<InventoryWindow>(
        make_user(u"Viewer"_s, u"manager"_s, {u"inventory.view"_s, u"inventory.adjust"_s}));
    auto *table = window->low_stock_table();
    QStringList headers;
    for (int col = 0; col < 4; ++col)
        headers << table->model()->headerData(col, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{u"SKU"_s, u"Name"_s, u"Stock"_s, u"Reorder Level"_s}));
    // Capitals sort before small letters, which puts "level" last. The list is kept to show later
    // that an adjustment alone leaves the table as it was.
    const QStringList first = {u"Below"_s, u"Zero"_s, u"level"_s};
    EXPECT_EQ(column(table, 1), first);
    EXPECT_EQ(column(table, 0), (QStringList{u"S-Below"_s, u"S-Zero"_s, u"S-level"_s}));
    EXPECT_EQ(column(table, 2), (QStringList{u"-1.5"_s, u"0"_s, u"5"_s}));
    EXPECT_EQ(column(table, 3), (QStringList{u"2.25"_s, u"0"_s, u"5"_s}));

    // An adjustment reloads the products table only; Refresh brings the change in.
    select_row(window->products_table(), 2, u"Above"_s);
    // 6 - 1 = 5 reaches the reorder level, so "Above" now belongs on the list but appears there
    // only after the refresh.
    prompts.doubles = {-1.0};
    prompts.texts = {u""_s};
    button(tab(0), u"Adjust Stock"_s)->click();
    EXPECT_EQ(column(table, 1), first);
    button(tab(3), u"Refresh"_s)->click();
    EXPECT_EQ(column(table, 1), (QStringList{u"Above"_s, u"Below"_s, u"Zero"_s, u"level"_s}));
}

TEST_F(InventoryTabsTest, CategoriesAreAddedAndRenamedNeverDeleted)
{
    // The window already exists here, so recording works because it asks whichever prompter is
    // current at the time of the prompt.
    PrefillRecorder recorder(prompts);
    auto *table = window->categories_table();
    // Cancelled or blank: nothing. Names are trimmed; a used name is refused.
    prompts.texts = {std::nullopt, u"  "_s, u" Tea "_s, u"apple"_s, u"Zinc"_s, u"Tea"_s};
    // One answer is used per click. The first two add nothing, the next three add Tea, apple and
    // Zinc, and the last is refused because " Tea " was stored without its spaces.
    for (int i = 0; i < 6; ++i)
        button(tab(1), u"Add Category"_s)->click();
    EXPECT_EQ(prompts.of_kind(u"get_text"_s).front().title, u"Add Category"_s);
    EXPECT_EQ(prompts.of_kind(u"get_text"_s).front().text, u"Category name:"_s);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text,
              u"Could not add category: UNIQUE constraint failed: categories.name"_s);
    EXPECT_EQ(prompts.of_kind(u"critical"_s).size(), 1u);
    // Ordered by name with capitals first, so "apple" comes after "Zinc".
    EXPECT_EQ(column(table, 1), (QStringList{u"Tea"_s, u"Zinc"_s, u"apple"_s}));
    // Called on the spot so that the session lasts just for this read and is not held open across
    // the clicks that follow.
    const auto categories = [] {
        auto s = get_session();
        return dbmap::select<Category>(s, "ORDER BY name");
    }();
    QStringList ids;
    for (const Category &c : categories)
        ids << QString::number(c.id);
    // The categories were read in the same name order as the table shows them, so the ids must
    // match row by row.
    EXPECT_EQ(column(table, 0), ids);

    Product p;
    // Gives the category a product before it is renamed, to check later that the link survives.
    p.category_id = categories[2].id; // apple
    p = insert_product(u"A"_s, u"Apple pie"_s, p);

    button(tab(1), u"Rename Selected"_s)->click(); // no current row
    // Still the six prompts from adding: without a current row no name is asked for.
    EXPECT_EQ(prompts.of_kind(u"get_text"_s).size(), 6u);

    struct Rename {
        QString row;
        std::optional<QString> answer;
        QStringList after;
    };
    // The answers are, in turn, a new name with spaces around it, a name already taken, a blank
    // and a cancel. Only the first changes anything, and it moves the row from last to first
    // because "Apple" now starts with a capital.
    for (const auto &r : {Rename{u"apple"_s, u" Apple "_s, {u"Apple"_s, u"Tea"_s, u"Zinc"_s}},
                          Rename{u"Zinc"_s, u"Tea"_s, {u"Apple"_s, u"Tea"_s, u"Zinc"_s}},
                          Rename{u"Zinc"_s, u"  "_s, {u"Apple"_s, u"Tea"_s, u"Zinc"_s}},
                          Rename{u"Zinc"_s, std::nullopt, {u"Apple"_s, u"Tea"_s, u"Zinc"_s}}}) {
        // Calls pile up over the whole test, so each rename is measured against the count just
        // before it.
        const auto before = prompts.calls.size();
        select_row(table, 1, r.row);
        prompts.texts = {r.answer};
        button(tab(1), u"Rename Selected"_s)->click();
        EXPECT_EQ(prompts.calls.size(), before + 1); // the prompt, never a message box
        EXPECT_EQ(prompts.last().title, u"Rename Category"_s);
        EXPECT_EQ(prompts.last().text, u"New name:"_s);
        // The prompt opens with the current name, so the user edits it instead of starting from
        // nothing.
        EXPECT_EQ(recorder.prefills.last(), r.row);
        EXPECT_EQ(column(table, 1), r.after);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories"), 3);
    // Renaming keeps the row and its id, so the product still points to the same category.
    EXPECT_EQ(load_product(p.id).category_id, categories[2].id);
    EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = 'Apple'"), 1);
}

TEST_F(InventoryTabsTest, UnitsAreAddedAndEditedWithOptionalCodes)
{
    PrefillRecorder recorder(prompts);
    auto *table = window->units_table();
    struct Add {
        std::optional<QString> name, code; // the code is asked only after a usable name
        bool asks_code;
    };
    // A cancelled or blank code still adds the unit, but a cancelled or blank name ends the
    // dialog. The second Kilogram gets as far as the code prompt, because the clash is found only
    // when the row is written.
    for (const auto &a : {Add{u" Kilogram "_s, u" kg "_s, true}, Add{u"Box"_s, std::nullopt, true},
                          Add{u"piece"_s, u"   "_s, true}, Add{std::nullopt, {}, false},
                          Add{u" "_s, {}, false}, Add{u"Kilogram"_s, u"k"_s, true}}) {
        prompts.texts = {a.name};
        if (a.asks_code)
            prompts.texts.push_back(a.code);
        button(tab(2), u"Add Unit/Type"_s)->click();
        // Every queued answer was used, which for the cases with a code proves that the second
        // prompt came up. It also leaves nothing over for the next click.
        EXPECT_TRUE(prompts.texts.empty());
    }
    const auto labels = prompts.of_kind(u"get_text"_s);
    EXPECT_EQ(labels[0].title, u"Add Unit/Type"_s);
    EXPECT_EQ(labels[0].text, u"Name (e.g. Kilogram):"_s);
    // The first add asked for both values, so the first two text prompts are its name and code.
    EXPECT_EQ(labels[1].text, u"Short code (e.g. kg) — optional:"_s);
    EXPECT_EQ(prompts.of_kind(u"critical"_s).size(), 1u);
    EXPECT_EQ(prompts.last().text, u"Could not add unit: UNIQUE constraint failed: units.name"_s);
    EXPECT_EQ(column(table, 0), (QStringList{u"Box"_s, u"Kilogram"_s, u"piece"_s}));
    EXPECT_EQ(column(table, 1), (QStringList{u""_s, u"kg"_s, u""_s}));
    // Box and piece have no code. It is stored as NULL, not as an empty string, although the table
    // shows both as blank.
    EXPECT_EQ(count("SELECT COUNT(*) FROM units WHERE code IS NULL"), 2);

    button(tab(2), u"Edit Selected"_s)->click(); // no current row
    struct Edit {
        QString row;
        std::optional<QString> name, code;
        // What each prompt should start with. The length doubles as the number of prompts
        // expected: two when the code is asked, one when the name already ends the dialog.
        QStringList prefills;
        QStringList names_after, codes_after;
    };
    // The edits build on each other, so a later case names a unit as the earlier ones left it:
    // Kilogram becomes Kilo in the first and is selected as Kilo in the third. An empty code
    // clears the stored one, unlike a cancelled code.
    for (const auto &e : {
             // Cancelling the code keeps the old one.
             Edit{u"Kilogram"_s, u" Kilo "_s, std::nullopt, {u"Kilogram"_s, u"kg"_s},
                  {u"Box"_s, u"Kilo"_s, u"piece"_s}, {u""_s, u"kg"_s, u""_s}},
             Edit{u"Box"_s, u"Box"_s, u" bx "_s, {u"Box"_s, u""_s},
                  {u"Box"_s, u"Kilo"_s, u"piece"_s}, {u"bx"_s, u"kg"_s, u""_s}},
             Edit{u"Kilo"_s, u"Kilo"_s, u""_s, {u"Kilo"_s, u"kg"_s},
                  {u"Box"_s, u"Kilo"_s, u"piece"_s}, {u"bx"_s, u""_s, u""_s}},
             // A blank name stops before the code; a used name is refused without a message.
             Edit{u"piece"_s, u" "_s, {}, {u"piece"_s}, {u"Box"_s, u"Kilo"_s, u"piece"_s},
                  {u"bx"_s, u""_s, u""_s}},
             Edit{u"piece"_s, u"Box"_s, u"pc"_s, {u"piece"_s, u""_s},
                  {u"Box"_s, u"Kilo"_s, u"piece"_s}, {u"bx"_s, u""_s, u""_s}},
         }) {
        recorder.prefills.clear();
        const auto before = prompts.calls.size();
        select_row(table, 0, e.row);
        prompts.texts = {e.name};
        if (e.prefills.size() == 2)
            prompts.texts.push_back(e.code);
        button(tab(2), u"Edit Selected"_s)->click();
        // The prompts alone account for the increase, so a message box for the name already in use
        // would break this count.
        EXPECT_EQ(prompts.calls.size(), before + e.prefills.size());
        EXPECT_EQ(prompts.last().title, u"Edit Unit/Type"_s);
        EXPECT_EQ(recorder.prefills, e.prefills);
        EXPECT_EQ(column(table, 0), e.names_after);
        EXPECT_EQ(column(table, 1), e.codes_after);
    }
    const auto edit_labels = prompts.of_kind(u"get_text"_s);
    // The last edit asked for both values, so the final two text prompts are its name and its
    // code, in that order.
    EXPECT_EQ(edit_labels[edit_labels.size() - 2].text, u"Name:"_s);
    EXPECT_EQ(edit_labels.back().text, u"Short code:"_s);
}

TEST_F(InventoryTabsTest, UnitIsDeletedOnlyWhileNoProductUsesIt)
{
    // The id comes from the returned row, since the 0 passed in is not the one the products below
    // can refer to.
    const auto crate = insert_row(Unit{0, u"Crate"_s, {}});
    const auto pack = insert_row(Unit{0, u"Pack"_s, u"pk"_s});
    insert_row(Unit{0, u"Spare"_s, {}});
    Product off;
    off.unit_id = crate.id;
    // An inactive product still counts as using its unit, so Crate has one user and cannot be
    // deleted.
    off.is_active = false;
    insert_product(u"O"_s, u"Old stock"_s, off);
    for (const QString &sku : {u"P1"_s, u"P2"_s}) {
        Product p;
        p.unit_id = pack.id;
        insert_product(sku, sku, p);
    }
    // The units were inserted directly, so the table has to be loaded again before a row can be
    // selected.
    window->load_units();
    auto *table = window->units_table();

    button(tab(2), u"Delete Selected"_s)->click(); // no current row
    EXPECT_TRUE(prompts.calls.empty());
    struct Case {
        QString row;
        QString warning; // empty: deleted at once, without a question
    };
    // Crate and Pack give counts of 1 and 2 in the warning, which shows that the number is taken
    // from the products. Spare has no users and goes without any prompt.
    for (const auto &c :
         {Case{u"Crate"_s, u"1 product(s) use this unit. Reassign them first."_s},
          Case{u"Pack"_s, u"2 product(s) use this unit. Reassign them first."_s},
          Case{u"Spare"_s, {}}}) {
        prompts.calls.clear();
        select_row(table, 0, c.row);
        button(tab(2), u"Delete Selected"_s)->click();
        if (c.warning.isEmpty()) {
            EXPECT_TRUE(prompts.calls.empty());
        } else {
            ASSERT_EQ(prompts.calls.size(), 1u);
            EXPECT_EQ(prompts.last().kind, u"warning"_s);
            EXPECT_EQ(prompts.last().title, u"In Use"_s);
            EXPECT_EQ(prompts.last().text, c.warning);
        }
    }
    // Both refused units are still listed and Spare is gone, in the table as well as in the
    // database.
    EXPECT_EQ(column(table, 0), (QStringList{u"Crate"_s, u"Pack"_s}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM units"), 2);

    // A delete the database refuses is reported and keeps the unit.
    const Unit last = insert_row(Unit{0, u"Tray"_s, {}});
    {
        auto s = get_session();
        // No product uses Tray, so the delete passes the usage check and reaches the database,
        // where this trigger refuses it and supplies the text for the error message.
        s.exec("CREATE TRIGGER keep_units BEFORE DELETE ON units "
               "BEGIN SELECT RAISE(ABORT, 'units are locked'); END");
        s.commit();
    }
    window->load_units();
    select_row(table, 0, u"Tray"_s);
    button(tab(2), u"Delete Selected"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not delete unit: units are locked"_s);
    // Looked up in the database, not in the table, to show that the refused delete left the row in
    // place.
    EXPECT_TRUE(catalogue::find_unit(last.id).has_value());
}
