// The crash test's worker: records sales and the other writes through the services the screens
// use (stock adjustments, held sales, sales returns, receipts, returns to suppliers, spreadsheet
// imports, backups), endlessly, until the driver kills it. Each write it finished is reported on
// stdout ("SALE {invoice_no}", "HELD {label}", ...) only after its service returned, so the driver
// knows what must be in the file.
//
//   crash_worker {folder} setup                creates pos.db with a catalogue, then exits
//   crash_worker {folder} run {seed}           writes until killed
//   crash_worker {folder} writes {seed} {n}    makes n writes beside other workers, then exits;
//                                              a write that fails is reported as "ERROR ..."
//   crash_worker {folder} start                what the program does at start-up: removes what
//                                              a killed backup left, opens the database
//   crash_worker {folder} two-backups          writes backups/A.zip (sale INV-A), then
//                                              backups/B.zip (sales INV-A and INV-B)
//   crash_worker {folder} restores             restores A and B in turn until killed

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/session.h"
#include "core/database/mapper.h"
#include "core/database/schema.h"
#include "core/database/snapshot.h"
#include "core/permissions.h"
#include "core/pricing.h"
#include "services/admin/backup_service.h"
#include "services/admin/users.h"
#include "services/catalogue/bulk_import.h"
#include "services/catalogue/catalogue.h"
#include "services/catalogue/spreadsheet_templates.h"
#include "services/catalogue/stock.h"
#include "services/contacts.h"
#include "services/customers/sales_returns.h"
#include "services/purchasing/purchase_returns.h"
#include "services/purchasing/purchasing.h"
#include "services/register/checkout.h"
#include "services/register/held_sales.h"
#include "services/register/register_lookup.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QVariantMap>

#include <cstdio>
#include <exception>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

constexpr int PRODUCTS = 40;
constexpr int ORDERS = 20; // open purchase orders that receipts draw on, never complete

