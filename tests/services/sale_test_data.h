/*
 * Each helper opens its own session and commits before returning, so the rows are stored by the
 * time a test calls the code it checks. The ids handed back link the rows: a category's id goes
 * into a product's spec, and a product's id selects the row to update later.
 */
#pragma once

// Small catalogue factories for the register's tests.

#include "core/database/mapper.h"

#include <QString>

#include <utility>
#include <vector>

struct ProductSpec {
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

inline int64_t add_product(const ProductSpec &spec)
{
    auto s = get_session();
    Product p;
    p.name = spec.name;
    p.sku = spec.sku.isEmpty() ? QStringLiteral("SKU-") + spec.name : spec.sku;
    p.barcode = spec.barcode;
    p.sale_price = spec.price;
    p.discount_percent = spec.discount;
    p.tax_rate = spec.tax;
    p.stock_qty = spec.stock;
    p.reorder_level = spec.reorder;
    p.is_active = spec.active;
    p.category_id = spec.category_id;
    p.image_path = spec.image_path;
    dbmap::insert(s, p);
    for (const auto &[min_qty, unit_price] : spec.tiers) {
        // The product must be inserted first: each tier row carries p.id, which the insert fills
        // in. One commit covers the product and its tiers.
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
    // The id must belong to an existing product, as the result is dereferenced directly. Loading
    // the whole row lets the update write the other fields back unchanged.
    Product p = *dbmap::find<Product>(s, id);
    p.sale_price = price;
    p.is_active = active;
    dbmap::update(s, p);
    s.commit();
}
