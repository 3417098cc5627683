/*
 * Product reads go two ways: one walks a copy of the products kept in memory, the other runs a
 * query, and both fill the same reused row and hand it to a visitor. The text version of the walk
 * is built on the byte version, and the full list on the text version. Editor data passes through
 * one function that copies a map onto a product, whether the product is then inserted or updated.
 * Writes that open their own session commit as their last database step, while saving a product
 * commits the session its caller passes in.
 */
#include "services/catalogue/catalogue.h"

#include "core/database/mapper.h"
#include "core/database/raw_query.h"
#include "core/database/session.h"
#include "services/product_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace catalogue {

namespace {

// Both an invalid variant, such as a missing map key gives, and one holding null count as no
// value.
bool is_null(const QVariant &v) { return !v.isValid() || v.isNull(); }

OptText opt_text(const QVariant &v)
{
    if (is_null(v))
        return std::nullopt;
    return v.toString();
}

// Only a null means "none": a 0, or text that is not a number, comes out as id 0 and not as an
// empty optional.
OptInt opt_id(const QVariant &v)
{
    if (is_null(v))
        return std::nullopt;
    return v.toLongLong();
}

// " kg " becomes "kg", while a code of blanks only becomes null, so the database holds one form of
// "no code".
OptText trimmed_or_null(const OptText &text)
{
    if (!text)
        return std::nullopt;
    QString t = text->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

// Rows go in one by one in list order, so ids that rise with insertion keep equal minimums in the
// order entered, which product_tiers relies on. The product must already have its id, and the
// caller commits.
void insert_tiers(Session &s, int64_t product_id, const std::vector<VolumeTier> &tiers)
{
    for (const VolumeTier &t : tiers) {
        VolumePricingTier row{0, product_id, t.min_qty, t.unit_price};
        dbmap::insert(s, row);
    }
}

} // namespace


// Both branches reuse one row object whose texts are views into the kept entry, the current query
// row or the category map. A visitor that wants to keep anything must copy it before returning.
void for_each_product_bytes(const std::function<void(const ProductListBytes &)> &visit,
                            ProductOrder order, const std::function<void(std::size_t)> &before)
{
    // A null pointer here means the query path is taken; it is tested again below to choose the
    // branch.
    const std::vector<KeptProduct> *entries =
        order == ProductOrder::AsStored ? &kept_products() : nullptr;
    if (entries && before)
        before(entries->size());
    auto s = get_session();
    // The few categories are read once and named from memory: cheaper than joining each of
    // 100,000 rows. A product whose category is gone has none, as with a left join.
    std::unordered_map<int64_t, std::string> categories;
    {
        // The inner block ends this statement before the products are read. The map is not changed
        // afterwards, so views of its names hold for the whole walk.
        RawQuery c(s, "SELECT id, name FROM categories WHERE name IS NOT NULL");
        while (c.step())
            categories.emplace(c.int64(0), std::string(c.text(1)));
    }
    ProductListBytes r;
    if (entries) {
        for (const KeptProduct &e : *entries) {
            r.id = e.id;
            r.sku = e.sku;
            r.barcode = e.barcode ? std::optional<std::string_view>(*e.barcode) : std::nullopt;
            r.name = e.name;
            // Cleared for each product because the row is reused: without this, a product with no
            // category would show the category of the one before it.
            r.category_name = std::nullopt;
            if (e.category_id)
                if (const auto it = categories.find(*e.category_id); it != categories.end())
                    r.category_name = it->second;
            r.cost_price = e.cost_price;
            r.sale_price = e.sale_price;
            r.discount_percent = e.discount_percent;
            r.stock_qty = e.stock_qty;
            r.is_active = e.is_active;
            visit(r);
        }
        return;
    }
    // The id settles the order of products with equal names, so the list comes out the same on
    // each read.
    RawQuery q(s, "SELECT id, sku, barcode, name, category_id, cost_price, sale_price, "
                  "discount_percent, stock_qty, is_active FROM products ORDER BY name, id");
    while (q.step()) {
        r.id = q.int64(0);
        r.sku = q.text(1);
        r.barcode = q.bytes(2);
        r.name = q.text(3);
        r.category_name = std::nullopt;
        // NULL reads as 0, so only a 0 needs a second look.
        if (const int64_t category = q.int64(4); category != 0 || !q.is_null(4))
            if (const auto it = categories.find(category); it != categories.end())
                r.category_name = it->second;
        // A null number reads as 0, which is how such a value is shown.
        r.cost_price = q.real(5);
        r.sale_price = q.real(6);
        r.discount_percent = q.real(7);
        r.stock_qty = q.real(8);
        r.is_active = q.int64(9) != 0;
        visit(r);
    }
}

// Wraps the byte walk in its default name order and decodes each text from UTF-8. The null state
// of barcode and category is carried over, so "no barcode" stays distinct from an empty one.
void for_each_product(const std::function<void(const ProductListRow &)> &visit)
{
    const auto text = [](std::string_view bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    ProductListRow r;
    for_each_product_bytes([&](const ProductListBytes &b) {
        r.id = b.id;
        r.sku = text(b.sku);
        r.barcode = b.barcode ? OptText(text(*b.barcode)) : std::nullopt;
        r.name = text(b.name);
        r.category_name = b.category_name ? OptText(text(*b.category_name)) : std::nullopt;
        r.cost_price = b.cost_price;
        r.sale_price = b.sale_price;
        r.discount_percent = b.discount_percent;
        r.stock_qty = b.stock_qty;
        r.is_active = b.is_active;
        visit(r);
    });
}

std::vector<ProductListRow> list_products()
{
    std::vector<ProductListRow> rows;
    // The row passed in is overwritten by the next product, so push_back has to take a copy.
    for_each_product([&](const ProductListRow &r) { rows.push_back(r); });
    return rows;
}

int64_t count_products()
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM products").value_or(0);
}

// Collects pointers first and builds texts only for the products that qualify. The pointers refer
// into the kept list, so nothing may refresh that list before the rows are built.
std::vector<LowStockRow> list_low_stock()
{
    // From the kept list: a null stock or reorder level compares as unknown, so such a product
    // is not listed; by name (bytes, as the database orders text) then id.
    std::vector<const KeptProduct *> low;
    // The limit itself counts as low: with a reorder level of 5, a stock of 5 is listed and 5.5 is
    // not.
    for (const KeptProduct &e : kept_products())
        if (e.is_active && e.stock_known && e.reorder_level && e.stock_qty <= *e.reorder_level)
            low.push_back(&e);
    std::sort(low.begin(), low.end(), [](const auto *a, const auto *b) {
        // Comparing bytes puts "Zebra" before "apple", since upper-case letters have the smaller
        // codes.
        const int c = a->name.compare(b->name);
        return c < 0 || (c == 0 && a->id < b->id);
    });
    const auto text = [](const std::string &bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    std::vector<LowStockRow> rows;
    rows.reserve(low.size());
    for (const KeptProduct *e : low)
        rows.push_back({e->id, text(e->sku), text(e->name), e->stock_qty, *e->reorder_level});
    return rows;
}

EditorChoices load_editor_choices()
{
    auto s = get_session();
    EditorChoices c;
    c.categories = dbmap::select<Category>(s, "ORDER BY id");
    c.suppliers = dbmap::select<Supplier>(s, "WHERE is_active = 1 ORDER BY id");
    c.units = dbmap::select<Unit>(s, "ORDER BY name, id");
    return c;
}

std::optional<Product> find_product(Session &session, int64_t id)
{
    return dbmap::find<Product>(session, id);
}

std::vector<VolumeTier> product_tiers(Session &session, int64_t product_id)
{
    std::vector<VolumeTier> out;
    for (const VolumePricingTier &t : dbmap::select<VolumePricingTier>(
             session, "WHERE product_id = ? ORDER BY min_qty, id", product_id))
        out.push_back({t.min_qty, t.unit_price});
    return out;
}

// The map must hold every editor field. A missing key is not skipped but overwrites the field with
// an empty text, 0, false or null, so leaving out is_active would switch the product off.
void apply_product_data(Product &p, const QVariantMap &data)
{
    p.sku = data.value(u"sku"_s).toString();
    p.barcode = opt_text(data.value(u"barcode"_s));
    p.name = data.value(u"name"_s).toString();
    p.category_id = opt_id(data.value(u"category_id"_s));
    p.preferred_supplier_id = opt_id(data.value(u"preferred_supplier_id"_s));
    p.unit_id = opt_id(data.value(u"unit_id"_s));
    p.cost_price = data.value(u"cost_price"_s).toDouble();
    p.sale_price = data.value(u"sale_price"_s).toDouble();
    p.tax_rate = data.value(u"tax_rate"_s).toDouble();
    p.discount_percent = data.value(u"discount_percent"_s).toDouble();
    p.reorder_level = data.value(u"reorder_level"_s).toDouble();
    p.is_active = data.value(u"is_active"_s).toBool();
    p.image_path = opt_text(data.value(u"image_path"_s));
}

int64_t create_product(const QVariantMap &data, const std::vector<VolumeTier> &tiers)
{
    auto s = get_session();
    Product p;
    apply_product_data(p, data);
    // Stock in the editor data is ignored, and a new product starts at zero whatever the map says.
    p.stock_qty = 0.0;
    dbmap::insert(s, p);
    // The tiers need p.id, which the insert above fills in, and the commit waits for them so that
    // the product and its prices are stored together.
    insert_tiers(s, p.id, tiers);
    s.commit();
    return p.id;
}

// The product must carry the id of an existing row, as the update finds the row by it. Committing
// also ends whatever else the caller has pending in this session.
void save_product(Session &s, Product &p, const QVariantMap &data,
                  const std::vector<VolumeTier> &tiers)
{
    apply_product_data(p, data);
    // Every column but stock_qty, which only moves together with a ledger row.
    auto st = s.prepare(
        "UPDATE products SET sku = ?, barcode = ?, name = ?, category_id = ?, "
        "preferred_supplier_id = ?, unit_id = ?, cost_price = ?, sale_price = ?, tax_rate = ?, "
        "discount_percent = ?, reorder_level = ?, is_active = ?, image_path = ? WHERE id = ?");
    // Values are bound by position: the thirteen columns in the order of the SET list, then the id
    // for the WHERE clause. A new column has to be added at the same place in both.
    dbmap::bind_all(st, p.sku, p.barcode, p.name, p.category_id, p.preferred_supplier_id,
                    p.unit_id, p.cost_price, p.sale_price, p.tax_rate, p.discount_percent,
                    p.reorder_level, p.is_active, p.image_path, p.id);
    st.exec();
    // Old tiers are removed before the new ones go in, so an empty list leaves the product without
    // tiers, and tiers that did not change still get new rows.
    auto del = s.prepare("DELETE FROM volume_pricing_tiers WHERE product_id = ?");
    dbmap::bind_all(del, p.id);
    del.exec();
    insert_tiers(s, p.id, tiers);
    s.commit();
}

// The row is kept, so records that refer to the product still find it. An id that matches nothing
// updates no row and raises no error.
void deactivate_product(int64_t id)
{
    auto s = get_session();
    auto st = s.prepare("UPDATE products SET is_active = ? WHERE id = ?");
    dbmap::bind_all(st, false, id);
    st.exec();
    s.commit();
}

std::vector<Category> list_categories()
{
    auto s = get_session();
    return dbmap::select<Category>(s, "ORDER BY name, id");
}

int64_t add_category(const QString &name)
{
    auto s = get_session();
    Category c{0, name.trimmed()};
    dbmap::insert(s, c);
    s.commit();
    return c.id;
}

// The name is trimmed as in add_category, so both ways of writing a name store the same form.
// Products refer to the category by id and need no change.
void rename_category(int64_t id, const QString &name)
{
    auto s = get_session();
    auto st = s.prepare("UPDATE categories SET name = ? WHERE id = ?");
    dbmap::bind_all(st, name.trimmed(), id);
    st.exec();
    s.commit();
}

std::vector<Unit> list_units()
{
    auto s = get_session();
    return dbmap::select<Unit>(s, "ORDER BY name, id");
}

std::optional<Unit> find_unit(int64_t id)
{
    auto s = get_session();
    return dbmap::find<Unit>(s, id);
}

int64_t add_unit(const QString &name, const OptText &code)
{
    auto s = get_session();
    Unit u{0, name.trimmed(), trimmed_or_null(code)};
    dbmap::insert(s, u);
    s.commit();
    return u.id;
}

// Both columns are written each time, so passing no code clears the one stored before.
void update_unit(int64_t id, const QString &name, const OptText &code)
{
    auto s = get_session();
    auto st = s.prepare("UPDATE units SET name = ?, code = ? WHERE id = ?");
    dbmap::bind_all(st, name.trimmed(), trimmed_or_null(code), id);
    st.exec();
    s.commit();
}

int64_t count_products_using_unit(int64_t id)
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM products WHERE unit_id = ?", id)
        .value_or(0);
}

// Does not look at the products that use the unit; a caller that wants to know asks
// count_products_using_unit first.
void delete_unit(int64_t id)
{
    auto s = get_session();
    dbmap::remove<Unit>(s, id);
    s.commit();
}

} // namespace catalogue
