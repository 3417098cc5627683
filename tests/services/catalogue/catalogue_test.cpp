/*
 * Runs the catalogue service against a test database and checks what its lists, edits and kept
 * product list return. Rows come in two ways: through the service's own calls, or through raw SQL
 * that leaves columns unset or changes them behind the service's back. Results are then read
 * through the service or by a direct query. Expected ids such as 1 and 2 rest on the insertion
 * order within a test, so rows must not be added ahead of or between the existing inserts.
 */
#include "support/app_fixture.h"

#include "core/database/mapper.h"
#include "services/catalogue/catalogue.h"

#include <SQLiteCpp/Exception.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Gives -1 when the query yields no value, so a missing result cannot pass for an expected count
// of zero.
int64_t count(const std::string &sql)
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, sql).value_or(-1);
}

// The commit comes before the session goes out of scope, because the checks that follow read
// through sessions of their own.
void exec(const std::string &sql)
{
    auto s = get_session();
    s.exec(sql);
    s.commit();
}

// Holds no stock quantity, so a test that needs stock sets it by SQL. The name follows the SKU: an
// edit from "A" to "A2" also changes "Item A" to "Item A2".
QVariantMap product_data(const QString &sku, const QVariant &barcode)
{
    return {{u"sku"_s, sku},
            {u"barcode"_s, barcode},
            {u"name"_s, u"Item "_s + sku},
            {u"category_id"_s, QVariant()},
            {u"preferred_supplier_id"_s, QVariant()},
            {u"unit_id"_s, QVariant()},
            {u"cost_price"_s, 1.0},
            {u"sale_price"_s, 2.0},
            {u"tax_rate"_s, 0.0},
            {u"discount_percent"_s, 0.0},
            {u"reorder_level"_s, 1.0},
            {u"is_active"_s, true},
            {u"image_path"_s, QVariant()}};
}

} // namespace

class CatalogueTest : public DbTest {};

TEST_F(CatalogueTest, ListsUseTheDatabasesTextOrderAndReadNullsAsZero)
{
    // Insertion order decides the ids used below: 'fresh' is 1 and 'Dry' is 2, so bread belongs to
    // fresh and Zest to Dry.
    exec("INSERT INTO categories (name) VALUES ('fresh'), ('Dry')");
    exec("INSERT INTO units (name, code) VALUES ('kilo', 'kg'), ('Box', NULL)");
    // Written without application defaults, as another program might have left them.
    exec("INSERT INTO products (sku, name, sale_price, category_id) VALUES "
         "('s1', 'bread', 1.5, 1), ('s2', 'Apple', 2, NULL), ('s3', 'Zest', 3, 2)");

    QStringList names, categories;
    for (const auto &p : catalogue::list_products()) {
        names << p.name;
        categories << p.category_name.value_or(u"-"_s);
        // The insert above names neither cost, stock nor the active flag; the list must still give
        // plain values for them.
        EXPECT_EQ(p.cost_price, 0.0);
        EXPECT_EQ(p.stock_qty, 0.0);
        EXPECT_FALSE(p.is_active);
    }
    // Capitals sort before lower case, so Zest comes before bread. An order blind to case would
    // give Apple, bread, Zest.
    EXPECT_EQ(names, (QStringList{u"Apple"_s, u"Zest"_s, u"bread"_s}));
    EXPECT_EQ(categories, (QStringList{u"-"_s, u"Dry"_s, u"fresh"_s}));

    QStringList category_names, unit_names;
    for (const Category &c : catalogue::list_categories())
        category_names << c.name;
    for (const Unit &u : catalogue::list_units())
        unit_names << u.name;
    EXPECT_EQ(category_names, (QStringList{u"Dry"_s, u"fresh"_s}));
    EXPECT_EQ(unit_names, (QStringList{u"Box"_s, u"kilo"_s}));

    // Without a stock or a reorder level there is nothing to compare: not low.
    exec("UPDATE products SET is_active = 1");
    // Stock equal to the reorder level counts as low: 0 against 0 puts s3 on the list, while s1
    // and s2 have neither value set.
    exec("UPDATE products SET stock_qty = 0, reorder_level = 0 WHERE sku = 's3'");
    const auto low = catalogue::list_low_stock();
    // Stops the test here on a wrong size, since front() on an empty vector is undefined.
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low.front().sku, u"s3"_s);
}

