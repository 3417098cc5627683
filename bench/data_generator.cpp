#include "data_generator.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "core/database/schema.h"
#include "core/permissions.h"
#include "services/admin/users.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cstdio>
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

namespace
{
QString shop_marker(const ShopSize &size)
{
    return u"products %1, sales %2, lines %3\n"_s.arg(size.catalogue.products)
        .arg(size.sales)
        .arg(size.lines_per_sale);
}

// "2023-01-01 00:00:00.000000" plus `seconds`, and the invoice number of that local time.
struct Stamp {
    std::string created_at;
    std::string invoice_no;
};
Stamp stamp_at(const QDateTime &start, int64_t seconds)
{
    const QDateTime t = start.addSecs(seconds);
    return {t.toString(u"yyyy-MM-dd HH:mm:ss.000000"_s).toStdString(),
            "INV-" + t.toString(u"yyyyMMddHHmmss"_s).toStdString()};
}
} // namespace

QString big_shop_dir()
{
    const QString env = qEnvironmentVariable("POS_BENCH_DATA");
    return env.isEmpty() ? QDir::current().absoluteFilePath(u"bench-data"_s) : env;
}

QString big_shop(const QString &dir, const ShopSize &size)
{
    const QString marker_path = dir + u"/complete.txt"_s;
    {
        QFile marker(marker_path);
        if (marker.open(QIODevice::ReadOnly) &&
            QString::fromUtf8(marker.readAll()) == shop_marker(size)) {
            close_db_connection();
            set_app_dir_override(dir);
            return dir;
        }
    }
    std::fprintf(stderr, "Generating the big shop in %s (once)...\n", qPrintable(dir));
    close_db_connection();
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    generate_catalogue(dir, size.catalogue);

    auto &db = db_connection();
    // Only for generating: nothing here needs to survive a crash, the marker is written last.
    db.exec("PRAGMA synchronous = OFF");
    db.exec("PRAGMA journal_mode = OFF");
    db.exec("PRAGMA cache_size = -262144");
    // The secondary indexes are built once at the end, faster than kept up row by row.
    for (const char *ix : {"ix_sales_created_at", "ix_sales_customer_id", "ix_sale_items_sale_id",
                           "ix_sale_items_product_id", "ix_payments_sale_id",
                           "ix_inventory_ledger_product_id"})
        db.exec(std::string("DROP INDEX IF EXISTS ") + ix);
    {
        auto s = get_session();
        const auto cashier = dbmap::scalar<int64_t>(s, "SELECT min(id) FROM users").value_or(1);
        auto sale = s.prepare(
            "INSERT INTO sales (id, invoice_no, cashier_id, subtotal, tax_total, discount_total, "
            "grand_total, payment_status, customer_name, created_at) "
            "VALUES (?, ?, ?, ?, ?, 0, ?, 'paid', 'Walk-in Customer', ?)");
        auto item = s.prepare("INSERT INTO sale_items (sale_id, product_id, qty, unit_price, "
                              "tax_amount, line_total) VALUES (?, ?, ?, ?, ?, ?)");
        auto move = s.prepare("INSERT INTO inventory_ledger (product_id, change_qty, reason, "
                              "reference_id, created_at) VALUES (?, ?, 'sale', ?, ?)");
        auto payment =
            s.prepare("INSERT INTO payments (sale_id, method, amount) VALUES (?, ?, ?)");
        const char *methods[] = {"cash", "card", "other"};
        const QDateTime start(QDate(2023, 1, 1), QTime(0, 0), QTimeZone::utc()); // no repeated hour
        uint64_t random = 88172645463325252ull;
        for (int64_t id = 1; id <= size.sales; ++id) {
            const Stamp when = stamp_at(start, (id - 1) * 90);
            double total = 0;
            for (int l = 0; l < size.lines_per_sale; ++l) {
                random ^= random << 13;
                random ^= random >> 7;
                random ^= random << 17;
                const int64_t product = int64_t(1 + random % uint64_t(size.catalogue.products));
                const double qty = double(1 + random % 3);
                const double price = 1.0 + double(product % 997) * 0.25;
                total += qty * price;
                item.reset();
                dbmap::bind_all(item, id, product, qty, price, 0.0, qty * price);
                item.exec();
                move.reset();
                dbmap::bind_all(move, product, -qty, id, when.created_at);
                move.exec();
            }
            sale.reset();
            dbmap::bind_all(sale, id, when.invoice_no, cashier, total, 0.0, total,
                            when.created_at);
            sale.exec();
            payment.reset();
            dbmap::bind_all(payment, id, methods[id % 3], total);
            payment.exec();
        }
        s.commit();
    }
    init_db(); // builds the indexes dropped above, as a first start on such a file would
    close_db_connection();
    QFile marker(marker_path);
    if (marker.open(QIODevice::WriteOnly))
        marker.write(shop_marker(size).toUtf8());
    set_app_dir_override(dir);
    std::fprintf(stderr, "Big shop ready.\n");
    return dir;
}

void add_customers(int count)
{
    auto s = get_session();
    auto st = s.prepare("INSERT INTO customers (name, is_active) VALUES (?, 1)");
    for (int i = 1; i <= count; ++i) {
        st.reset();
        dbmap::bind_all(st, u"Customer %1"_s.arg(i, 5, 10, QChar(u'0')));
        st.exec();
    }
    s.commit();
}

int step_all_rows(const char *sql)
{
    auto s = get_session();
    auto st = s.prepare(sql);
    int rows = 0;
    while (st.executeStep())
        ++rows;
    return rows;
}
