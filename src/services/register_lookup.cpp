/*
 * Reads what the register needs to show and find products: the categories, the product grid,
 * single products with their volume tiers, and a count for the next invoice. The grid is read in
 * two steps: grid_rows gives the ids of all matching products with an image flag, and
 * grid_product_details then loads the fields for the ids it is given. Nothing here writes to the
 * database, and each public function opens its own session.
 */
#include "services/register_lookup.h"

#include "core/database/mapper.h"

#include <unordered_set>

using namespace Qt::StringLiterals;

namespace
{

std::vector<VolumePricingTier> tiers_of(Session &s, int64_t product_id)
{
    return dbmap::select<VolumePricingTier>(s, "WHERE product_id = ? ORDER BY id", product_id);
}

// Takes an optional so that a lookup that found nothing passes straight through as nullopt. The
// tiers are read by out.product.id because `product` has been moved from by then.
std::optional<ProductWithTiers> with_tiers(Session &s, std::optional<Product> product)
{
    if (!product)
        return std::nullopt;
    ProductWithTiers out{std::move(*product), {}};
    out.tiers = tiers_of(s, out.product.id);
    return out;
}

} // namespace

std::vector<Category> categories_by_name()
{
    auto s = get_session();
    return dbmap::select<Category>(s, "ORDER BY name");
}

std::vector<GridRow> grid_rows(std::optional<int64_t> category_id, const QString &search_text)
{
    auto s = get_session();
    // The pattern is a bound value: a typed "%" or "_" keeps its wildcard meaning but the text
    // can never change the statement.
    auto st = s.prepare("SELECT id, coalesce(image_path, '') != '' FROM products "
                        "WHERE is_active = 1 AND (?1 IS NULL OR category_id = ?1) "
                        "AND (?2 = '' OR name LIKE ?3) ORDER BY name, id");
    // An empty category is bound as NULL and switches that filter off, as an empty search text
    // does through ?2. The text "tea" is bound as ?3 in the form "%tea%" and matches anywhere in
    // the name.
    dbmap::bind_all(st, category_id, search_text, u"%"_s + search_text + u"%"_s);
    std::vector<GridRow> rows;
    while (st.executeStep())
        rows.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getInt() != 0});
    return rows;
}

// The query has no ORDER BY, so callers must match the results by id and not by position. An id
// without a product is absent from the result, and a repeated id gives one entry.
std::vector<GridProduct> grid_product_details(const std::vector<int64_t> &ids)
{
    std::vector<GridProduct> out;
    if (ids.empty())
        return out;
    auto s = get_session();
    // One statement per call with a bound value per id; the grid asks for a screenful at a time.
    QString marks;
    for (std::size_t i = 0; i < ids.size(); ++i)
        marks += i ? u", ?"_s : u"?"_s;
    const std::string in_list = "(" + marks.toStdString() + ")";
    // Both statements use the same list of marks, so one binder serves them; SQLite numbers its
    // parameters from 1, hence i + 1.
    const auto bind_ids = [&](SQLite::Statement &st) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            st.bind(int(i + 1), ids[i]);
    };

    // Filled before the products are read, so has_tiers is a set lookup and not a query per
    // product.
    std::unordered_set<int64_t> tiered;
    auto tiers = s.prepare("SELECT DISTINCT product_id FROM volume_pricing_tiers "
                           "WHERE product_id IN " +
                           in_list);
    bind_ids(tiers);
    while (tiers.executeStep())
        tiered.insert(tiers.getColumn(0).getInt64());

    auto st = s.prepare("SELECT id, name, sale_price, coalesce(discount_percent, 0), "
                        "coalesce(stock_qty, 0), coalesce(reorder_level, 0), "
                        "coalesce(image_path, '') FROM products WHERE id IN " +
                        in_list);
    bind_ids(st);
    while (st.executeStep()) {
        GridProduct p;
        p.id = st.getColumn(0).getInt64();
        dbmap::read_value(st.getColumn(1), p.name);
        p.sale_price = st.getColumn(2).getDouble();
        p.discount_percent = st.getColumn(3).getDouble();
        p.stock_qty = st.getColumn(4).getDouble();
        p.reorder_level = st.getColumn(5).getDouble();
        dbmap::read_value(st.getColumn(6), p.image_path);
        p.has_tiers = tiered.count(p.id) != 0;
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<ProductWithTiers> find_product_with_tiers(int64_t id)
{
    auto s = get_session();
    return with_tiers(s, dbmap::find<Product>(s, id));
}

std::optional<ProductWithTiers> find_product_by_code(const QString &code)
{
    auto s = get_session();
    auto rows = dbmap::select<Product>(s, "WHERE barcode = ?1 OR sku = ?1 LIMIT 1", code);
    if (rows.empty())
        return std::nullopt;
    return with_tiers(s, std::move(rows.front()));
}

// Derived from the number of sales rows: none gives 1 and 41 give 42. Nothing is reserved, so
// calling it twice with no sale recorded in between gives the same number.
int64_t next_invoice_count()
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales").value_or(0) + 1;
}
