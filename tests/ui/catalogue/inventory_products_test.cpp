/*
 * Checks the inventory screen, above all its Products tab, by clicking its buttons and then
 * reading the result back from the database and from the table. The product editor is worked by
 * callbacks queued in prompts.dialogs, and prompts.doubles supplies the quantity and price asked
 * for by Add Tier. Both must be queued before the click, because the click runs the editor to its
 * end. prompts.calls keeps every prompt in order, which lets a test show that nothing else was
 * asked or reported. Further tests cover the table's order and number formats, the buttons each
 * permission brings, and the sidebar entry.
 */
#include "support/inventory_test_helpers.h"
#include "support/ui_fixture.h"

#include "core/app_paths.h"
#include "ui/catalogue/inventory_window.h"
#include "ui/shell/screen_entries.h"
#include "ui/widgets/record_table_model.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace inventory_test;

namespace {

// Together these rights bring up every button of the Products tab. Tests about fewer rights pass
// their own list to open().
const QStringList ALL_CODES = {u"inventory.view"_s, u"inventory.manage"_s,
                               u"inventory.adjust"_s};

// Holds the text as it is typed, before any trimming, so a test can put blanks around a value or
// use nothing but blanks.
struct Entry {
    QString sku, barcode, name;
    std::vector<std::pair<double, double>> tiers; // added through the editor, in this order
};

// Reads the row as the user sees it: data() without a role gives the display text, so formatted
// prices and "Yes" or "No" are compared rather than the stored values.
QStringList table_row(QTableView *table, int row)
{
    QStringList out;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        out << table->model()->index(row, c).data().toString();
    return out;
}

// Reads one column from top to bottom, so a comparison with it checks the sort order as well as
// the texts.
QStringList column(QTableView *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        out << table->model()->index(r, col).data().toString();
    return out;
}

// Buttons are looked up inside this page and not in the whole window, because the Units tab has an
// "Edit Selected" button too.
QWidget &products_tab(InventoryWindow &w) { return *w.tabs()->widget(0); }

// Makes the product's row the current one, which is what Edit Selected and Deactivate Selected act
// on. Column 0 is the SKU. If it is not found, the ASSERT leaves only this helper and the calling
// test goes on without the selection.
void select_row_of(QTableView *table, const QString &sku)
{
    const int row = column(table, 0).indexOf(sku);
    ASSERT_GE(row, 0) << sku.toStdString();
    table->setCurrentIndex(table->model()->index(row, 2));
}

} // namespace

class InventoryProductsTest : public UiTest {
protected:
    // The caller owns the window and must keep it alive while it clicks. The list is filled when
    // the window opens, so products are inserted first or load_products() is called afterwards.
    std::unique_ptr<InventoryWindow> open(const QStringList &codes = ALL_CODES)
    {
        return std::make_unique<InventoryWindow>(make_user(u"Kim"_s, u"manager"_s, codes));
    }

    // Scripts the editor: fill in the fields and tiers of the entry, then Save.
    void script_editor(const Entry &e)
    {
        // The entry is captured by value: the script runs only when a later click opens the
        // editor, and by then the caller's temporary entry is gone.
        prompts.dialogs.push_back([this, e](QDialog &d) {
            set_text(d, u"SKU"_s, e.sku);
            set_text(d, u"Barcode"_s, e.barcode);
            set_text(d, u"Name"_s, e.name);
            for (const auto &[qty, price] : e.tiers) {
                // Add Tier asks twice, first for the quantity and then for the price, and takes
                // the two numbers in that order. The assignment replaces whatever was queued, so
                // each tier starts with exactly its own pair.
                prompts.doubles = {qty, price};
                button(d, u"Add Tier"_s)->click();
            }
            press_save(d);
        });
    }
};

