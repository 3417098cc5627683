/*
 * Tests how the register finds things: products by code or id, the product grid with its search,
 * the count of sales that numbers the next invoice, and the list of held sales. Products and
 * categories are added through shared helpers, and exec_elsewhere makes changes that do not go
 * through the test's own session. The database query grid_rows is first checked against
 * written-out lists. It then serves as the reference for the in-memory ProductSearchIndex, both
 * freshly loaded and as the catalogue the register keeps while products change.
 */
#include "services/register/held_sales.h"
#include "services/register/register_lookup.h"
#include "support/sale_test_data.h"

#include "support/app_fixture.h"

#include "core/database/connection.h"


#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace
{

class SaleLookup : public DbTest
{
};

// Turns grid rows into names so that expected lists can be read. The result follows the order of
// the rows, whatever order the details come back in, and an id without details becomes "?" so that
// the positions still line up.
std::vector<QString> names_of(const std::vector<GridRow> &rows)
{
    std::vector<int64_t> ids;
    for (const GridRow &r : rows)
        ids.push_back(r.id);
    std::vector<QString> out;
    // Fetched for all ids in one call, then matched by id below.
    auto details = grid_product_details(ids);
    for (int64_t id : ids) {
        auto it = std::find_if(details.begin(), details.end(),
                               [&](const GridProduct &p) { return p.id == id; });
        out.push_back(it == details.end() ? u"?"_s : it->name);
    }
    return out;
}

} // namespace

TEST_F(SaleLookup, CodeLookupIsExactAndCaseSensitiveOverBarcodeAndSku)
{
    // The codes have to match whole and in the same letter case, so "tea-1" and "89000" find
    // nothing, and "%" is no wildcard here. An inactive product is still found by its code, unlike
    // in the grid.
    add_product({.name = u"Tea"_s, .barcode = u"890001"_s, .sku = u"TEA-1"_s});
    add_product(
        {.name = u"Old Soap"_s, .barcode = u"890002"_s, .active = false, .sku = u"SOAP-9"_s});
    const struct {
        QString code;
        QString found; // empty: no product
    } cases[] = {
        {u"890001"_s, u"Tea"_s},
        {u"TEA-1"_s, u"Tea"_s},
        {u"tea-1"_s, {}},
        {u"89000"_s, {}},
        {u"890002"_s, u"Old Soap"_s},
        {u"SOAP-9"_s, u"Old Soap"_s},
        {u"%"_s, {}},
        {u"' OR 1=1 --"_s, {}},
    };
    for (const auto &c : cases) {
        const auto p = find_product_by_code(c.code);
        // No product and an empty name look the same in this comparison, which is enough because
        // every product here has a name.
        EXPECT_EQ(p ? p->product.name : QString(), c.found) << c.code.toStdString();
    }
}

// A code that is one product's barcode and another's SKU finds the product with that barcode,
// whichever of the two was created first.
TEST_F(SaleLookup, CodeLookupPrefersTheBarcodeOverAnotherProductsSku)
{
    // The two codes are set up in opposite orders: for 7001 the product with the SKU comes first,
    // for 7002 the one with the barcode. A lookup that simply took the oldest or the newest match
    // would fail one of them.
    add_product({.name = u"Older Sku"_s, .sku = u"7001"_s});
    add_product({.name = u"Newer Barcode"_s, .barcode = u"7001"_s, .sku = u"NB"_s});
    add_product({.name = u"Older Barcode"_s, .barcode = u"7002"_s, .sku = u"OB"_s});
    add_product({.name = u"Newer Sku"_s, .sku = u"7002"_s});
    const struct {
        QString code;
        QString found;
    } cases[] = {
        {u"7001"_s, u"Newer Barcode"_s},
        {u"7002"_s, u"Older Barcode"_s},
        {u"NB"_s, u"Newer Barcode"_s},
    };
    for (const auto &c : cases) {
        const auto p = find_product_by_code(c.code);
        EXPECT_EQ(p ? p->product.name : QString(), c.found) << c.code.toStdString();
    }
}

TEST_F(SaleLookup, ProductReadsCarryTiersInCreationOrder)
{
    // Two tiers share the minimum quantity 10 and the one for 5 stands between them, so sorting by
    // quantity or merging equal quantities would change what is read back.
    const int64_t id = add_product({.name = u"Rice"_s, .tiers = {{10, 9}, {5, 9.5}, {10, 8.5}}});
    const auto p = find_product_with_tiers(id);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->tiers.size(), 3u);
    EXPECT_EQ(p->tiers[0].unit_price, 9);
    EXPECT_EQ(p->tiers[2].unit_price, 8.5);
    // An id that no product has gives an empty result rather than a product without tiers.
    EXPECT_FALSE(find_product_with_tiers(id + 100));
}

