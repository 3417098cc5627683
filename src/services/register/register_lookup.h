#pragma once

// The register's reads: categories for the category panel, the product grid's rows, products by
// id or by scanned code with their volume tiers, and the running invoice count.

#include "core/database/change_notes.h"
#include "core/database/rows.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One product of the grid's result, in grid order. The tile's details are read only for the
// products in view (grid_product_details), so a search over a large catalogue stays light.
struct GridRow {
    int64_t id = 0;
    bool has_image_path = false;
};

// What one product tile shows.
struct GridProduct {
    int64_t id = 0;
    QString name;
    double sale_price = 0.0;
    double discount_percent = 0.0;
    double stock_qty = 0.0;
    double reorder_level = 0.0;
    QString image_path; // empty when the product has none
    bool has_tiers = false;
};

// A product row with its volume tiers in creation order.
struct ProductWithTiers {
    Product product;
    std::vector<VolumePricingTier> tiers;
};

// Every category ordered by name (plain byte order).
std::vector<Category> categories_by_name();

// The active products of a category (or of all categories), whose name contains the search
// text ignoring the case of A-Z ("%" and "_" typed in it act as wildcards), ordered by name.
std::vector<GridRow> grid_rows(std::optional<int64_t> category_id, const QString &search_text);

// The register's search over the catalogue, kept in memory: every active product's id, category,
// whether it has an image path and its name, in the grid's order (name in the database's text
// order, then id), filtered on every keystroke with exactly the results and order of grid_rows.
//
// load() reads it whole in one query. refresh() brings a loaded index up to date cheaply: it
// reads again only the products whose name, category, picture or active flag changed through
// this connection since the last look (temporary triggers on the connection note their ids),
// and the whole list only when another connection wrote to the file or the connection was
// opened anew. A sale changes none of what it holds.
class ProductSearchIndex final
{
public:
    void load();
    void refresh();
    std::vector<GridRow> rows(std::optional<int64_t> category_id, const QString &search_text) const;
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        int64_t id = 0;
        std::optional<int64_t> category_id;
        bool has_image_path = false;
        std::string name;        // UTF-8 as stored: the order
        std::string folded_name; // the same with A-Z lowered, as LIKE compares it
    };
    static std::vector<Entry> read_entries(const char *where);
    void apply_changes(const std::vector<int64_t> &changed);

    std::vector<Entry> entries_;
    // The products whose place in the list or whose tile may have changed.
    ChangeNotes changes_{"register_catalogue_changes", "products",
                         "id, name, category_id, image_path, is_active"};
};

// The register's catalogue for this run, brought up to date (refresh) on every call. One per
// process, so a register opened again starts from what the last one held.
const ProductSearchIndex &register_catalogue();

// Whether `text` contains `search` as grid_rows' query decides it (contains_condition): "%" in
// the search stands for any run of characters, "_" for exactly one character, A-Z match a-z,
// and every other character, a backslash too, only itself. Both are UTF-8 with A-Z already
// lowered (fold_ascii).
bool contains_like(std::string_view folded_text, std::string_view folded_search);
std::string fold_ascii(const QString &text);

// The tile details of these products (any that still exist), in no particular order.
std::vector<GridProduct> grid_product_details(const std::vector<int64_t> &ids);

// The product with this id, active or not; nullopt when it does not exist.
std::optional<ProductWithTiers> find_product_with_tiers(int64_t id);

// The product whose barcode or SKU equals the code exactly (case-sensitive), active or not; a
// barcode match comes before a SKU match.
std::optional<ProductWithTiers> find_product_by_code(const QString &code);

// The number of recorded sales plus one: the cashier's running count, not an invoice number.
int64_t next_invoice_count();

// The sales recorded so far: how many, and the highest id among them. Sales are never deleted,
// and each new one takes a higher id than every sale committed before it (writers take turns,
// on one file as on a shared server).
struct SalesCount {
    int64_t count = 0;
    int64_t last_id = 0;
    int64_t next_invoice() const { return count + 1; }
};
SalesCount count_sales();
// The count moved on by the sales recorded since `known` was read, at this till or another,
// without counting the earlier ones again.
SalesCount count_sales_since(const SalesCount &known);
