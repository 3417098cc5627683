#pragma once

// Rows written straight into pos.db for the returns and reports tests: sales with their lines
// and payments, returns, purchase orders and purchase returns, each with the values given.

#include "core/database/mapper.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace report_data
{

inline int64_t add_user_row(const QString &name)
{
    auto s = get_session();
    User u;
    u.name = name;
    u.pin_hash = QStringLiteral("x");
    dbmap::insert(s, u);
    s.commit();
    return u.id;
}

inline int64_t add_product_row(const QString &name, double price = 100.0, double cost = 60.0,
                               double stock = 10.0, bool active = true)
{
    auto s = get_session();
    Product p;
    p.sku = QStringLiteral("SKU-") + name;
    p.name = name;
    p.sale_price = price;
    p.cost_price = cost;
    p.stock_qty = stock;
    p.is_active = active;
    dbmap::insert(s, p);
    s.commit();
    return p.id;
}

struct SaleData {
    QString invoice_no;
    QString created_at; // as stored, "YYYY-MM-DD HH:MM:SS.ffffff"
    std::optional<int64_t> cashier_id{};
    std::optional<QString> customer_name = QStringLiteral("Walk-in Customer");
    double subtotal = 0, discount = 0, tax = 0, grand_total = 0;
    QString notes{};
    QString status = QStringLiteral("paid");
};

inline int64_t add_sale_row(const SaleData &d)
{
    auto s = get_session();
    Sale sale;
    sale.invoice_no = d.invoice_no;
    sale.cashier_id = d.cashier_id;
    sale.subtotal = d.subtotal;
    sale.discount_total = d.discount;
    sale.tax_total = d.tax;
    sale.grand_total = d.grand_total;
    sale.payment_status = d.status;
    sale.customer_name = d.customer_name;
    if (!d.notes.isEmpty())
        sale.notes = d.notes;
    sale.created_at = d.created_at;
    dbmap::insert(s, sale);
    s.commit();
    return sale.id;
}

inline int64_t add_line_row(int64_t sale_id, std::optional<int64_t> product_id, double qty,
                            double unit_price, double line_total, double tax = 0.0)
{
    auto s = get_session();
    SaleItem item;
    item.sale_id = sale_id;
    item.product_id = product_id;
    item.qty = qty;
    item.unit_price = unit_price;
    item.tax_amount = tax;
    item.line_total = line_total;
    dbmap::insert(s, item);
    s.commit();
    return item.id;
}

inline void add_payment_row(int64_t sale_id, const QString &method, double amount)
{
    auto s = get_session();
    Payment p;
    p.sale_id = sale_id;
    p.method = method;
    p.amount = amount;
    dbmap::insert(s, p);
    s.commit();
}

inline int64_t add_return_row(std::optional<int64_t> sale_id, std::optional<int64_t> item_id,
                              std::optional<int64_t> product_id, double qty, bool restocked,
                              std::optional<int64_t> user_id, const QString &created_at)
{
    auto s = get_session();
    Return r;
    r.sale_id = sale_id;
    r.sale_item_id = item_id;
    r.product_id = product_id;
    r.qty = qty;
    r.restocked = restocked;
    r.created_by_id = user_id;
    r.created_at = created_at;
    dbmap::insert(s, r);
    s.commit();
    return r.id;
}

inline int64_t add_supplier_row(const QString &name)
{
    auto s = get_session();
    Supplier sup;
    sup.name = name;
    dbmap::insert(s, sup);
    s.commit();
    return sup.id;
}

inline int64_t add_po_row(const QString &number, int64_t supplier_id, const QString &status,
                          const QString &order_date, std::optional<int64_t> created_by = {},
                          const QString &notes = {})
{
    auto s = get_session();
    PurchaseOrder po;
    po.po_number = number;
    po.supplier_id = supplier_id;
    po.status = status;
    po.order_date = order_date;
    po.created_by_id = created_by;
    if (!notes.isEmpty())
        po.notes = notes;
    dbmap::insert(s, po);
    s.commit();
    return po.id;
}

inline void add_po_line_row(int64_t po_id, std::optional<int64_t> product_id, double ordered,
                            double unit_cost, double received = 0.0)
{
    auto s = get_session();
    PurchaseOrderItem item;
    item.po_id = po_id;
    item.product_id = product_id;
    item.qty_ordered = ordered;
    item.unit_cost = unit_cost;
    item.qty_received = received;
    dbmap::insert(s, item);
    s.commit();
}

inline void add_purchase_return_row(int64_t supplier_id, int64_t product_id, double qty,
                                    double unit_cost, const QString &created_at)
{
    auto s = get_session();
    PurchaseReturn r;
    r.supplier_id = supplier_id;
    r.product_id = product_id;
    r.qty = qty;
    r.unit_cost = unit_cost;
    r.created_at = created_at;
    dbmap::insert(s, r);
    s.commit();
}

inline void delete_product_row(int64_t id)
{
    auto s = get_session();
    dbmap::remove<Product>(s, id);
    s.commit();
}

inline double stock_of(int64_t product_id)
{
    auto s = get_session();
    return dbmap::scalar<double>(s, "SELECT stock_qty FROM products WHERE id = ?", product_id)
        .value_or(-999.0);
}

} // namespace report_data
