#pragma once

// The catalogue: products with their volume tiers, categories and units. Lists are one query
// each, ordered by name in the database's own text order (upper-case letters first).
// Every write opens its own session and commits unless it is given the caller's session;
// database errors propagate as DbError, whose text is SQLite's own.

#include "core/database/rows.h"
#include "core/pricing.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class Session;

namespace catalogue {

// Where uploaded product pictures are copied, inside the application folder.
inline const QString PRODUCT_IMAGE_DIR = QStringLiteral("product_images");

// One line of the products list: the product with its category's name.
struct ProductListRow {
    int64_t id = 0;
    QString sku;
    OptText barcode;
    QString name;
    OptText category_name;
    double cost_price = 0.0;
    double sale_price = 0.0;
    double discount_percent = 0.0;
    double stock_qty = 0.0;
    bool is_active = false;
};

// Every product, active or not, by name, in one query. The visitor form hands each row over as
// it is read, so a list of 100,000 products is never held twice; the row lives only during the
// call.
void for_each_product(const std::function<void(const ProductListRow &)> &visit);
std::vector<ProductListRow> list_products();

// The same line as SQLite hands it over: each text is the UTF-8 bytes the database holds (no
// value when null), valid only during the call. No text is built, so a list that turns the
// bytes straight into its own display texts reads 100,000 rows at about the query's cost.
struct ProductListBytes {
    int64_t id = 0;
    std::string_view sku;
    std::optional<std::string_view> barcode;
    std::string_view name;
    std::optional<std::string_view> category_name;
    double cost_price = 0.0;
    double sale_price = 0.0;
    double discount_percent = 0.0;
    double stock_qty = 0.0;
    bool is_active = false;
};
// By name then id, as for_each_product; or in id order, for a list that sorts its rows itself
// (cheaper in memory than through SQLite's sorter). The second comes from a copy kept for the
// run and brought up to date with the products changed since it was last read (ChangeNotes):
// the Inventory, opened again and again, reads the database for those alone.
enum class ProductOrder { ByName, AsStored };
// `before`, where given, is told how many products follow before the first (in id order only),
// so that a list can make room for them.
void for_each_product_bytes(const std::function<void(const ProductListBytes &)> &visit,
                            ProductOrder order = ProductOrder::ByName,
                            const std::function<void(std::size_t)> &before = {});
// How many products there are, active or not (to size a list before it is read).
int64_t count_products();

struct LowStockRow {
    int64_t id = 0;
    QString sku;
    QString name;
    double stock_qty = 0.0;
    double reorder_level = 0.0;
};

// Active products whose stock is at or below their reorder level, by name.
std::vector<LowStockRow> list_low_stock();

// What the product editor offers, read together when it opens: all categories and the active
// suppliers in creation order, all units by name.
struct EditorChoices {
    std::vector<Category> categories;
    std::vector<Supplier> suppliers;
    std::vector<Unit> units;
};
EditorChoices load_editor_choices();

std::optional<Product> find_product(Session &session, int64_t id);

// The product's tiers by ascending minimum quantity; equal minimums in the order entered.
std::vector<VolumeTier> product_tiers(Session &session, int64_t product_id);

// Sets the thirteen editor fields of a product from an editor's data map (keys are column
// names; a null value clears an optional column). stock_qty is never among them.
void apply_product_data(Product &product, const QVariantMap &data);

// Creates a product from editor data with stock 0, and its tiers in the given order, in one
// transaction. No ledger row: a new product has no stock movement. Returns the new id.
int64_t create_product(const QVariantMap &data, const std::vector<VolumeTier> &tiers);

// Writes the editor fields onto the loaded product and replaces all its tiers with the given
// list, then commits the caller's session. stock_qty is left as stored.
void save_product(Session &session, Product &product, const QVariantMap &data,
                  const std::vector<VolumeTier> &tiers);

// Switches the product off; nothing else about it changes.
void deactivate_product(int64_t id);

// Categories by name.
std::vector<Category> list_categories();
// Adds a category with the name trimmed; returns its id.
int64_t add_category(const QString &name);
void rename_category(int64_t id, const QString &name);

// Units by name.
std::vector<Unit> list_units();
std::optional<Unit> find_unit(int64_t id);
// Names are trimmed; a code that is blank or absent is stored as null.
int64_t add_unit(const QString &name, const OptText &code);
void update_unit(int64_t id, const QString &name, const OptText &code);
// Products, active or not, that use the unit.
int64_t count_products_using_unit(int64_t id);
void delete_unit(int64_t id);

} // namespace catalogue
