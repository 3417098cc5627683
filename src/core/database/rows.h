#pragma once

// Plain value types, one per table, fields named as the columns. Nullable columns and columns
// with an application default are optional: an unset value takes the default on insert.
// `id` is 0 until the row has been written.

#include "core/database/table.h"

#include <QString>

#include <cstdint>
#include <optional>

using OptInt = std::optional<int64_t>;
using OptDouble = std::optional<double>;
using OptBool = std::optional<bool>;
using OptText = std::optional<QString>;

// ---- reference tables ----

struct Category {
    int64_t id = 0;
    QString name;
};

struct Unit {
    int64_t id = 0;
    QString name;
    OptText code;
};

struct Product {
    int64_t id = 0;
    QString sku;
    OptText barcode;
    QString name;
    OptInt category_id;
    OptInt preferred_supplier_id;
    OptInt unit_id;
    OptDouble cost_price;
    double sale_price = 0.0;
    OptDouble tax_rate;
    OptDouble discount_percent;
    OptDouble stock_qty;
    OptDouble reorder_level;
    OptText image_path;
    OptBool is_active;
};

struct VolumePricingTier {
    int64_t id = 0;
    int64_t product_id = 0;
    double min_qty = 0.0;
    double unit_price = 0.0;
};

struct User {
    int64_t id = 0;
    QString name;
    OptText role;
    QString pin_hash;
    OptBool is_active;
};

struct Permission {
    int64_t id = 0;
    QString code;
    QString name;
    OptText description;
};

struct UserPermission {
    int64_t id = 0;
    int64_t user_id = 0;
    int64_t permission_id = 0;
};

struct Supplier {
    int64_t id = 0;
    QString name;
    OptText contact_person;
    OptText phone;
    OptText email;
    OptText address;
    OptBool is_active;
};

struct Customer {
    int64_t id = 0;
    QString name;
    OptText phone;
    OptText email;
    OptText address;
    OptBool is_active;
};

struct StoreSettings {
    int64_t id = 0;
    OptText address;
    OptText city;
    OptText country;
    OptText phone;
    OptText email;
    OptText website;
    OptText receipt_printer_name;
    OptText theme_mode;
    OptText currency_country;
    OptText currency_code;
    OptText currency_symbol;
    OptBool blind_count;            // Close Shift asks the counted cash before any figure
    OptBool drawer_through_printer; // the cash drawer opens on a pulse from the receipt printer
};

// ---- transaction tables ----

struct PurchaseOrder {
    int64_t id = 0;
    QString po_number;
    int64_t supplier_id = 0;
    OptText status;
    OptText order_date;
    OptText expected_date;
    OptText notes;
    OptInt created_by_id;
    OptText created_at;
};

struct PurchaseOrderItem {
    int64_t id = 0;
    OptInt po_id;
    OptInt product_id;
    double qty_ordered = 0.0;
    double unit_cost = 0.0;
    OptDouble qty_received;
};

struct Shift {
    int64_t id = 0;
    OptInt cashier_id;
    OptDouble opening_cash;
    OptDouble closing_cash;
    OptText opened_at;
    OptText closed_at;
    OptInt z_number;                // set when closed: 1, 2, ... across the store
    OptDouble store_total_at_close; // every sale's grand total in the store, when closed
    OptInt held_open_at_close;      // the cashier's held sales still open, when closed
    OptText till_name;              // the till that opened it, where tills share a server
};

struct Sale {
    int64_t id = 0;
    QString invoice_no;
    OptInt cashier_id;
    OptInt shift_id;
    OptDouble subtotal;
    OptDouble tax_total;
    OptDouble discount_total;
    OptDouble grand_total;
    OptText payment_status;
    OptInt customer_id;
    OptText customer_name;
    OptText notes;
    OptText created_at;
    OptDouble overall_discount; // the overall discount amount within discount_total
};

struct SaleItem {
    int64_t id = 0;
    OptInt sale_id;
    OptInt product_id;
    double qty = 0.0;
    double unit_price = 0.0;
    OptDouble tax_amount;
    double line_total = 0.0;
    OptDouble tax_rate; // the percentage the line was taxed at
};

struct Payment {
    int64_t id = 0;
    OptInt sale_id;
    QString method;
    double amount = 0.0;
};

struct InventoryLedger {
    int64_t id = 0;
    OptInt product_id;
    double change_qty = 0.0;
    QString reason;
    OptInt reference_id;
    OptText notes;
    OptText created_at;
};

struct Return {
    int64_t id = 0;
    OptInt sale_id;
    OptInt sale_item_id;
    OptInt product_id;
    double qty = 0.0;
    OptText reason;
    OptBool restocked;
    OptInt created_by_id;
    OptText created_at;
};

struct HeldSale {
    int64_t id = 0;
    OptInt cashier_id;
    OptText label;
    OptDouble discount_total;
    OptText created_at;
};

// Cash put into or taken out of the drawer during a shift, apart from sales and refunds.
struct CashMovement {
    int64_t id = 0;
    OptInt shift_id;
    OptInt user_id;
    OptText kind; // "in" or "out"
    OptDouble amount;
    OptText reason;
    OptText created_at;
};

// What happened at the register besides sales: the drawer opened without a sale ("no_sale"), a
// cart cleared ("cart_cleared") or a line removed ("line_removed"), with the lines and the
// amount they came to as shown.
struct RegisterEvent {
    int64_t id = 0;
    OptInt shift_id;
    OptInt user_id;
    OptText kind;
    OptInt lines;
    OptDouble amount;
    OptText created_at;
};

// A scale-label prefix (20 to 29) in use and what its labels carry: "price" (cents) or
// "weight" (grams).
struct ScaleLabelPrefix {
    int64_t id = 0;
    int64_t prefix = 0;
    QString kind;
};
inline const QString SCALE_PRICE_KIND = QStringLiteral("price");   // price in cents
inline const QString SCALE_WEIGHT_KIND = QStringLiteral("weight"); // weight in grams
inline constexpr int FIRST_SCALE_PREFIX = 20;
inline constexpr int LAST_SCALE_PREFIX = 29;

struct HeldSaleItem {
    int64_t id = 0;
    OptInt held_sale_id;
    OptInt product_id;
    double qty = 0.0;
};

struct PurchaseReturn {
    int64_t id = 0;
    int64_t supplier_id = 0;
    int64_t product_id = 0;
    OptInt po_id;
    double qty = 0.0;
    double unit_cost = 0.0;
    OptText reason;
    OptInt created_by_id;
    OptText created_at;
};

// Application defaults, applied by the insert helpers to every unset column that has one.
void apply_defaults(Category &);
void apply_defaults(Unit &);
void apply_defaults(Product &);
void apply_defaults(VolumePricingTier &);
void apply_defaults(User &);
void apply_defaults(Permission &);
void apply_defaults(UserPermission &);
void apply_defaults(Supplier &);
void apply_defaults(Customer &);
void apply_defaults(StoreSettings &);
void apply_defaults(PurchaseOrder &);
void apply_defaults(PurchaseOrderItem &);
void apply_defaults(Shift &);
void apply_defaults(Sale &);
void apply_defaults(SaleItem &);
void apply_defaults(Payment &);
void apply_defaults(InventoryLedger &);
void apply_defaults(Return &);
void apply_defaults(HeldSale &);
void apply_defaults(HeldSaleItem &);
void apply_defaults(PurchaseReturn &);
void apply_defaults(CashMovement &);
void apply_defaults(RegisterEvent &);
void apply_defaults(ScaleLabelPrefix &);

#include "core/database/table_defs.h"
