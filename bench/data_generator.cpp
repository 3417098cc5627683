#include "data_generator.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "core/database/schema.h"
#include "core/permissions.h"
#include "services/users.h"

#include <QDir>
#include <QTemporaryDir>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;

QString generate_catalogue(const QString &dir, const CatalogueSize &size)
{
    close_db_connection();
    set_app_dir_override(dir);
    init_db();
    seed_permissions();
    ensure_first_admin();
    auto s = get_session();
    for (int c = 1; c <= size.categories; ++c) {
        Category cat{0, u"Category %1"_s.arg(c, 2, 10, QChar(u'0'))};
        dbmap::insert(s, cat);
    }
    for (int u = 1; u <= size.units; ++u) {
        Unit unit{0, u"Unit %1"_s.arg(u), u"U%1"_s.arg(u)};
        dbmap::insert(s, unit);
    }
    auto product = s.prepare(
        "INSERT INTO products (sku, barcode, name, category_id, unit_id, cost_price, sale_price, "
        "tax_rate, discount_percent, stock_qty, reorder_level, is_active) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    auto tier = s.prepare(
        "INSERT INTO volume_pricing_tiers (product_id, min_qty, unit_price) VALUES (?, ?, ?)");
    const int inactive_every = size.inactive_share > 0 ? int(1.0 / size.inactive_share) : 0;
    const int tier_every = size.tier_share > 0 ? int(1.0 / size.tier_share) : 0;
    for (int i = 1; i <= size.products; ++i) {
        const double price = 1.0 + (i % 997) * 0.25;
        product.reset();
        dbmap::bind_all(product, u"SKU%1"_s.arg(i, 6, 10, QChar(u'0')),
                        u"89%1"_s.arg(i, 10, 10, QChar(u'0')), u"Product %1"_s.arg(i, 6, 10, QChar(u'0')),
                        int64_t(1 + i % size.categories), int64_t(1 + i % size.units),
                        price * 0.6, price, double(i % 3) * 5.0, double(i % 4) * 2.5,
                        double(i % 50), 5.0, !(inactive_every && i % inactive_every == 0));
        product.exec();
        if (tier_every && i % tier_every == 0) {
            const int64_t id = s.last_insert_id();
            for (const auto &[min_qty, factor] : {std::pair{10.0, 0.9}, std::pair{50.0, 0.8}}) {
                tier.reset();
                dbmap::bind_all(tier, id, min_qty, price * factor);
                tier.exec();
            }
        }
    }
    s.commit();
    return dir;
}

QString shared_catalogue(const CatalogueSize &size)
{
    static std::map<int, std::unique_ptr<QTemporaryDir>> made;
    auto &slot = made[size.products];
    if (!slot) {
        slot = std::make_unique<QTemporaryDir>();
        generate_catalogue(slot->path(), size);
    } else {
        close_db_connection();
        set_app_dir_override(slot->path());
    }
    return slot->path();
}
