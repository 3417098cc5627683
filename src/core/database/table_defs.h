/*
 * Describes each table once, as a TableInfo specialisation whose tuple pairs every SQL column name
 * with the row member that holds it. for_each_column in table.h walks that tuple, so an entry
 * added, moved or dropped here changes whatever is generated from the list. The compiler checks
 * that the member exists, but not that the quoted name fits it. References are plain table names,
 * so a table may refer to one described further down, as products does to suppliers. TableInfo has
 * no general definition, so mapping a row type that is not listed fails to compile.
 */
#pragma once

// The 24 tables: name, columns in their stored order, declared types, constraints and
// references. The DDL of init_db and every row mapping are derived from these lists.

#include "core/database/rows.h"

// Opens the specialisation and leaves the tuple's brace open, so the entries that follow stand
// outside the macro's arguments and may contain commas freely. The tuple's type is deduced from
// the entries, and a trailing comma is allowed in a braced list. The index list holds only its
// null end mark, so a table that needs an index is written out in full, like Product.
#define POS_TABLE(Row, table_name)                                                              \
    template <>                                                                                 \
    struct TableInfo<Row> {                                                                     \
        static constexpr const char *name = table_name;                                         \
        static constexpr const char *indexes[] = {nullptr};                                     \
        static constexpr auto columns = std::tuple{
// Closes the tuple, then the struct; the semicolon written after the macro's name ends the
// specialisation.
#define POS_TABLE_END                                                                           \
    };                                                                                          \
    }

// Unlike the macros, which are undefined at the end, these two short names stay visible to whoever
// includes the header.
constexpr unsigned NN = COL_NOT_NULL;
// The flags are separate bits, so they combine with a bitwise or: 1 | 2 gives 3.
constexpr unsigned NN_UNIQUE = COL_NOT_NULL | COL_UNIQUE;

POS_TABLE(Category, "categories")
    pk(&Category::id),
    col("name", &Category::name, "VARCHAR(100)", NN_UNIQUE),
POS_TABLE_END;

// Only the name is kept unique; code may be null and may repeat.
POS_TABLE(Unit, "units")
    pk(&Unit::id),
    col("name", &Unit::name, "VARCHAR(50)", NN_UNIQUE),
    col("code", &Unit::code, "VARCHAR(10)"),
POS_TABLE_END;

template <>
struct TableInfo<Product> {
    static constexpr const char *name = "products";
    // The list ends with a null pointer, as the macro's empty list does. The barcode column
    // carries no unique flag of its own: this index is what refuses a second product with the same
    // barcode text.
    static constexpr const char *indexes[] = {
        "CREATE UNIQUE INDEX ix_products_barcode ON products (barcode)", nullptr};
    // Of the amounts, only sale_price is declared NOT NULL; cost, tax, discount and stock may be
    // null in a stored row.
    static constexpr auto columns = std::tuple{
        pk(&Product::id),
        col("sku", &Product::sku, "VARCHAR(50)", NN_UNIQUE),
        col("barcode", &Product::barcode, "VARCHAR(50)"),
        col("name", &Product::name, "VARCHAR(150)", NN),
        fk("category_id", &Product::category_id, "categories"),
        fk("preferred_supplier_id", &Product::preferred_supplier_id, "suppliers"),
        fk("unit_id", &Product::unit_id, "units"),
        col("cost_price", &Product::cost_price, "FLOAT"),
        col("sale_price", &Product::sale_price, "FLOAT", NN),
        col("tax_rate", &Product::tax_rate, "FLOAT"),
        col("discount_percent", &Product::discount_percent, "FLOAT"),
        col("stock_qty", &Product::stock_qty, "FLOAT"),
        col("reorder_level", &Product::reorder_level, "FLOAT"),
        col("image_path", &Product::image_path, "VARCHAR(255)"),
        col("is_active", &Product::is_active, "BOOLEAN"),
    };
};

// A tier must have its product, threshold and price. No constraint here stops two tiers of one
// product from sharing a min_qty.
POS_TABLE(VolumePricingTier, "volume_pricing_tiers")
    pk(&VolumePricingTier::id),
    fk("product_id", &VolumePricingTier::product_id, "products", NN),
    col("min_qty", &VolumePricingTier::min_qty, "FLOAT", NN),
    col("unit_price", &VolumePricingTier::unit_price, "FLOAT", NN),
POS_TABLE_END;