TEST_F(CatalogueTest, ProductAndItsTiersAreWrittenTogetherOrNotAtAll)
{
    // Two tiers share the minimum 5, with the dearer entered first, so that sorting by price
    // instead of entry order would show.
    const int64_t id = catalogue::create_product(product_data(u"A"_s, u"111"_s),
                                                 {{5, 1.9}, {5, 1.8}, {10, 1.5}});
    {
        auto s = get_session();
        const auto p = catalogue::find_product(s, id);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->stock_qty, 0.0);
        EXPECT_EQ(p->barcode, u"111"_s);
        const auto tiers = catalogue::product_tiers(s, id);
        ASSERT_EQ(tiers.size(), 3u);
        EXPECT_EQ(tiers[0].unit_price, 1.9); // equal minimums in their order of entry
        EXPECT_EQ(tiers[1].unit_price, 1.8);
        EXPECT_EQ(tiers[2].min_qty, 10.0);
    }
    // A try block is used because the message is compared as well as the type. FAIL() returns from
    // the test, so the counts below are checked only after a refusal.
    try {
        catalogue::create_product(product_data(u"B"_s, u"111"_s), {{2, 1.0}});
        FAIL() << "a second product with the same barcode was saved";
    } catch (const DbError &e) {
        EXPECT_STREQ(e.what(), "UNIQUE constraint failed: products.barcode");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM products"), 1);
    // The three tiers of product A. A tier left over from the refused product B would make it
    // four.
    EXPECT_EQ(count("SELECT COUNT(*) FROM volume_pricing_tiers"), 3);
    // Creating a product books no stock movement, so the ledger stays empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_ledger"), 0);
}

TEST_F(CatalogueTest, SavingAnEditNeverWritesStock)
{
    const int64_t id = catalogue::create_product(product_data(u"A"_s, QVariant()), {{5, 1.0}});
    // Set before the product is loaded, so 7 is what must survive the save.
    exec("UPDATE products SET stock_qty = 7");
    {
        auto s = get_session();
        auto p = *catalogue::find_product(s, id);
        p.stock_qty = 99.0; // whatever the loaded row says, stock is not the editor's to write
        QVariantMap data = product_data(u"A2"_s, QVariant());
        data[u"is_active"_s] = false;
        // The empty tier list replaces the stored one: the tier from 5 pieces is gone afterwards,
        // not kept.
        catalogue::save_product(s, p, data, {});
    }
    // The test itself does not commit after save_product, yet the edit must be visible to this new
    // session.
    auto s = get_session();
    const auto p = catalogue::find_product(s, id);
    EXPECT_EQ(p->stock_qty, 7.0);
    EXPECT_EQ(p->sku, u"A2"_s);
    EXPECT_EQ(p->is_active, false);
    EXPECT_TRUE(catalogue::product_tiers(s, id).empty());
}

TEST_F(CatalogueTest, UnitNamesAreTrimmedAndBlankCodesStoredAsNull)
{
    struct Case {
        QString name;
        OptText code;
        QString stored_name;
        OptText stored_code;
    };
    // A blank code and an absent code both end as null, while a code with text loses only its
    // outer spaces.
    for (const auto &c : {Case{u" Kilogram "_s, u" kg "_s, u"Kilogram"_s, u"kg"_s},
                          Case{u"Box"_s, u"   "_s, u"Box"_s, std::nullopt},
                          Case{u"Piece"_s, std::nullopt, u"Piece"_s, std::nullopt}}) {
        const auto unit = catalogue::find_unit(catalogue::add_unit(c.name, c.code));
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->name, c.stored_name);
        EXPECT_EQ(unit->code, c.stored_code);
    }
    // The units got ids 1 to 3 in the order of the cases: two products use Kilogram, one uses Box
    // and none uses Piece.
    exec("INSERT INTO products (sku, name, sale_price, unit_id, is_active) VALUES "
         "('a', 'a', 1, 1, 0), ('b', 'b', 1, 1, 1), ('c', 'c', 1, 2, 1)");
    EXPECT_EQ(catalogue::count_products_using_unit(1), 2); // inactive products count too
    EXPECT_EQ(catalogue::count_products_using_unit(2), 1);
    EXPECT_EQ(catalogue::count_products_using_unit(3), 0);
}