void report(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void setup()
{
    init_db();
    seed_permissions();
    ensure_first_admin();
    for (int i = 1; i <= PRODUCTS; ++i) {
        QVariantMap data;
        data[u"sku"_s] = u"CR-%1"_s.arg(i);
        data[u"name"_s] = u"Crash item %1"_s.arg(i);
        data[u"cost_price"_s] = 1.0 + i;
        data[u"sale_price"_s] = 2.5 + i;
        data[u"tax_rate"_s] = double(i % 3) * 5.0;
        data[u"discount_percent"_s] = double(i % 4) * 2.5;
        data[u"reorder_level"_s] = 5.0;
        data[u"is_active"_s] = true;
        std::vector<VolumeTier> tiers;
        if (i % 5 == 0)
            tiers = {{10.0, 1.5 + i}, {20.0, 1.0 + i}};
        const int64_t id = catalogue::create_product(data, tiers);
        stock::record_adjustment(id, 500.0, u"opening stock"_s);
    }
    const int64_t supplier_id =
        ContactRecords<Supplier>::create({{u"name"_s, u"Crash Supplies"_s}});
    for (int i = 0; i < ORDERS; ++i) {
        std::vector<purchasing::NewLine> lines;
        for (int l = 0; l < 3; ++l)
            lines.push_back({(i * 3 + l) % PRODUCTS + 1, {}, 1000000.0, 1.0 + l});
        // Numbered by hand: create_order numbers orders by the second.
        auto s = get_session();
        PurchaseOrder po;
        po.po_number = u"PO-CRASH-%1"_s.arg(i + 1);
        po.supplier_id = supplier_id;
        po.status = purchasing::STATUS_ORDERED;
        dbmap::insert(s, po);
        for (const auto &line : lines) {
            PurchaseOrderItem item;
            item.po_id = po.id;
            item.product_id = line.product_id;
            item.qty_ordered = line.qty_ordered;
            item.unit_cost = line.unit_cost;
            item.qty_received = 0.0;
            dbmap::insert(s, item);
        }
        s.commit();
    }
}

class Worker
{
public:
    // `clock_base`: where this worker's invoice clock starts, in seconds after 2031-01-01
    // (workers writing side by side each get their own span of numbers).
    explicit Worker(unsigned seed, qint64 clock_base = 0)
        : rng_(seed), seed_(seed), clock_base_(clock_base)
    {
        auto s = get_session();
        // Invoice numbers come from a clock of our own, one second per recorded sale, so that
        // sales written faster than one a second keep unique numbers across restarts.
        sales_ = dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales").value_or(0);
        cashier_ = dbmap::scalar<int64_t>(s, "SELECT MIN(id) FROM users").value_or(1);
    }

    [[noreturn]] void run()
    {
        // One table of writers, picked by weight; later writers join it.
        for (;;)
            write_one();
    }

    // Writes `count` times beside other workers; a failed write is reported, not fatal.
    void writes(int count)
    {
        for (int i = 0; i < count; ++i) {
            try {
                write_one();
            } catch (const std::exception &e) {
                report(u"ERROR "_s + QString::fromUtf8(e.what()));
            }
        }
    }

private:
    // One write, picked by weight from the table of writers.
    void write_one()
    {
        const std::vector<std::pair<int, std::function<void()>>> writers = {
            {50, [this] { checkout(); }},
            {8, [this] { adjust(); }},
            {8, [this] { hold(); }},
            {8, [this] { resume(); }},
            {10, [this] { give_back(); }},
            {8, [this] { receive(); }},
            {8, [this] { return_to_supplier(); }},
            {backups_ ? 6 : 0, [this] { back_up(); }},
            {backups_ ? 3 : 0, [this] { import_sheet(); }},
        };
        int total = 0;
        for (const auto &w : writers)
            total += w.first;
        int pick = pick_int(0, total - 1);
        for (const auto &w : writers) {
            if (pick < w.first) {
                w.second();
                return;
            }
            pick -= w.first;
        }
    }

    int pick_int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    std::vector<CartLine> random_cart()
    {
        std::vector<CartLine> lines;
        const int count = pick_int(1, 20);
        static const double QTYS[] = {1.0, 2.0, 3.0, 0.5, 1.25, 12.0};
        for (int i = 0; i < count; ++i) {
            const auto product = find_product_with_tiers(pick_int(1, PRODUCTS));
            if (!product)
                continue;
            lines.emplace_back(make_snapshot(product->product, product->tiers),
                               QTYS[pick_int(0, 5)]);
        }
        return lines;
    }

    void checkout()
    {
        CheckoutInput in;
        in.lines = random_cart();
        if (in.lines.empty())
            return;
        in.overall_discount_pct = double(pick_int(0, 4)) * 5.0;
        in.totals = compute_totals(in.lines, in.overall_discount_pct);
        in.cashier_id = cashier_;
        in.cashier_name = u"Admin"_s;
        const double payable = in.totals.total_payable;
        double change = 0.0;
        switch (pick_int(0, 2)) {
        case 0: // cash with change
            change = 10.0;
            in.tenders = single_tender(u"Cash"_s, payable + change);
            break;
        case 1: // exact card
            in.tenders = single_tender(u"Card"_s, payable);
            break;
        default: // split over three tenders
            in.tenders = {{u"cash"_s, payable / 2},
                          {u"card"_s, payable / 4},
                          {u"other"_s, payable - payable / 2 - payable / 4}};
        }
        const QDateTime now =
            QDateTime(QDate(2031, 1, 1), QTime(0, 0)).addSecs(clock_base_ + qint64(sales_));
        const CheckoutOutcome outcome = record_checkout(std::move(in), change, now);
        if (!outcome.recorded()) {
            report(u"ERROR checkout: "_s + outcome.failure->text);
            return;
        }
        ++sales_;
        report(u"SALE "_s + outcome.invoice_no);
    }

    void adjust()
    {
        const double change = double(pick_int(-5, 5)) * 0.5;
        if (change == 0.0)
            return;
        stock::record_adjustment(pick_int(1, PRODUCTS), change, u"crash test"_s);
        report(u"ADJUSTED"_s);
    }

    void hold()
    {
        const auto lines = random_cart();
        if (lines.empty())
            return;
        // A label of its own: the ids of deleted held sales are handed out again.
        const QString label = u"held-%1-%2"_s.arg(seed_).arg(++holds_);
        hold_cart(cashier_, label, 5.0, lines);
        report(u"HELD "_s + label);
    }

    void resume()
    {
        const auto held = list_held_sales();
        if (held.empty())
            return;
        const HeldSaleSummary &chosen = held[std::size_t(pick_int(0, int(held.size()) - 1))];
        const QString label = chosen.label.value_or(QString());
        report(u"TAKING "_s + label); // from here on it may be gone
        if (take_held_sale(chosen.id))
            report(u"RESUMED "_s + label);
    }

    // A customer brings back part of a line of a recent sale, restocked or not.
    void give_back()
    {
        std::optional<int64_t> item;
        {
            auto s = get_session();
            const int64_t last =
                dbmap::scalar<int64_t>(s, "SELECT coalesce(max(id), 0) FROM sale_items").value_or(0);
            item = dbmap::scalar<int64_t>(
                s, "SELECT id FROM sale_items WHERE id >= ? ORDER BY id LIMIT 1",
                int64_t(pick_int(0, int(last))));
        }
        if (!item)
            return;
        const auto outcome = sales_returns::record_return(*item, 0.25, u"crash test"_s,
                                                          pick_int(0, 1) == 1, cashier_);
        if (outcome == sales_returns::Outcome::Recorded)
            report(u"RETURNED"_s);
    }

    // Part of a line of one of the open orders comes in.
    void receive()
    {
        const QString number = u"PO-CRASH-%1"_s.arg(pick_int(1, ORDERS));
        int64_t po = 0;
        std::vector<int64_t> items;
        {
            auto s = get_session();
            po = dbmap::scalar<int64_t>(s, "SELECT id FROM purchase_orders WHERE po_number = ?",
                                        number)
                     .value_or(0);
            for (const auto &item :
                 dbmap::select<PurchaseOrderItem>(s, "WHERE po_id = ? ORDER BY id", po))
                items.push_back(item.id);
        }
        if (items.empty())
            return;
        purchasing::receive(po, {{items[std::size_t(pick_int(0, int(items.size()) - 1))],
                                  double(pick_int(1, 8)) * 0.5}});
        report(u"RECEIVED "_s + number);
    }

    // The products template imported again: its example rows created, then updated.
    void import_sheet()
    {
        const QString path = QDir(get_app_dir()).filePath(u"products_template.xlsx"_s);
        if (!QFileInfo::exists(path))
            bulk_import::generate_products_template(path);
        const auto result = bulk_import::import_products_from_excel(path);
        if (!result.errors.isEmpty())
            report(u"ERROR import: "_s + result.errors.join(u"; "_s));
        else
            report(u"IMPORTED"_s);
    }

    // A whole backup into the folder's backups/ (as onto a USB stick).
    void back_up()
    {
        const QString folder = QDir(get_app_dir()).filePath(u"backups"_s);
        QDir().mkpath(folder);
        create_backup(QDir(folder).filePath(u"b%1.zip"_s.arg(pick_int(1, 3))));
        report(u"BACKED UP"_s);
    }

    void return_to_supplier()
    {
        purchase_returns::record_return(1, pick_int(1, PRODUCTS), double(pick_int(1, 4)) * 0.5,
                                        2.0, u"crash test"_s, cashier_);
        report(u"RETURNED TO SUPPLIER"_s);
    }

    std::mt19937 rng_;
    unsigned seed_;
    qint64 clock_base_ = 0;

public:
    bool backups_ = false; // killed runs also write backups
    int holds_ = 0;
    int64_t sales_ = 0;
    int64_t cashier_ = 1;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: crash_worker FOLDER setup | FOLDER run SEED\n");
        return 2;
    }
    set_app_dir_override(QString::fromLocal8Bit(argv[1]));
    const std::string mode = argv[2];
    try {
        if (mode == "setup") {
            setup();
            return 0;
        }
        if (mode == "run" && argc > 3) {
            Worker worker(unsigned(std::stoul(argv[3])));
            worker.backups_ = true;
            worker.run();
        }
        if (mode == "writes" && argc > 4) {
            const unsigned seed = unsigned(std::stoul(argv[3]));
            // A million seconds of invoice numbers per worker.
            Worker(seed, qint64(seed % 1000) * 1000000).writes(std::stoi(argv[4]));
            return 0;
        }
        if (mode == "two-backups") {
            const QString folder = QDir(get_app_dir()).filePath(u"backups"_s);
            QDir().mkpath(folder);
            for (const QString &name : {u"A"_s, u"B"_s}) {
                {
                    auto s = get_session();
                    Sale sale;
                    sale.invoice_no = u"INV-"_s + name;
                    sale.grand_total = 1.0;
                    dbmap::insert(s, sale);
                    s.commit();
                }
                create_backup(QDir(folder).filePath(name + u".zip"_s));
            }
            return 0;
        }
        if (mode == "restores") {
            const QString folder = QDir(get_app_dir()).filePath(u"backups"_s);
            for (;;) {
                for (const QString &name : {u"A"_s, u"B"_s}) {
                    close_db_connection();
                    restore_backup(QDir(folder).filePath(name + u".zip"_s));
                    report(u"RESTORED "_s + name);
                }
            }
        }
        // The tables of a shared server as a file, for the driver's checks.
        if (mode == "export" && argc > 3) {
            export_snapshot(QString::fromLocal8Bit(argv[3]), [](int, int) {});
            return 0;
        }
        if (mode == "start") {
            remove_backup_leftovers();
            init_db();
            return 0;
        }
    } catch (const std::exception &e) {
        report(u"ERROR "_s + QString::fromUtf8(e.what()));
        return 1;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