// The role is plain text with no constraint on its values. The permission checks read
// user_permissions, not this column, so changing a role here grants or removes nothing until
// grant_role_template runs.
POS_TABLE(User, "users")
    pk(&User::id),
    col("name", &User::name, "VARCHAR(100)", NN),
    col("role", &User::role, "VARCHAR(20)", NN),
    col("pin_hash", &User::pin_hash, "VARCHAR(200)", NN),
    col("is_active", &User::is_active, "BOOLEAN"),
POS_TABLE_END;

// The code must stay unique: seed_permissions relies on a conflict on it to skip codes that are
// already stored.
POS_TABLE(Permission, "permissions")
    pk(&Permission::id),
    col("code", &Permission::code, "VARCHAR(50)", NN_UNIQUE),
    col("name", &Permission::name, "VARCHAR(100)", NN),
    col("description", &Permission::description, "VARCHAR(255)"),
POS_TABLE_END;

// One row per grant. The pair itself is not declared unique, but a repeated pair does no harm to
// the lookups in permissions.cpp: one stops at the first match and the other collects codes into a
// set.
POS_TABLE(UserPermission, "user_permissions")
    pk(&UserPermission::id),
    fk("user_id", &UserPermission::user_id, "users", NN),
    fk("permission_id", &UserPermission::permission_id, "permissions", NN),
POS_TABLE_END;

// Names may repeat, so the id is what tells two suppliers apart; the same holds for customers.
POS_TABLE(Supplier, "suppliers")
    pk(&Supplier::id),
    col("name", &Supplier::name, "VARCHAR(150)", NN),
    col("contact_person", &Supplier::contact_person, "VARCHAR(100)"),
    col("phone", &Supplier::phone, "VARCHAR(30)"),
    col("email", &Supplier::email, "VARCHAR(100)"),
    col("address", &Supplier::address, "VARCHAR(255)"),
    col("is_active", &Supplier::is_active, "BOOLEAN"),
POS_TABLE_END;

POS_TABLE(Customer, "customers")
    pk(&Customer::id),
    col("name", &Customer::name, "VARCHAR(150)", NN),
    col("phone", &Customer::phone, "VARCHAR(30)"),
    col("email", &Customer::email, "VARCHAR(100)"),
    col("address", &Customer::address, "VARCHAR(255)"),
    col("is_active", &Customer::is_active, "BOOLEAN"),
POS_TABLE_END;

POS_TABLE(StoreSettings, "store_settings")
    pk(&StoreSettings::id),
    col("address", &StoreSettings::address, "VARCHAR(255)"),
    col("city", &StoreSettings::city, "VARCHAR(100)"),
    col("country", &StoreSettings::country, "VARCHAR(100)"),
    col("phone", &StoreSettings::phone, "VARCHAR(30)"),
    col("email", &StoreSettings::email, "VARCHAR(100)"),
    col("website", &StoreSettings::website, "VARCHAR(150)"),
    col("receipt_printer_name", &StoreSettings::receipt_printer_name, "VARCHAR(255)"),
    col("theme_mode", &StoreSettings::theme_mode, "VARCHAR(10)"),
    col("currency_country", &StoreSettings::currency_country, "VARCHAR(100)"),
    col("currency_code", &StoreSettings::currency_code, "VARCHAR(10)"),
    col("currency_symbol", &StoreSettings::currency_symbol, "VARCHAR(20)"),
    col("blind_count", &StoreSettings::blind_count, "BOOLEAN"),
    col("drawer_through_printer", &StoreSettings::drawer_through_printer, "BOOLEAN"),
POS_TABLE_END;

// The supplier is required, while the user who created the order may be null.
POS_TABLE(PurchaseOrder, "purchase_orders")
    pk(&PurchaseOrder::id),
    col("po_number", &PurchaseOrder::po_number, "VARCHAR(30)", NN_UNIQUE),
    fk("supplier_id", &PurchaseOrder::supplier_id, "suppliers", NN),
    col("status", &PurchaseOrder::status, "VARCHAR(20)"),
    col("order_date", &PurchaseOrder::order_date, "DATETIME"),
    col("expected_date", &PurchaseOrder::expected_date, "DATETIME"),
    col("notes", &PurchaseOrder::notes, "TEXT"),
    fk("created_by_id", &PurchaseOrder::created_by_id, "users"),
    col("created_at", &PurchaseOrder::created_at, "DATETIME"),
POS_TABLE_END;