TEST_F(InventoryProductsTest, AddRefusesAMissingSkuOrName)
{
    auto w = open();
    // Blanks count as missing: three spaces as a SKU, or a name made only of spaces and a tab, are
    // refused just like a field left empty.
    for (const auto &[sku, name] : {std::pair{u""_s, u"Tea"_s}, {u"T-1"_s, u""_s},
                                    {u"   "_s, u"Tea"_s}, {u"T-1"_s, u" \t "_s}}) {
        prompts.calls.clear();
        // The entry carries a tier, so the counts after the loop also show that a refused product
        // leaves no tier behind.
        script_editor({sku, u"123"_s, name, {{2, 1}}});
        button(products_tab(*w), u"Add Product"_s)->click();
        // The editor once (with its two tier prompts), then the warning; nothing after it.
        QStringList kinds;
        for (const auto &call : prompts.calls)
            kinds << call.kind;
        EXPECT_EQ(kinds, (QStringList{u"exec"_s, u"get_double"_s, u"get_double"_s, u"warning"_s}));
        EXPECT_EQ(prompts.last().title, u"Missing Data"_s);
        EXPECT_EQ(prompts.last().text, u"SKU and Name are required."_s);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM volume_pricing_tiers"), 0);

    // A cancelled editor saves nothing and shows nothing more.
    prompts.calls.clear();
    prompts.dialogs.push_back([](QDialog &d) { press_cancel(d); });
    button(products_tab(*w), u"Add Product"_s)->click();
    // The one call is the editor itself.
    EXPECT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 0);
}