TEST_F(SaleLookup, GridRowsFilterAndOrderByName)
{
    const int64_t drinks = add_category(u"Drinks"_s);
    add_product({.name = u"apple juice"_s, .category_id = drinks});
    add_product({.name = u"Zebra Cola"_s, .category_id = drinks});
    add_product({.name = u"Apple Pie"_s});
    add_product({.name = u"Banana 50% off"_s});
    // Matches both the category and the search for "APPLE", so it would turn up in several lists
    // if inactive products were not filtered out.
    add_product({.name = u"Apple Cider"_s, .active = false, .category_id = drinks});
    add_product({.name = u"Mix c:\\Temp"_s});
    // The search text may match anywhere in the name, with "%" standing for any run of characters
    // and "_" for exactly one. So "a_a" finds the "ana" in "Banana", and ":\_E" finds ":\Te". The
    // search "\m" finds nothing, because the character right after the backslash is a "T". A
    // category and a search text must both match: "pie" finds nothing in Drinks, as Apple Pie has
    // no category.
    const struct {
        std::optional<int64_t> category;
        QString search;
        std::vector<QString> names;
    } cases[] = {
        // Byte order: capitals first; inactive products never appear.
        {std::nullopt,
         {},
         {u"Apple Pie"_s, u"Banana 50% off"_s, u"Mix c:\\Temp"_s, u"Zebra Cola"_s,
          u"apple juice"_s}},
        {drinks, {}, {u"Zebra Cola"_s, u"apple juice"_s}},
        {drinks, u"%"_s, {u"Zebra Cola"_s, u"apple juice"_s}},
        {std::nullopt, u"APPLE"_s, {u"Apple Pie"_s, u"apple juice"_s}},
        {std::nullopt, u"a_a"_s, {u"Banana 50% off"_s}},
        {std::nullopt, u"50%"_s, {u"Banana 50% off"_s}},
        {std::nullopt, u"' OR 1=1 --"_s, {}},
        {drinks, u"pie"_s, {}},
        // A backslash is a character like any other, in any letter case around it.
        {std::nullopt, u"C:\\TEMP"_s, {u"Mix c:\\Temp"_s}},
        {std::nullopt, u"\\"_s, {u"Mix c:\\Temp"_s}},
        {std::nullopt, u"\\%T"_s, {u"Mix c:\\Temp"_s}},
        {std::nullopt, u":\\_E"_s, {u"Mix c:\\Temp"_s}},
        {std::nullopt, u"\\\\"_s, {}},
        {std::nullopt, u"\\m"_s, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names_of(grid_rows(c.category, c.search)), c.names) << c.search.toStdString();
}

TEST_F(SaleLookup, GridDetailsShowWhatATileNeeds)
{
    // Created first and so given the lower id, which makes it details[0] after the sort below,
    // although its name sorts second in the grid.
    const int64_t plain = add_product({.name = u"Plain"_s, .price = 2.5});
    const int64_t bulk = add_product(
        {.name = u"Bulk"_s, .discount = 5, .image_path = u"/nowhere/x.png"_s, .tiers = {{10, 2}}});
    const auto rows = grid_rows(std::nullopt, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].has_image_path); // "Bulk" sorts first
    EXPECT_FALSE(rows[1].has_image_path);
    // The unknown id 999 is left out of the result; it neither fails nor leaves a blank entry.
    auto details = grid_product_details({plain, bulk, 999});
    ASSERT_EQ(details.size(), 2u);
    // Sorted here so that the checks do not depend on the order in which the details are returned.
    std::sort(details.begin(), details.end(),
              [](const GridProduct &a, const GridProduct &b) { return a.id < b.id; });
    EXPECT_EQ(details[0].sale_price, 2.5);
    EXPECT_FALSE(details[0].has_tiers);
    EXPECT_TRUE(details[0].image_path.isEmpty());
    EXPECT_TRUE(details[1].has_tiers);
    EXPECT_EQ(details[1].discount_percent, 5);
    // The path comes back as it was stored.
    EXPECT_EQ(details[1].image_path, u"/nowhere/x.png"_s);
}

