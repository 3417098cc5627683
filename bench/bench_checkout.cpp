// The checkout write of a 20-line cart against the same rows written by a bare transaction of
// prepared statements, both with synchronous=OFF so that the CPU is compared, not the disk.

#include "data_generator.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "services/register/checkout.h"
#include "services/register/register_lookup.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace
{
constexpr int LINES = 20;

std::vector<CartLine> cart_of_20()
{
    std::vector<CartLine> lines;
    for (int64_t id = 1; id <= LINES; ++id) {
        const auto p = find_product_with_tiers(id * 997);
        lines.emplace_back(make_snapshot(p->product, p->tiers), 1.0 + double(id % 3));
    }
    return lines;
}

// Invoice numbers stay unique across the repeated runs of a benchmark on the same file.
int64_t next_number()
{
    static int64_t n = 0;
    return ++n;
}

void open_catalogue()
{
    shared_catalogue({.products = 100000});
    db_connection().exec("PRAGMA synchronous = OFF");
}
} // namespace

static void BM_CheckoutWrite(benchmark::State &state)
{
    open_catalogue();
    CheckoutInput in;
    in.lines = cart_of_20();
    in.totals = compute_totals(in.lines, 0);
    in.cashier_id = 1;
    in.cashier_name = u"Admin"_s;
    in.tenders = {Tender{u"cash"_s, in.totals.total_payable}};
    for (auto _ : state) {
        in.invoice_no = u"W-%1"_s.arg(next_number());
        benchmark::DoNotOptimize(write_sale(in));
    }
}
BENCHMARK(BM_CheckoutWrite)->Unit(benchmark::kMicrosecond);

// The same rows: one sale, per line an item, a stock movement and the stock lowered, and one
// payment; each statement prepared once per transaction, as the checkout does.
static void BM_CheckoutWriteSql(benchmark::State &state)
{
    open_catalogue();
    const std::vector<CartLine> lines = cart_of_20();
    const CartTotals totals = compute_totals(lines, 0);
    auto &db = db_connection();
    for (auto _ : state) {
        db.exec("BEGIN");
        SQLite::Statement sale(db, "INSERT INTO sales (invoice_no, cashier_id, subtotal, "
                                   "tax_total, discount_total, grand_total, payment_status, "
                                   "customer_name, created_at) VALUES (?, 1, ?, ?, ?, ?, 'paid', "
                                   "'Walk-in Customer', '2026-01-01 10:00:00.000000')");
        dbmap::bind_all(sale, "S-" + std::to_string(next_number()), totals.raw_total, totals.tax_total,
                        totals.combined_discount, totals.total_payable);
        sale.exec();
        const int64_t sale_id = db.getLastInsertRowid();
        SQLite::Statement item(db, "INSERT INTO sale_items (sale_id, product_id, qty, "
                                   "unit_price, tax_amount, line_total) VALUES (?, ?, ?, ?, ?, ?)");
        SQLite::Statement move(db, "INSERT INTO inventory_ledger (product_id, change_qty, reason, "
                                   "reference_id, created_at) VALUES (?, ?, 'sale', ?, "
                                   "'2026-01-01 10:00:00.000000')");
        SQLite::Statement stock(
            db, "UPDATE products SET stock_qty = round(coalesce(stock_qty, 0) - ?, 6) WHERE id = ?");
        for (const CartLine &line : lines) {
            item.reset();
            dbmap::bind_all(item, sale_id, line.product.id, line.qty, line.product.sale_price,
                            line.line_tax(), line.line_total());
            item.exec();
            move.reset();
            dbmap::bind_all(move, line.product.id, -line.qty, sale_id);
            move.exec();
            stock.reset();
            dbmap::bind_all(stock, line.qty, line.product.id);
            stock.exec();
        }
        SQLite::Statement payment(db, "INSERT INTO payments (sale_id, method, amount) "
                                      "VALUES (?, 'cash', ?)");
        dbmap::bind_all(payment, sale_id, totals.total_payable);
        payment.exec();
        db.exec("COMMIT");
    }
}
BENCHMARK(BM_CheckoutWriteSql)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    close_db_connection();
    return 0;
}