TEST_F(InventoryProductsTest, AddStoresTheEditorFieldsWithStockZeroAndTiersInOrder)
{
    // Drinks is there so that Snacks is not the first category in the list. Saving the first entry
    // instead of the chosen one would then fail the check.
    insert_row(Category{0, u"Drinks"_s});
    const auto snacks = insert_row(Category{0, u"Snacks"_s});
    Supplier acme;
    acme.name = u"Acme"_s;
    acme = insert_row(acme);
    const auto kg = insert_row(Unit{0, u"Kilogram"_s, u"kg"_s});
    auto w = open();

    prompts.dialogs.push_back([this](QDialog &d) {
        // The blanks around the SKU and the name must be trimmed before saving, and a barcode of
        // nothing but blanks must be stored as null.
        set_text(d, u"SKU"_s, u"  T-1 "_s);
        set_text(d, u"Barcode"_s, u"   "_s);
        set_text(d, u"Name"_s, u" Green Tea "_s);
        choose(d, u"Category"_s, u"Snacks"_s);
        choose(d, u"Preferred Supplier"_s, u"Acme"_s);
        // The unit list shows the name with the short form in brackets, so the choice has to be
        // made by that whole text.
        choose(d, u"Unit / Type"_s, u"Kilogram (kg)"_s);
        set_value(d, u"Cost Price"_s, 1.5);
        set_value(d, u"Sale Price"_s, 2.25);
        set_value(d, u"Tax Rate (%)"_s, 5);
        set_value(d, u"Default Discount (%)"_s, 10);
        set_value(d, u"Reorder Level"_s, 3);
        // The tiers go in as 10, 5, 5 and are expected back as 5, 5, 10. The two tiers for
        // quantity 5 keep the order in which they were added, 2.1 before 2.2, and a repeated
        // quantity is not refused.
        for (const auto &[qty, price] : {std::pair{10.0, 2.0}, {5.0, 2.1}, {5.0, 2.2}}) {
            prompts.doubles = {qty, price};
            button(d, u"Add Tier"_s)->click();
        }
        press_save(d);
    });
    button(products_tab(*w), u"Add Product"_s)->click();
    EXPECT_TRUE(prompts.of_kind(u"critical"_s).empty());

    auto s = get_session();
    const auto rows = dbmap::select<Product>(s);
    ASSERT_EQ(rows.size(), 1u);
    const Product &p = rows.front();
    EXPECT_EQ(p.sku, u"T-1"_s);
    EXPECT_EQ(p.barcode, std::nullopt);
    EXPECT_EQ(p.name, u"Green Tea"_s);
    EXPECT_EQ(p.category_id, snacks.id);
    EXPECT_EQ(p.preferred_supplier_id, acme.id);
    EXPECT_EQ(p.unit_id, kg.id);
    EXPECT_EQ(p.cost_price, 1.5);
    EXPECT_EQ(p.sale_price, 2.25);
    EXPECT_EQ(p.tax_rate, 5.0);
    EXPECT_EQ(p.discount_percent, 10.0);
    EXPECT_EQ(p.reorder_level, 3.0);
    // The editor sets no stock. A new product starts at 0 and writes no line to the inventory
    // ledger, which is checked below.
    EXPECT_EQ(p.stock_qty, 0.0);
    EXPECT_EQ(p.is_active, true);
    EXPECT_EQ(p.image_path, std::nullopt);
    EXPECT_EQ(stored_tiers(p.id),
              (std::vector<std::pair<double, double>>{{5, 2.1}, {5, 2.2}, {10, 2.0}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
    // Prices are shown with two decimals and the currency, while the discount and the stock drop
    // the decimals they do not need: 10.0 appears as "10". The null barcode gives an empty cell.
    EXPECT_EQ(table_row(w->products_table(), 0),
              (QStringList{u"T-1"_s, u""_s, u"Green Tea"_s, u"Snacks"_s, u"Rs. 1.50"_s,
                           u"Rs. 2.25"_s, u"10"_s, u"0"_s, u"Yes"_s}));
}

TEST_F(InventoryProductsTest, DuplicateSkuOrBarcodeIsRefusedAndNothingKept)
{
    Product first;
    first.barcode = u"111"_s;
    insert_product(u"A1"_s, u"First"_s, first);
    auto w = open();

    // The error is the database's own text, which the window puts after "Could not save product:
    // ".
    struct Case {
        Entry entry;
        QString error;
    };
    // The second case types " 111 " with blanks. It collides with the stored 111 only because the
    // barcode is trimmed before it is saved.
    for (const auto &c :
         {Case{{u"A1"_s, u"222"_s, u"Copy"_s, {{5, 1}}}, u"UNIQUE constraint failed: products.sku"_s},
          Case{{u"B2"_s, u" 111 "_s, u"Copy"_s, {{5, 1}}},
               u"UNIQUE constraint failed: products.barcode"_s}}) {
        script_editor(c.entry);
        button(products_tab(*w), u"Add Product"_s)->click();
        EXPECT_EQ(prompts.last().kind, u"critical"_s);
        EXPECT_EQ(prompts.last().title, u"Error"_s);
        EXPECT_EQ(prompts.last().text, u"Could not save product: "_s + c.error);
        EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
        // The product and its tiers are kept or dropped together, so a refused product must not
        // leave its tier in the table.
        EXPECT_EQ(count("SELECT COUNT(*) FROM volume_pricing_tiers"), 0);
        EXPECT_EQ(w->products_table()->model()->rowCount(), 1);
    }

    // Blank barcodes are stored as null, and any number of products may have none.
    for (const QString &sku : {u"C3"_s, u"D4"_s})
        script_editor({sku, u" "_s, u"No code"_s, {}});
    // Two scripts are waiting, and each click uses up one: the first adds C3 and the second D4.
    button(products_tab(*w), u"Add Product"_s)->click();
    button(products_tab(*w), u"Add Product"_s)->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE barcode IS NULL"), 2);
    // The calls are not cleared in this test, so these two are the errors of the two cases above.
    // Neither of the products without a barcode added another.
    EXPECT_EQ(prompts.of_kind(u"critical"_s).size(), 2u);
}

TEST_F(InventoryProductsTest, EditKeepsStockAndReplacesTheTiers)
{
    // Zeta is inserted before Alpha, so the list follows the order of insertion here and not the
    // alphabet. The product has no category, and saving the editor gives it the first one listed,
    // Zeta.
    const auto zeta = insert_row(Category{0, u"Zeta"_s});
    insert_row(Category{0, u"Alpha"_s});
    Product p;
    p.stock_qty = 7.0;
    p.sale_price = 3.0;
    p = insert_product(u"E1"_s, u"Old name"_s, p); // no category
    insert_row(VolumePricingTier{0, p.id, 5, 1.0});
    insert_row(VolumePricingTier{0, p.id, 10, 0.5});
    auto w = open();

    button(products_tab(*w), u"Edit Selected"_s)->click(); // no current row: nothing at all
    EXPECT_TRUE(prompts.calls.empty());

    select_row_of(w->products_table(), u"E1"_s);
    // The stored tiers are 5 at 1.0 and 10 at 0.5. The script removes the first row and adds 20 at
    // 0.4, so 10 at 0.5 and 20 at 0.4 must remain.
    prompts.dialogs.push_back([this](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Edit Product"_s);
        EXPECT_EQ(form_field<QLineEdit>(d, u"Name"_s)->text(), u"Old name"_s);
        set_text(d, u"Name"_s, u"New name"_s);
        auto *tiers = d.findChild<QTableView *>();
        tiers->setCurrentIndex(tiers->model()->index(0, 0));
        button(d, u"Remove Selected Tier"_s)->click();
        prompts.doubles = {20.0, 0.4};
        button(d, u"Add Tier"_s)->click();
        press_save(d);
    });
    button(products_tab(*w), u"Edit Selected"_s)->click();
    Product after = load_product(p.id);
    EXPECT_EQ(after.name, u"New name"_s);
    // Stock is not one of the editor's fields, so an edit must write back the 7 the product had
    // and not the 0 of a new one.
    EXPECT_EQ(after.stock_qty, 7.0);
    EXPECT_EQ(after.category_id, zeta.id); // the first category listed
    EXPECT_EQ(stored_tiers(p.id), (std::vector<std::pair<double, double>>{{10, 0.5}, {20, 0.4}}));
    EXPECT_EQ(column(w->products_table(), 2), QStringList{u"New name"_s});

    // Removing every tier in the editor deletes every stored tier.
    select_row_of(w->products_table(), u"E1"_s);
    prompts.dialogs.push_back([](QDialog &d) {
        auto *tiers = d.findChild<QTableView *>();
        // The rows move up after each removal, so row 0 is selected again every time until none is
        // left.
        while (tiers->model()->rowCount() > 0) {
            tiers->setCurrentIndex(tiers->model()->index(0, 0));
            button(d, u"Remove Selected Tier"_s)->click();
        }
        press_save(d);
    });
    button(products_tab(*w), u"Edit Selected"_s)->click();
    EXPECT_TRUE(stored_tiers(p.id).empty());
    EXPECT_EQ(load_product(p.id).stock_qty, 7.0);
    // Editing a product is not a stock movement, so neither edit may write to the ledger.
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
    EXPECT_TRUE(prompts.of_kind(u"critical"_s).empty());
}

TEST_F(InventoryProductsTest, RefusedOrCancelledEditKeepsNothingOfIt)
{
    Product a;
    a.barcode = u"111"_s;
    insert_product(u"A1"_s, u"First"_s, a);
    Product b;
    b.sale_price = 2.0;
    b = insert_product(u"B2"_s, u"Second"_s, b);
    insert_row(VolumePricingTier{0, b.id, 5, 1.0});
    auto w = open();

    // One way of ending the editor without a saved change, with the message expected after it. A
    // null outcome stands for Cancel, which shows no message.
    struct Case {
        std::function<void(QDialog &)> edit;
        std::optional<PromptCall> outcome; // what follows the editor, if anything
    };
    // Builds an editor script. The inner lambda copies the SKU and the save flag, because it is
    // returned and runs after this call has ended. It also renames the product and adds a tier of
    // 9 at 9, so anything kept from the edit would show in the checks below.
    auto change = [this](QString sku, bool save) {
        return [this, sku, save](QDialog &d) {
            set_text(d, u"SKU"_s, sku);
            set_text(d, u"Name"_s, u"Renamed"_s);
            prompts.doubles = {9.0, 9.0};
            button(d, u"Add Tier"_s)->click();
            save ? press_save(d) : press_cancel(d);
        };
    };
    // The cases are a SKU that belongs to another product, a SKU of blanks only, and a valid SKU
    // dropped by Cancel.
    for (const auto &c :
         {Case{change(u"A1"_s, true),
               PromptCall{u"critical"_s, u"Error"_s,
                          u"Could not update product: UNIQUE constraint failed: products.sku"_s}},
          Case{change(u" "_s, true),
               PromptCall{u"warning"_s, u"Missing Data"_s, u"SKU and Name are required."_s}},
          Case{change(u"B9"_s, false), std::nullopt}}) {
        // Clearing the record makes the count below cover this case alone: one editor and two tier
        // prompts make 3, and a message makes 4.
        prompts.calls.clear();
        select_row_of(w->products_table(), u"B2"_s);
        prompts.dialogs.push_back(c.edit);
        button(products_tab(*w), u"Edit Selected"_s)->click();
        // The editor and its two tier prompts come first.
        ASSERT_EQ(prompts.calls.size(), c.outcome ? 4u : 3u);
        EXPECT_EQ(prompts.calls[0].kind, u"exec"_s);
        if (c.outcome) {
            EXPECT_EQ(prompts.last().kind, c.outcome->kind);
            EXPECT_EQ(prompts.last().title, c.outcome->title);
            EXPECT_EQ(prompts.last().text, c.outcome->text);
        }
        const Product after = load_product(b.id);
        EXPECT_EQ(after.sku, u"B2"_s);
        EXPECT_EQ(after.name, u"Second"_s);
        // The tier added in the editor must be gone in all three cases, the failed save included.
        EXPECT_EQ(stored_tiers(b.id), (std::vector<std::pair<double, double>>{{5, 1.0}}));
    }
}

TEST_F(InventoryProductsTest, UploadThenCancelKeepsBothCopiesAndTheProduct)
{
    // Writes a small picture into the test's own folder and returns its path. The format is given
    // as PNG, so the extension in the name does not decide the content: second.JPG holds PNG data
    // as well.
    auto picture = [this](const QString &name) {
        const QString path = QDir(dir()).filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    };
    Product p;
    p.image_path = picture(u"original.png"_s);
    p = insert_product(u"P1"_s, u"Pictured"_s, p);
    const QString first = picture(u"first.png"_s), second = picture(u"second.JPG"_s);
    auto w = open();

    select_row_of(w->products_table(), u"P1"_s);
    // The two uploads take these files in this order. The editor asks for a file on each click, so
    // there must be one path for each.
    prompts.open_files = {first, second};
    prompts.dialogs.push_back([](QDialog &d) {
        button(d, u"Upload Image…"_s)->click();
        button(d, u"Upload Image…"_s)->click();
        press_cancel(d);
    });
    button(products_tab(*w), u"Edit Selected"_s)->click();
    // Cancel leaves the stored path as it was, and the uploads must not have removed the picture
    // it points to.
    EXPECT_EQ(load_product(p.id).image_path, p.image_path);
    EXPECT_TRUE(QFileInfo::exists(*p.image_path));
    const QDir folder(app_path(u"product_images"_s));
    // There is one copy for each upload. The copying happens at the click on Upload Image and not
    // at Save, so Cancel does not take the files away again.
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 2);
    // One copy keeps the extension of second.JPG. QDir compares names without regard to case by
    // default, so this check does not depend on upper or lower case.
    EXPECT_EQ(folder.entryList({u"*.JPG"_s}, QDir::Files).size(), 1);

    // The same in add mode: no product, the copy stays.
    prompts.open_files = {first};
    prompts.dialogs.push_back([](QDialog &d) {
        set_text(d, u"SKU"_s, u"P2"_s);
        set_text(d, u"Name"_s, u"Never saved"_s);
        button(d, u"Upload Image…"_s)->click();
        press_cancel(d);
    });
    button(products_tab(*w), u"Add Product"_s)->click();
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
    // The two copies from the edit are still there, and the cancelled add brings the third.
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 3);
}

TEST_F(InventoryProductsTest, DeactivateSwitchesTheProductOffAtOnce)
{
    Product p;
    p.sale_price = 4.0;
    p.stock_qty = 2.0;
    p.barcode = u"42"_s;
    p = insert_product(u"D1"_s, u"Doomed"_s, p);
    auto w = open();

    button(products_tab(*w), u"Deactivate Selected"_s)->click(); // no current row
    EXPECT_EQ(load_product(p.id).is_active, true);

    select_row_of(w->products_table(), u"D1"_s);
    button(products_tab(*w), u"Deactivate Selected"_s)->click();
    Product after = load_product(p.id);
    EXPECT_EQ(after.is_active, false);
    // The flag is set back to its old value before the comparison, so every column must match.
    // That shows the button changed nothing but is_active, with stock, price and barcode left
    // alone.
    after.is_active = p.is_active;
    for_each_column<Product>(
        [&](const auto &c) { EXPECT_EQ(after.*(c.member), p.*(c.member)) << c.name; });
    // The product stays in the list after it is switched off; only its last column, Active,
    // changes to "No".
    EXPECT_EQ(table_row(w->products_table(), 0).last(), u"No"_s);
    EXPECT_TRUE(prompts.calls.empty()); // no question, no message

    // A write the database refuses is reported and leaves the product as it was.
    const Product other = insert_product(u"D2"_s, u"Kept"_s);
    {
        auto s = get_session();
        // The trigger stops every later update of the table and gives its own text as the error,
        // while reading still works. It is created after the insert of D2 and only once the first
        // deactivation is done, since that one needs to succeed.
        s.exec("CREATE TRIGGER keep_products BEFORE UPDATE ON products "
               "BEGIN SELECT RAISE(ABORT, 'products are locked'); END");
        s.commit();
    }
    // D2 was inserted while the window was open, so the list has to be loaded again before its row
    // can be selected.
    w->load_products();
    select_row_of(w->products_table(), u"D2"_s);
    button(products_tab(*w), u"Deactivate Selected"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not deactivate product: products are locked"_s);
    EXPECT_EQ(load_product(other.id).is_active, true);
}

TEST_F(InventoryProductsTest, ProductsTableListsEveryProductByName)
{
    const auto fruit = insert_row(Category{0, u"Fruit"_s});
    Product zinc;
    zinc.barcode = u"890"_s;
    zinc.category_id = fruit.id;
    zinc.cost_price = 1234.5;
    zinc.sale_price = 2345.5;
    zinc.discount_percent = 2.5;
    // Numbers without a currency are shown with up to six significant digits. 1000000 needs seven
    // and turns into "1e+06".
    zinc.stock_qty = 1000000.0;
    insert_product(u"z"_s, u"Zinc"_s, zinc);
    insert_product(u"a"_s, u"apple"_s);
    Product mango;
    // An inactive product and a negative stock are both listed like any other; nothing is hidden
    // or raised to 0.
    mango.is_active = false;
    mango.stock_qty = -2.5;
    insert_product(u"m"_s, u"Mango"_s, mango);
    // Texts beyond ASCII and numbers at the edges of their formats.
    const auto kitchen = insert_row(Category{0, u"K\u00fcche"_s});
    Product can;
    can.barcode = u"\u00df"_s;
    can.category_id = kitchen.id;
    can.cost_price = -1234567.891;
    // Prices are rounded to two decimals, so 0.005 shows as 0.01 and -1234567.891 as
    // -1,234,567.89, with the sign after the currency.
    can.sale_price = 0.005;
    // 0.00001 is small enough to switch to the short form "1e-05", while 0.0001, the stock below,
    // is still written out.
    can.discount_percent = 1e-5;
    can.stock_qty = 0.0001;
    insert_product(u"\u00f6-7"_s, u"\u00d6lkanne Gr\u00f6\u00dfe 2 \u20ac"_s, can);
    auto w = open({u"inventory.view"_s});

    auto *table = w->products_table();
    QStringList headers;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        headers << table->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{u"SKU"_s, u"Barcode"_s, u"Name"_s, u"Category"_s, u"Cost"_s,
                                    u"Price"_s, u"Disc %"_s, u"Stock"_s, u"Active"_s}));
    // The order goes by character code and not by the alphabet: capitals come before small
    // letters, so Zinc stands before apple, and the name that starts with an umlaut comes last.
    EXPECT_EQ(column(table, 2), (QStringList{u"Mango"_s, u"Zinc"_s, u"apple"_s,
                                             u"\u00d6lkanne Gr\u00f6\u00dfe 2 \u20ac"_s}));
    EXPECT_EQ(table_row(table, 0),
              (QStringList{u"m"_s, u""_s, u"Mango"_s, u""_s, u"Rs. 0.00"_s, u"Rs. 0.00"_s,
                           u"0"_s, u"-2.5"_s, u"No"_s}));
    EXPECT_EQ(table_row(table, 1),
              (QStringList{u"z"_s, u"890"_s, u"Zinc"_s, u"Fruit"_s, u"Rs. 1,234.50"_s,
                           u"Rs. 2,345.50"_s, u"2.5"_s, u"1e+06"_s, u"Yes"_s}));
    EXPECT_EQ(table_row(table, 3),
              (QStringList{u"\u00f6-7"_s, u"\u00df"_s, u"\u00d6lkanne Gr\u00f6\u00dfe 2 \u20ac"_s,
                           u"K\u00fcche"_s, u"Rs. -1,234,567.89"_s, u"Rs. 0.01"_s, u"1e-05"_s,
                           u"0.0001"_s, u"Yes"_s}));
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(2), QHeaderView::Stretch);
    EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
}