TEST_F(SaleLookup, NextInvoiceCountsEverySale)
{
    // With no sales the next number is 1, and with the two added below it is 3: always one more
    // than the sales stored.
    EXPECT_EQ(next_invoice_count(), 1);
    {
        auto s = get_session();
        for (const char *no : {"INV-1", "INV-2"}) {
            Sale sale;
            sale.invoice_no = QString::fromLatin1(no);
            dbmap::insert(s, sale);
        }
        s.commit();
    }
    EXPECT_EQ(next_invoice_count(), 3);

    // Counted on from a count read earlier: only the sales since are counted, whoever wrote
    // them, and with none since the count stays as it was.
    const SalesCount known = count_sales();
    EXPECT_EQ(known.count, 2);
    // With no new sales both the count and the last id stay put, so the result can be used as the
    // next starting point.
    EXPECT_EQ(count_sales_since(known).count, 2);
    EXPECT_EQ(count_sales_since(known).last_id, known.last_id);
    // Both sales are added without the test's own session, so the count has to come from the table
    // and not from what this session has written.
    exec_elsewhere("INSERT INTO sales (invoice_no) VALUES ('INV-3')");
    exec_elsewhere("INSERT INTO sales (invoice_no) VALUES ('INV-4')");
    const SalesCount later = count_sales_since(known);
    // The 2 known sales plus the 2 with a higher id make 4, and the next invoice is number 5.
    EXPECT_EQ(later.count, 4);
    EXPECT_EQ(later.next_invoice(), 5);
    EXPECT_GT(later.last_id, known.last_id);
    // Counting on from the newer result must not add the same two sales a second time.
    EXPECT_EQ(count_sales_since(later).count, 4);
    EXPECT_EQ(count_sales().count, 4);
}

// Newest first, and a held sale without a time (written elsewhere) after every timed one: the
// same list on pos.db and on a server, whose own order would put it first.
TEST_F(SaleLookup, HeldSalesListNewestFirstWithAnUntimedOneLast)
{
    // Rows 3 and 4 have the same time, and the later id is expected first. That settles the order
    // between equal times, so the list does not vary from one read to the next.
    exec_elsewhere("INSERT INTO held_sales (id, label, created_at) VALUES "
                   "(1, 'older', '2026-03-01 09:00:00.000000'), (2, 'untimed', NULL), "
                   "(3, 'newer', '2026-03-02 09:00:00.000000'), "
                   "(4, 'same time', '2026-03-02 09:00:00.000000')");
    std::vector<QString> labels;
    // A held sale may have no label, so it is read with a fallback.
    for (const HeldSaleSummary &h : list_held_sales())
        labels.push_back(h.label.value_or(QString()));
    EXPECT_EQ(labels, (std::vector<QString>{u"same time"_s, u"newer"_s, u"older"_s, u"untimed"_s}));
}

// Seconds are dropped, not rounded, whether or not a fraction follows them. Text that is not a
// time comes back unchanged, so the list still has something to show.
TEST(HeldAtText, ShowsStoredTimeToTheMinute)
{
    EXPECT_EQ(held_at_text(u"2025-03-14 09:30:05.123456"_s), u"2025-03-14 09:30"_s);
    EXPECT_EQ(held_at_text(u"2025-03-14 21:07:00"_s), u"2025-03-14 21:07"_s);
    EXPECT_EQ(held_at_text(u"yesterday"_s), u"yesterday"_s);
}

