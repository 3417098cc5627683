#pragma once

// Small catalogue factories for the register's tests.

#include "core/database/mapper.h"

#include <QString>

#include <utility>
#include <vector>

struct ProductData {
    QString name{};
    OptText barcode{};
    double price = 10.0;
    double discount = 0.0;
    double tax = 0.0;
    double stock = 10.0;
    double reorder = 5.0;
    bool active = true;
    OptInt category_id{};
    OptText image_path{};
    std::vector<std::pair<double, double>> tiers{}; // (min_qty, unit_price)
    QString sku{};                                  // "SKU-{name}" when empty
};

inline int64_t add_product(const ProductData &product)
{
    auto s = get_session();
    Product p;
    p.name = product.name;
    p.sku = product.sku.isEmpty() ? QStringLiteral("SKU-") + product.name : product.sku;
    p.barcode = product.barcode;
    p.sale_price = product.price;
    p.discount_percent = product.discount;
    p.tax_rate = product.tax;
    p.stock_qty = product.stock;
    p.reorder_level = product.reorder;
    p.is_active = product.active;
    p.category_id = product.category_id;
    p.image_path = product.image_path;
    dbmap::insert(s, p);
    for (const auto &[min_qty, unit_price] : product.tiers) {
        VolumePricingTier t{0, p.id, min_qty, unit_price};
        dbmap::insert(s, t);
    }
    s.commit();
    return p.id;
}

inline int64_t add_category(const QString &name)
{
    auto s = get_session();
    Category c{0, name};
    dbmap::insert(s, c);
    s.commit();
    return c.id;
}

inline void update_product(int64_t id, double price, bool active)
{
    auto s = get_session();
    Product p = *dbmap::find<Product>(s, id);
    p.sale_price = price;
    p.is_active = active;
    dbmap::update(s, p);
    s.commit();
}
