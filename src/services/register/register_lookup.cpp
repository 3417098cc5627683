#include "services/register/register_lookup.h"

#include "core/database/mapper.h"
#include "services/text_search.h"

#include <algorithm>
#include <iterator>

#include <unordered_set>

using namespace Qt::StringLiterals;

namespace
{

std::vector<VolumePricingTier> tiers_of(Session &s, int64_t product_id)
{
    return dbmap::select<VolumePricingTier>(s, "WHERE product_id = ? ORDER BY id", product_id);
}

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
    auto s = get_read_session();
    return dbmap::select<Category>(s, "ORDER BY name");
}

std::vector<GridRow> grid_rows(std::optional<int64_t> category_id, const QString &search_text)
{
    auto s = get_read_session();
    // The pattern is a bound value: a typed "%" or "_" keeps its wildcard meaning but the text
    // can never change the statement.
    auto st = s.prepare(
        "SELECT id, CASE WHEN coalesce(image_path, '') = '' THEN 0 ELSE 1 END FROM products "
        "WHERE is_active = 1 AND (CAST(?1 AS BIGINT) IS NULL OR category_id = ?1) "
        "AND (?2 = '' OR " +
        contains_condition("name", "?3") + ") ORDER BY name, id");
    dbmap::bind_all(st, category_id, search_text, contains_pattern(search_text));
    std::vector<GridRow> rows;
    while (st.executeStep())
        rows.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getInt() != 0});
    return rows;
}

std::string fold_ascii(const QString &text)
{
    std::string out = text.toStdString();
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

namespace
{

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of `segment` (no "%" in it) matched at the start of `text`, or npos. "_" takes one
// whole character, anything else must be the same byte.
std::size_t match_here(std::string_view text, std::string_view segment)
{
    std::size_t t = 0;
    for (const char c : segment) {
        if (t >= text.size())
            return std::string_view::npos;
        if (c == '_') {
            ++t;
            while (t < text.size() && is_continuation(text[t]))
                ++t;
        } else if (c == text[t]) {
            ++t;
        } else {
            return std::string_view::npos;
        }
    }
    return t;
}

} // namespace

bool contains_like(std::string_view text, std::string_view search)
{
    // With "%" at both ends, the search's "%"-separated segments match if each is found in turn,
    // each at the earliest place after the one before.
    std::size_t from = 0;
    while (true) {
        const std::size_t cut = search.find('%');
        const std::string_view segment = search.substr(0, cut);
        if (!segment.empty()) {
            if (segment.find('_') == std::string_view::npos) {
                const std::size_t at = text.find(segment, from);
                if (at == std::string_view::npos)
                    return false;
                from = at + segment.size();
            } else {
                std::size_t at = from;
                std::size_t length = std::string_view::npos;
                for (; at < text.size(); ++at) {
                    if (is_continuation(text[at]))
                        continue; // a match starts on a character
                    length = match_here(text.substr(at), segment);
                    if (length != std::string_view::npos)
                        break;
                }
                if (length == std::string_view::npos)
                    return false;
                from = at + length;
            }
        }
        if (cut == std::string_view::npos)
            return true;
        search.remove_prefix(cut + 1);
    }
}

namespace
{
// Past this many changed products, reading the whole list again is as quick as merging them.
constexpr std::size_t MOST_CHANGES_MERGED = 512;
} // namespace

std::vector<ProductSearchIndex::Entry> ProductSearchIndex::read_entries(const char *where)
{
    auto s = get_read_session();
    // The grid's own order, so filtering keeps it: name in the database's text order, then id.
    auto st =
        s.prepare(std::string("SELECT id, category_id, "
                              "CASE WHEN coalesce(image_path, '') = '' THEN 0 ELSE 1 END, name "
                              "FROM products WHERE is_active = 1 ") +
                  where + " ORDER BY name, id");
    std::vector<Entry> entries;
    while (st.executeStep()) {
        Entry e;
        e.id = st.getColumn(0).getInt64();
        dbmap::read_value(st.getColumn(1), e.category_id);
        e.has_image_path = st.getColumn(2).getInt() != 0;
        const ColumnValue name = st.getColumn(3);
        e.name.assign(static_cast<const char *>(name.getBlob()), std::size_t(name.getBytes()));
        e.folded_name = e.name;
        for (char &c : e.folded_name)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        entries.push_back(std::move(e));
    }
    return entries;
}

void ProductSearchIndex::load()
{
    changes_.restart();
    entries_ = read_entries("");
}

void ProductSearchIndex::refresh()
{
    const auto changed = changes_.take(MOST_CHANGES_MERGED);
    if (!changed)
        load();
    else if (!changed->empty())
        apply_changes(*changed);
}

void ProductSearchIndex::apply_changes(const std::vector<int64_t> &changed)
{
    const std::unordered_set<int64_t> ids(changed.begin(), changed.end());
    // Those products as they are now (the active ones), merged in order with the others.
    std::vector<Entry> fresh = read_entries(("AND id " + in_list(changed)).c_str());
    std::erase_if(entries_, [&](const Entry &e) { return ids.contains(e.id); });
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + fresh.size());
    std::merge(std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()),
               std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()),
               std::back_inserter(merged), [](const Entry &a, const Entry &b) {
                   // The database's text order (bytes, as memcmp), then id.
                   const int c = a.name.compare(b.name);
                   return c < 0 || (c == 0 && a.id < b.id);
               });
    entries_ = std::move(merged);
}