// The product lists that keep a copy of the catalogue (in id order) show what a fresh read shows
// after every kind of change: the program's own writes (read alone), another program's or
// till's, a product removed, a category renamed, and more changes than are worth merging.
TEST_F(CatalogueTest, TheKeptProductListFollowsEveryChange)
{
    // Flattens a product into one string, so a difference in any of these fields fails the
    // comparison and shows in its message. Null barcodes and missing categories get marks of their
    // own, which keeps a null apart from an empty text. The text is copied, so a row stays valid
    // after the callback that delivered the product has returned.
    const auto row = [](const catalogue::ProductListBytes &p) {
        return std::to_string(p.id) + "|" + std::string(p.sku) + "|" +
               std::string(p.barcode.value_or("<null>")) + "|" + std::string(p.name) + "|" +
               std::string(p.category_name.value_or("<none>")) + "|" +
               std::to_string(p.cost_price) + "|" + std::to_string(p.sale_price) + "|" +
               std::to_string(p.discount_percent) + "|" + std::to_string(p.stock_qty) + "|" +
               (p.is_active ? "active" : "inactive");
    };
    // Keeps the order in which the products arrive, so comparing with fresh() checks the order as
    // well as the contents.
    const auto kept = [&] {
        std::vector<std::string> rows;
        catalogue::for_each_product_bytes([&](const auto &p) { rows.push_back(row(p)); },
                                          catalogue::ProductOrder::AsStored);
        return rows;
    };
    // Read anew by name, put in id order.
    const auto fresh = [&] {
        // The id is kept as a number beside the text because sorting the strings would put "10"
        // before "9". Ids are unique, so the text never decides the order.
        std::vector<std::pair<int64_t, std::string>> rows;
        catalogue::for_each_product_bytes([&](const auto &p) { rows.emplace_back(p.id, row(p)); },
                                          catalogue::ProductOrder::ByName);
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> out;
        for (auto &r : rows)
            out.push_back(std::move(r.second));
        return out;
    };
    // The steps run in this order on the same database and build on each other: B must exist
    // before it is renamed and removed, and the category before it is renamed.
    std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"created here", [] { catalogue::create_product(product_data(u"A"_s, u"111"_s), {}); }},
        {"another created here",
         [] { catalogue::create_product(product_data(u"B"_s, QVariant()), {}); }},
        {"stock changed here", [] { exec("UPDATE products SET stock_qty = 5 WHERE sku = 'A'"); }},
        {"renamed elsewhere",
         [] { exec_elsewhere("UPDATE products SET name = 'From elsewhere' WHERE sku = 'B'"); }},
        {"given a category",
         [] {
             // This is the only category, so the subquery below yields exactly one id.
             exec("INSERT INTO categories (name) VALUES ('Dry')");
             exec("UPDATE products SET category_id = (SELECT id FROM categories) WHERE sku = 'A'");
         }},
        {"category renamed", [] { exec("UPDATE categories SET name = 'Wet'"); }},
        {"deactivated and repriced",
         [] { exec("UPDATE products SET is_active = 0, sale_price = 9.5 WHERE sku = 'A'"); }},
        {"removed", [] { exec("DELETE FROM products WHERE sku = 'B'"); }},
        {"many added",
         [] {
             // Counts i from 1 up to 2100 and inserts one product for each, all in a single
             // statement.
             exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2100) "
                  "INSERT INTO products (sku, name, sale_price) "
                  "SELECT 'bulk' || i, 'Bulk ' || i, i FROM n");
         }},
        {"one more changed", [] { exec("UPDATE products SET barcode = '42' WHERE sku = 'bulk7'"); }},
    };
    // The low-stock tab's rows, and the same asked of the database.
    const auto low = [] {
        std::vector<int64_t> ids;
        for (const auto &r : catalogue::list_low_stock())
            ids.push_back(r.id);
        return ids;
    };
    // Asks the products table directly instead of using the service. In SQL a comparison with null
    // is not true, so products without a stock or a reorder level drop out here without a
    // condition of their own.
    const auto low_fresh = [] {
        std::vector<int64_t> ids;
        auto s = get_read_session();
        auto st = s.prepare("SELECT id FROM products WHERE is_active = 1 AND "
                            "stock_qty <= reorder_level ORDER BY name, id");
        while (st.executeStep())
            ids.push_back(st.getColumn(0).getInt64());
        return ids;
    };
    steps.push_back({"stock and reorder levels, some unknown", [] {
                         // Makes three products low with 3 against 5; the next statement takes
                         // bulk10 out again by clearing its level. bulk11 has a level but no
                         // stock, so it is not low either.
                         exec("UPDATE products SET is_active = 1, stock_qty = 3, "
                              "reorder_level = 5 WHERE sku IN ('A', 'bulk9', 'bulk10')");
                         exec("UPDATE products SET reorder_level = NULL WHERE sku = 'bulk10'");
                         exec("UPDATE products SET is_active = 1, stock_qty = NULL, "
                              "reorder_level = 5 WHERE sku = 'bulk11'");
                     }});
    // Reading once while the table is empty means that the first product created is already a
    // change the list has to follow.
    EXPECT_TRUE(kept().empty());
    for (const auto &[what, change] : steps) {
        // Names the step in a failure message, as the same two checks run after each of them.
        SCOPED_TRACE(what);
        change();
        EXPECT_EQ(kept(), fresh());
        EXPECT_EQ(low(), low_fresh());
    }
    // Product A and the 2100 bulk products; B was removed. The fixed sizes also rule out two lists
    // that agree only because both are empty.
    EXPECT_EQ(kept().size(), 2101u);
    EXPECT_EQ(low().size(), 2u); // A and bulk9
}