// The list is read as stored and sorted in memory: its order must stay the database's own
// "ORDER BY name, id", with names added out of order, repeated, and alike for many bytes.
TEST_F(InventoryProductsTest, ProductsTableKeepsTheDatabasesNameOrder)
{
    // "Widget Large Blue 2" appears three times, so only the id can order those rows. The same
    // name with a blank at its end must count as a different, later name, and "10" comes before
    // "2" because the texts are compared character by character.
    const QStringList names = {u"Widget Large Blue 2"_s, u"widget"_s, u"Widget Large Blue 10"_s,
                               u"Widget Large Blue 2"_s, u"\u00c4pfel"_s, u"Apfel"_s,
                               u"Widget Large Blue"_s, u"Widget Large Blue 2 "_s, u"Widget"_s,
                               u"Zubeh\u00f6r"_s, u"Widget Large Blue 2"_s};
    // Categories are named from memory: a gone category leaves its products with none, as a
    // left join would.
    const auto kept = insert_row(Category{0, u"Tools & <Hardware>"_s});
    const auto gone = insert_row(Category{0, u"Gone"_s});
    // The products take turns: 0, 3, 6 and 9 get the kept category, 1, 4, 7 and 10 the one deleted
    // below, and the rest none.
    for (qsizetype i = 0; i < names.size(); ++i) {
        Product p;
        if (i % 3 == 0)
            p.category_id = kept.id;
        else if (i % 3 == 1)
            p.category_id = gone.id;
        // The SKU carries the index, "S-10" for the product at 10, so a sorted row can be traced
        // back to the category it was given.
        insert_product(u"S-%1"_s.arg(i), names[i], p);
    }
    {
        auto s = get_session();
        s.exec("DELETE FROM categories WHERE id = " + std::to_string(gone.id));
        s.commit();
    }
    ASSERT_EQ(count("SELECT COUNT(*) FROM categories"), 1);
    auto w = open({u"inventory.view"_s});

    std::vector<int64_t> expected;
    {
        auto s = get_session();
        // The database supplies the expected order itself, so the test does not repeat its rules
        // for comparing names.
        auto st = s.prepare("SELECT id FROM products ORDER BY name, id");
        while (st.executeStep())
            expected.push_back(st.getColumn(0).getInt64());
    }
    // The rows are compared by record id, because the repeated names would look the same in either
    // order.
    auto *model = qobject_cast<RecordTableModel *>(w->products_table()->model());
    ASSERT_NE(model, nullptr);
    std::vector<int64_t> shown;
    for (int r = 0; r < model->rowCount(); ++r)
        shown.push_back(model->record_id(r));
    EXPECT_EQ(shown, expected);
    for (int r = 0; r < model->rowCount(); ++r) {
        // Dropping the first two characters of the SKU leaves the index: "S-10" gives 10, and 10 %
        // 3 = 1 means that its category is gone and the cell must be empty.
        const int i = model->text(r, 0).mid(2).toInt();
        EXPECT_EQ(model->text(r, 3), i % 3 == 0 ? u"Tools & <Hardware>"_s : QString()) << i;
    }
    // Beside the main window's 230 px sidebar at its default 1280 px, names of 24 characters
    // show whole: the short number columns keep to their captions.
    w->resize(1280 - 230, 700);
    // The column widths are final only after the window has been shown and its layout events have
    // run, so this comes before the measuring.
    w->show();
    QApplication::processEvents();
    // The text is 24 characters long and measured in the table's own font, so the check follows
    // whatever font the platform uses.
    const int name_width = w->products_table()->fontMetrics().horizontalAdvance(
        u"Widget Large Blue 10 <x>"_s);
    EXPECT_GE(w->products_table()->columnWidth(2), name_width + 16);
    EXPECT_EQ(column(w->products_table(), 2).first(4),
              (QStringList{u"Apfel"_s, u"Widget"_s, u"Widget Large Blue"_s,
                           u"Widget Large Blue 10"_s}));
}