// Ordered and received quantities are separate columns, so a part delivery can be recorded without
// altering the order: 10 ordered and 4 received leaves 6. qty_received may be null.
POS_TABLE(PurchaseOrderItem, "purchase_order_items")
    pk(&PurchaseOrderItem::id),
    fk("po_id", &PurchaseOrderItem::po_id, "purchase_orders"),
    fk("product_id", &PurchaseOrderItem::product_id, "products"),
    col("qty_ordered", &PurchaseOrderItem::qty_ordered, "FLOAT", NN),
    col("unit_cost", &PurchaseOrderItem::unit_cost, "FLOAT", NN),
    col("qty_received", &PurchaseOrderItem::qty_received, "FLOAT"),
POS_TABLE_END;

// The closing columns are nullable, so a shift can be stored before it has closing figures.
// held_open_at_close is an INTEGER, not a BOOLEAN like the yes/no columns of other tables.
POS_TABLE(Shift, "shifts")
    pk(&Shift::id),
    fk("cashier_id", &Shift::cashier_id, "users"),
    col("opening_cash", &Shift::opening_cash, "FLOAT"),
    col("closing_cash", &Shift::closing_cash, "FLOAT"),
    col("opened_at", &Shift::opened_at, "DATETIME"),
    col("closed_at", &Shift::closed_at, "DATETIME"),
    col("z_number", &Shift::z_number, "INTEGER"),
    col("store_total_at_close", &Shift::store_total_at_close, "FLOAT"),
    col("held_open_at_close", &Shift::held_open_at_close, "INTEGER"),
    col("till_name", &Shift::till_name, "VARCHAR(100)"),
POS_TABLE_END;

// customer_name stands beside customer_id and both may be null, so a sale can carry a name without
// a customers row. The invoice number is the one value besides the id that no two sales may share.
POS_TABLE(Sale, "sales")
    pk(&Sale::id),
    col("invoice_no", &Sale::invoice_no, "VARCHAR(30)", NN_UNIQUE),
    fk("cashier_id", &Sale::cashier_id, "users"),
    fk("shift_id", &Sale::shift_id, "shifts"),
    col("subtotal", &Sale::subtotal, "FLOAT"),
    col("tax_total", &Sale::tax_total, "FLOAT"),
    col("discount_total", &Sale::discount_total, "FLOAT"),
    col("grand_total", &Sale::grand_total, "FLOAT"),
    col("payment_status", &Sale::payment_status, "VARCHAR(20)"),
    fk("customer_id", &Sale::customer_id, "customers"),
    col("customer_name", &Sale::customer_name, "VARCHAR(100)"),
    col("notes", &Sale::notes, "TEXT"),
    col("created_at", &Sale::created_at, "DATETIME"),
    col("overall_discount", &Sale::overall_discount, "FLOAT"),
POS_TABLE_END;

// Price and tax rate are stored with the line, so a later change to the product's own price or
// rate does not alter what was sold.
POS_TABLE(SaleItem, "sale_items")
    pk(&SaleItem::id),
    fk("sale_id", &SaleItem::sale_id, "sales"),
    fk("product_id", &SaleItem::product_id, "products"),
    col("qty", &SaleItem::qty, "FLOAT", NN),
    col("unit_price", &SaleItem::unit_price, "FLOAT", NN),
    col("tax_amount", &SaleItem::tax_amount, "FLOAT"),
    col("line_total", &SaleItem::line_total, "FLOAT", NN),
    col("tax_rate", &SaleItem::tax_rate, "FLOAT"),
POS_TABLE_END;

// sale_id is not unique, so one sale can be settled by several payments, each with its own method
// and amount.
POS_TABLE(Payment, "payments")
    pk(&Payment::id),
    fk("sale_id", &Payment::sale_id, "sales"),
    col("method", &Payment::method, "VARCHAR(20)", NN),
    col("amount", &Payment::amount, "FLOAT", NN),
POS_TABLE_END;

// reference_id is a plain integer without a declared target, so the database does not check that
// it points at an existing row. Code that fills it must keep the number meaningful together with
// the reason.
POS_TABLE(InventoryLedger, "inventory_ledger")
    pk(&InventoryLedger::id),
    fk("product_id", &InventoryLedger::product_id, "products"),
    col("change_qty", &InventoryLedger::change_qty, "FLOAT", NN),
    col("reason", &InventoryLedger::reason, "VARCHAR(30)", NN),
    col("reference_id", &InventoryLedger::reference_id, "INTEGER"),
    col("notes", &InventoryLedger::notes, "TEXT"),
    col("created_at", &InventoryLedger::created_at, "DATETIME"),