// The register's in-memory search gives exactly what the database's LIKE query gives, in the
// same order, for every kind of search text a cashier can type.
TEST_F(SaleLookup, InMemorySearchMatchesTheQuery)
{
    const int64_t drinks = add_category(u"Drinks"_s);
    const int64_t snacks = add_category(u"Snacks"_s);
    // The names pair up upper and lower case, accented letters, characters outside the basic
    // plane, the LIKE wildcards and quotes. "Tea_Bags" and "TeaXBags" differ only where "_" is a
    // wildcard.
    const QString names[] = {
        u"Green Tea"_s,    u"green tea"_s,      u"GREEN TEA 100%"_s, u"Tea_Bags"_s,
        u"TeaXBags"_s,     u"O'Brien's Jam"_s,  u"\"Quoted\" Oil"_s, u"Café Latte"_s,
        u"CAFÉ MOCHA"_s,   u"café"_s,           u"Çay"_s,            u"Ünsal Biscuits"_s,
        u"日本茶"_s,       u"Tea 🍵 Cup"_s,     u"zebra"_s,          u"Zebra"_s,
        u"a"_s,            u"B"_s,              u"T-Shirt <S>"_s,    u"50% Off Soap"_s,
        u"Back\\slash"_s,  u"Tab\there"_s,      u"Ab"_s,             u"ab"_s,
    };
    int i = 0;
    for (const QString &name : names) {
        // Categories go round in threes: Drinks, Snacks, none. Every seventh product from number 5
        // is inactive and every fourth from number 0 has a picture, so the three properties mix.
        // Numbers 5, 12 and 19 are the inactive ones, among them "O'Brien's Jam", which must stay
        // hidden from a search for "o'b".
        const std::optional<int64_t> category =
            i % 3 == 0 ? std::optional(drinks) : i % 3 == 1 ? std::optional(snacks) : std::nullopt;
        add_product({.name = name,
                     .active = i % 7 != 5,
                     .category_id = category,
                     .image_path = i % 4 == 0 ? OptText(u"pic.png"_s) : std::nullopt,
                     .sku = u"S%1"_s.arg(i)});
        ++i;
    }
    // Has neither a category nor a picture, unlike the first "Green Tea", so swapping the two
    // would show in the picture flag as well as in the id.
    add_product({.name = u"Green Tea"_s, .sku = u"S-dup"_s}); // same name: ordered by id

    ProductSearchIndex index;
    // Loaded after the last insert, so index and query look at the same products.
    index.load();
    const QString searches[] = {
        u""_s,      u"tea"_s,   u"TEA"_s,   u"%"_s,     u"%%"_s,    u"_"_s,     u"__"_s,
        u"t_a"_s,   u"tea%bag"_s, u"t%a%s"_s, u"100%"_s,  u"_%"_s,    u"%_"_s,    u"'"_s,
        u"o'b"_s,   u"\""_s,    u"\"quoted\""_s, u"café"_s, u"CAFÉ"_s, u"caf_"_s, u"caf__"_s,
        u"é"_s,     u"É"_s,     u"ç"_s,     u"ü"_s,     u"茶"_s,    u"本_"_s,   u"_茶"_s,
        u"🍵"_s,    u"a _ c"_s, u"tea _ cup"_s, u"<s>"_s, u"\\"_s,   u"\t"_s,    u"zz"_s,
        u"a"_s,     u"b"_s,     u"tea bags"_s, u"' OR 1=1 --"_s, u"50%"_s, u"5_%"_s,
        u"K\\S"_s, u"\\%"_s, u"\\_"_s, u"\\\\"_s, u"%\\"_s, u"\\s"_s,
    };
    const std::optional<int64_t> categories[] = {std::nullopt, drinks, snacks};
    for (const auto category : categories) {
        for (const QString &search : searches) {
            SCOPED_TRACE("search '" + search.toStdString() + "' category " +
                         std::to_string(category.value_or(0)));
            // No expected lists are written down: the query is the reference, so the index has to
            // follow its rules for letter case and wildcards exactly, whatever they are for
            // accented letters.
            const std::vector<GridRow> expected = grid_rows(category, search);
            const std::vector<GridRow> got = index.rows(category, search);
            // Stops the test when the sizes differ, because the loop below indexes both lists up
            // to the same end.
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t r = 0; r < got.size(); ++r) {
                EXPECT_EQ(got[r].id, expected[r].id) << "row " << r;
                EXPECT_EQ(got[r].has_image_path, expected[r].has_image_path) << "row " << r;
            }
        }
    }
    // The cases above really filter: some searches find nothing, others part of the list.
    EXPECT_TRUE(index.rows(std::nullopt, u"zz"_s).empty());
    EXPECT_EQ(index.rows(std::nullopt, u""_s).size(), index.size());
    // Some products match and others do not, so the comparisons above are not just between full or
    // empty lists.
    EXPECT_LT(index.rows(std::nullopt, u"tea"_s).size(), index.size());

    // Read again, it follows the catalogue.
    update_product(index.rows(std::nullopt, u"zebra"_s).front().id, 1, false);
    // Both "Zebra" and "zebra" match the search. In byte order the capital comes first, so "Zebra"
    // was the row just switched off, and only "zebra" is left after loading.
    index.load();
    EXPECT_EQ(names_of(index.rows(std::nullopt, u"zebra"_s)), std::vector<QString>{u"zebra"_s});
}