TEST_F(InventoryProductsTest, ButtonsFollowThePermissions)
{
    const QStringList manage_products = {u"Add Product"_s, u"Edit Selected"_s,
                                         u"Deactivate Selected"_s, u"Bulk Import…"_s};
    const QStringList manage_categories = {u"Add Category"_s, u"Rename Selected"_s};
    const QStringList manage_units = {u"Add Unit/Type"_s, u"Edit Selected"_s,
                                      u"Delete Selected"_s};
    // The rights of one user and the captions expected on the first three tabs, in the order in
    // which the buttons appear. The Low Stock tab is left out because its Refresh button does not
    // depend on these rights.
    struct Case {
        QStringList codes;
        QStringList products, categories, units;
    };
    const QString view = u"inventory.view"_s, manage = u"inventory.manage"_s,
                  adjust = u"inventory.adjust"_s;
    // Gives each user a name of its own and tells in a failure message which case it was.
    int n = 0;
    // Managing and adjusting are separate rights: adjust alone brings only Adjust Stock, and
    // manage alone does not bring it. With both, Adjust Stock comes last.
    for (const auto &c : {Case{{view}, {}, {}, {}},
                          Case{{view, manage}, manage_products, manage_categories, manage_units},
                          Case{{view, adjust}, {u"Adjust Stock"_s}, {}, {}},
                          Case{{view, manage, adjust},
                               manage_products + QStringList{u"Adjust Stock"_s},
                               manage_categories, manage_units}}) {
        InventoryWindow w(make_user(u"User %1"_s.arg(++n), u"manager"_s, c.codes));
        ASSERT_EQ(w.tabs()->count(), 4);
        QStringList titles;
        for (int i = 0; i < 4; ++i)
            titles << w.tabs()->tabText(i);
        // tabText returns the text as it was set. Qt shows a doubled "&" as a single one, whereas
        // a lone "&" would mark a shortcut key.
        EXPECT_EQ(titles, (QStringList{u"Products"_s, u"Categories"_s, u"Units && Types"_s,
                                       u"Low Stock"_s}));
        EXPECT_EQ(button_captions(*w.tabs()->widget(0)), c.products) << n;
        EXPECT_EQ(button_captions(*w.tabs()->widget(1)), c.categories) << n;
        EXPECT_EQ(button_captions(*w.tabs()->widget(2)), c.units) << n;
        EXPECT_EQ(button_captions(*w.tabs()->widget(3)), QStringList{u"Refresh"_s}) << n;
        // The title and the units hint are there for everyone.
        QStringList labels;
        for (auto *label : w.findChildren<QLabel *>())
            labels << label->text();
        EXPECT_TRUE(labels.contains(u"Inventory"_s));
        EXPECT_TRUE(labels.contains(u"Units describe how a product is measured or sold, e.g. "
                                    u"Piece (pc), Kilogram (kg), Box (bx), Dozen (dz)."_s));
    }
    EXPECT_TRUE(prompts.calls.empty());
}

TEST_F(InventoryProductsTest, SidebarEntryOpensTheScreenForInventoryViewers)
{
    const auto &entries = screen_entries();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [](const ScreenEntry &e) { return e.label == u"Inventory"_s; });
    // The iterator is used right below, so the test has to stop here if the entry is missing.
    ASSERT_NE(it, entries.end());
    EXPECT_EQ(it->permission, u"inventory.view"_s);
    // The right to view is enough to open the screen, even for a cashier. The pointer takes over
    // the new widget and deletes it at the end of the test.
    std::unique_ptr<QWidget> screen(
        it->factory(make_user(u"Viewer"_s, u"cashier"_s, {u"inventory.view"_s}), {}));
    EXPECT_NE(qobject_cast<InventoryWindow *>(screen.get()), nullptr);
}