POS_TABLE_END;

// Refers to the sale, the sold line and the product separately, and each may be null. Nothing in
// the table itself makes the three agree with one another.
POS_TABLE(Return, "returns")
    pk(&Return::id),
    fk("sale_id", &Return::sale_id, "sales"),
    fk("sale_item_id", &Return::sale_item_id, "sale_items"),
    fk("product_id", &Return::product_id, "products"),
    col("qty", &Return::qty, "FLOAT", NN),
    col("reason", &Return::reason, "VARCHAR(200)"),
    col("restocked", &Return::restocked, "BOOLEAN"),
    fk("created_by_id", &Return::created_by_id, "users"),
    col("created_at", &Return::created_at, "DATETIME"),
POS_TABLE_END;

POS_TABLE(HeldSale, "held_sales")
    pk(&HeldSale::id),
    fk("cashier_id", &HeldSale::cashier_id, "users"),
    col("label", &HeldSale::label, "VARCHAR(100)"),
    col("discount_total", &HeldSale::discount_total, "FLOAT"),
    col("created_at", &HeldSale::created_at, "DATETIME"),
POS_TABLE_END;

// Keeps the product and quantity but no price or tax, so those cannot be restored from this row
// and must come from elsewhere when the sale is resumed.
POS_TABLE(HeldSaleItem, "held_sale_items")
    pk(&HeldSaleItem::id),
    fk("held_sale_id", &HeldSaleItem::held_sale_id, "held_sales"),
    fk("product_id", &HeldSaleItem::product_id, "products"),
    col("qty", &HeldSaleItem::qty, "FLOAT", NN),
POS_TABLE_END;

// Supplier and product are required but the purchase order is not, so goods can go back without
// naming the order they came on.
POS_TABLE(PurchaseReturn, "purchase_returns")
    pk(&PurchaseReturn::id),
    fk("supplier_id", &PurchaseReturn::supplier_id, "suppliers", NN),
    fk("product_id", &PurchaseReturn::product_id, "products", NN),
    fk("po_id", &PurchaseReturn::po_id, "purchase_orders"),
    col("qty", &PurchaseReturn::qty, "FLOAT", NN),
    col("unit_cost", &PurchaseReturn::unit_cost, "FLOAT", NN),
    col("reason", &PurchaseReturn::reason, "VARCHAR(255)"),
    fk("created_by_id", &PurchaseReturn::created_by_id, "users"),
    col("created_at", &PurchaseReturn::created_at, "DATETIME"),
POS_TABLE_END;

// A movement must belong to a shift, while the user may be null. The register events below may
// lack both.
POS_TABLE(CashMovement, "cash_movements")
    pk(&CashMovement::id),
    fk("shift_id", &CashMovement::shift_id, "shifts", NN),
    fk("user_id", &CashMovement::user_id, "users"),
    col("kind", &CashMovement::kind, "VARCHAR(10)", NN),
    col("amount", &CashMovement::amount, "FLOAT", NN),
    col("reason", &CashMovement::reason, "VARCHAR(200)"),
    col("created_at", &CashMovement::created_at, "DATETIME"),
POS_TABLE_END;

POS_TABLE(RegisterEvent, "register_events")
    pk(&RegisterEvent::id),
    fk("shift_id", &RegisterEvent::shift_id, "shifts"),
    fk("user_id", &RegisterEvent::user_id, "users"),
    col("kind", &RegisterEvent::kind, "VARCHAR(20)", NN),
    col("lines", &RegisterEvent::lines, "INTEGER"),
    col("amount", &RegisterEvent::amount, "FLOAT"),
    col("created_at", &RegisterEvent::created_at, "DATETIME"),
POS_TABLE_END;

// The unique prefix gives each one a single kind. Being an integer, it cannot keep leading zeros:
// 02 and 2 are the same prefix.
POS_TABLE(ScaleLabelPrefix, "scale_label_prefixes")
    pk(&ScaleLabelPrefix::id),
    col("prefix", &ScaleLabelPrefix::prefix, "INTEGER", NN_UNIQUE),
    col("kind", &ScaleLabelPrefix::kind, "VARCHAR(10)", NN),
POS_TABLE_END;

#undef POS_TABLE
#undef POS_TABLE_END