const ProductSearchIndex &register_catalogue()
{
    static ProductSearchIndex index;
    index.refresh();
    return index;
}

std::vector<GridRow> ProductSearchIndex::rows(std::optional<int64_t> category_id,
                                              const QString &search_text) const
{
    const std::string search = fold_ascii(search_text);
    std::vector<GridRow> out;
    // At most every entry: one allocation instead of a copy at every doubling on the keystrokes
    // that match most of the catalogue.
    out.reserve(entries_.size());
    for (const Entry &e : entries_) {
        if (category_id && e.category_id != category_id)
            continue;
        if (!search.empty() && !contains_like(e.folded_name, search))
            continue;
        out.push_back({e.id, e.has_image_path});
    }
    return out;
}

std::vector<GridProduct> grid_product_details(const std::vector<int64_t> &ids)
{
    std::vector<GridProduct> out;
    if (ids.empty())
        return out;
    auto s = get_read_session();
    // One statement per call with a bound value per id; the grid asks for a screenful at a time.
    QString marks;
    for (std::size_t i = 0; i < ids.size(); ++i)
        marks += i ? u", ?"_s : u"?"_s;
    const std::string in_list = "(" + marks.toStdString() + ")";
    const auto bind_ids = [&](Statement &st) {
        for (std::size_t i = 0; i < ids.size(); ++i)
            st.bind(int(i + 1), ids[i]);
    };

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
    auto s = get_read_session();
    return with_tiers(s, dbmap::find<Product>(s, id));
}

std::optional<ProductWithTiers> find_product_by_code(const QString &code)
{
    auto s = get_read_session();
    // A code that is one product's barcode and another's SKU finds the barcode's product.
    auto rows = dbmap::select<Product>(
        s,
        "WHERE barcode = ?1 OR sku = ?1 ORDER BY CASE WHEN barcode = ?1 THEN 0 ELSE 1 END, id "
        "LIMIT 1",
        code);
    if (rows.empty())
        return std::nullopt;
    return with_tiers(s, std::move(rows.front()));
}

int64_t next_invoice_count()
{
    return count_sales().next_invoice();
}

SalesCount count_sales()
{
    auto s = get_read_session();
    // Apart: SQLite answers each alone from an index, and not both in one pass.
    const int64_t count = dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales").value_or(0);
    const int64_t last = dbmap::scalar<int64_t>(s, "SELECT MAX(id) FROM sales").value_or(0);
    return {count, last};
}

SalesCount count_sales_since(const SalesCount &known)
{
    auto s = get_read_session();
    auto st = s.prepare("SELECT COUNT(*), MAX(id) FROM sales WHERE id > ?1");
    st.bind(1, known.last_id);
    if (!st.executeStep() || st.getColumn(0).getInt64() == 0)
        return known;
    return {known.count + st.getColumn(0).getInt64(), st.getColumn(1).getInt64()};
}