// The register's catalogue, kept for the whole run, follows every way the products change:
// after each step it holds exactly what reading the products afresh gives.
TEST_F(SaleLookup, TheKeptCatalogueFollowsEveryChangeOfTheProducts)
{
    const int64_t drinks = add_category(u"Drinks"_s);
    const int64_t soap = add_product({.name = u"Soap"_s});
    const int64_t tea = add_product({.name = u"tea"_s, .category_id = drinks});
    add_product({.name = u"Zebra Cake"_s, .image_path = u"z.png"_s});
    // Starts inactive so that a later step can switch it on and make it appear in the catalogue.
    add_product({.name = u"Old Mop"_s, .active = false});

    // Each statement runs in a session of its own and is committed before the step ends, so the
    // catalogue is compared after a finished change.
    auto exec = [](const std::string &sql) {
        auto s = get_session();
        s.exec(sql);
        s.commit();
    };
    const std::string soap_id = std::to_string(soap);
    const std::string tea_id = std::to_string(tea);
    // The steps run in this order on the same database and build on one another: "Milk" is added
    // early and deleted later, and "Old Mop" has to be inactive until its step. Once tea has left
    // Drinks that category is empty, and the kept catalogue has to show it empty too.
    const struct {
        const char *step;
        std::function<void()> change;
    } steps[] = {
        {"nothing changed", [] {}},
        {"a product added between others", [] { add_product({.name = u"Milk"_s}); }},
        {"the same name again: ordered by id",
         [] { add_product({.name = u"Soap"_s, .sku = u"SOAP-2"_s}); }},
        {"renamed to sort first",
         [&] { exec("UPDATE products SET name = 'Apple Soap' WHERE id = " + soap_id); }},
        {"renamed with an accent (byte order)",
         [&] { exec("UPDATE products SET name = 'Éclair' WHERE id = " + soap_id); }},
        {"moved to another category",
         [&] { exec("UPDATE products SET category_id = NULL WHERE id = " + tea_id); }},
        {"given a picture",
         [&] { exec("UPDATE products SET image_path = 't.png' WHERE id = " + tea_id); }},
        {"switched off", [&] { update_product(tea, 2, false); }},
        {"switched on again", [&] { update_product(tea, 2, true); }},
        {"an inactive one switched on",
         [&] { exec("UPDATE products SET is_active = 1 WHERE name = 'Old Mop'"); }},
        {"deleted", [&] { exec("DELETE FROM products WHERE name = 'Milk'"); }},
        {"only the stock changed (as a sale does)",
         [&] { exec("UPDATE products SET stock_qty = stock_qty - 1"); }},
        {"a change rolled back",
         [&] {
             // The session ends without a commit, so the rename and the deletion are undone. The
             // catalogue must show the products as they were before.
             auto s = get_session();
             s.exec("UPDATE products SET name = 'Never' WHERE id = " + soap_id);
             s.exec("DELETE FROM products WHERE id = " + tea_id);
         }},
        {"600 products imported at once",
         [&] {
             auto s = get_session();
             for (int i = 0; i < 600; ++i)
                 s.exec("INSERT INTO products (name, sku, sale_price, is_active) VALUES ('Item " +
                             std::to_string((i * 7919) % 600) + "', 'IMP" + std::to_string(i) +
                             "', 1, 1)");
             s.commit();
         }},
        {"renamed by another connection to the file",
         [&] {
             // Made without the register's own connection, so the catalogue cannot learn of it
             // from its own writes.
             exec_elsewhere("UPDATE products SET name = 'Aardvark Tea' WHERE id = " + tea_id);
         }},
        {"the connection opened anew after a change from outside",
         [&] {
             // The change falls between two connections: the old one is closed before it and the
             // next one is opened after it. A catalogue that only compared what a single
             // connection reports would miss it.
             close_db_connection();
             exec_elsewhere("UPDATE products SET name = 'Bean Soap' WHERE id = " + soap_id);
         }},
    };
    const std::optional<int64_t> categories[] = {std::nullopt, drinks};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        // Brings the catalogue up to date before the change, so each step tests one change against
        // a catalogue that was right until then.
        register_catalogue(); // kept from before the change
        step.change();
        // Fetched again after the change, because this call is where the catalogue gets the chance
        // to catch up.
        const ProductSearchIndex &kept = register_catalogue();
        for (const auto category : categories) {
            for (const QString &search : {u""_s, u"soap"_s, u"a"_s}) {
                // Read from the database for every comparison, so the expected rows already
                // include the change.
                const std::vector<GridRow> expected = grid_rows(category, search);
                const std::vector<GridRow> got = kept.rows(category, search);
                ASSERT_EQ(got.size(), expected.size()) << search.toStdString();
                for (std::size_t r = 0; r < got.size(); ++r) {
                    EXPECT_EQ(got[r].id, expected[r].id) << "row " << r;
                    EXPECT_EQ(got[r].has_image_path, expected[r].has_image_path) << "row " << r;
                }
            }
        }
    }
    // The 600 imported products and five others are active at the end, so the comparisons did not
    // run on an empty catalogue.
    EXPECT_GT(register_catalogue().size(), 600u);
}
