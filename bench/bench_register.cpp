// The register as the cashier drives it, on this run's shop (scripts/bench runs it on 10,000,
// 100,000 and 300,000 products, each with 1,000,000 sales): key presses delivered to the shown
// sale screen, each timed until the screen is painted again. Beside each, its limit: the same
// rows read by a bare sqlite3 statement, or, for F9, the same sale written by a bare transaction
// plus the same receipt file.

#include "bench_support.h"

#include "core/database/sqlite_connection.h"
#include "core/database/mapper.h"
#include "core/pricing.h"
#include "services/register/checkout.h"
#include "services/register/receipt.h"
#include "services/register/register_lookup.h"
#include "ui/register/cart_panel.h"
#include "ui/register/payment_panel.h"
#include "ui/register/product_grid.h"
#include "ui/register/sale_top_bar.h"
#include "ui/register/sale_window.h"
#include "ui/widgets/receipt_preview_dialog.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{
constexpr int CART_LINES = 40;

// The sale screen at its usual size, shown, active and painted. Its clock runs one second per
// reading from a time after every invoice already in the shop, so invoice numbers never repeat.
std::unique_ptr<SaleWindow> open_screen()
{
    auto window = std::make_unique<SaleWindow>(first_admin(), std::function<void()>{});
    window->resize(1280, 760);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get(), 2000))
        std::fprintf(stderr, "the sale screen did not become the active window\n");
    paint(window.get());
    return window;
}

void set_unique_clock(SaleWindow &window)
{
    auto s = get_session();
    const QString last = dbmap::scalar<QString>(
                             s, "SELECT max(invoice_no) FROM sales WHERE invoice_no LIKE 'INV-%'")
                             .value_or(QString());
    QDateTime start = QDateTime::fromString(last.mid(4, 14), u"yyyyMMddHHmmss"_s);
    const QDateTime now = QDateTime::currentDateTime();
    if (!start.isValid() || start < now)
        start = now;
    auto next = std::make_shared<QDateTime>(start.addSecs(1));
    window.set_clock([next] {
        *next = next->addSecs(1);
        return *next;
    });
}

// Product ids spread over the whole catalogue, the same for every size of shop's run.
std::vector<int64_t> random_products(int count, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int64_t> pick(1, bench_shop().products);
    std::vector<int64_t> ids;
    for (int i = 0; i < count; ++i)
        ids.push_back(pick(random));
    return ids;
}

int64_t sales_count()
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, "SELECT count(*) FROM sales").value_or(0);
}

// The keys of a search typed and taken back: the grid narrows, then widens to every product.
const Qt::Key SEARCH_KEYS[] = {Qt::Key_T, Qt::Key_A, Qt::Key_N, Qt::Key_Backspace,
                               Qt::Key_Backspace, Qt::Key_Backspace};
const char *const SEARCH_TEXTS[] = {"t", "ta", "tan", "ta", "t", ""};

// ---- scan ----

// The scanner types the barcode into the barcode field and ends with Enter; the line is added
// (the cart is cleared every 40 lines, outside the measure), the totals and the screen painted.
void scan(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen();
    QLineEdit *field = window->top_bar()->barcode_input();
    const std::vector<int64_t> ids = random_products(4000, 7);
    std::size_t n = 0;
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        if (window->cart().size() >= std::size_t(CART_LINES)) {
            state.PauseTiming();
            server_cpu.pause();
            window->void_cart();
            paint(window.get());
            server_cpu.resume();
            state.ResumeTiming();
        }
        field->setFocus();
        QTest::keyClicks(field, barcode_of(ids[n++ % ids.size()]));
        QTest::keyClick(field, Qt::Key_Return);
        paint(window.get());
    }
    if (window->cart().empty())
        state.SkipWithError("the scans added nothing to the cart");
}

// The limit: the product and its tiers read by barcode through the indexes, bare.
void scan_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    const std::vector<int64_t> ids = random_products(4000, 7);
    std::size_t n = 0;
    for (auto _ : state) {
        const QString code = barcode_of(ids[n++ % ids.size()]);
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, sku, barcode, name, sale_price, tax_rate, discount_percent, stock_qty, "
            "image_path FROM products WHERE barcode = ?1 AND is_active = 1",
            {code}));
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT t.min_qty, t.unit_price FROM volume_pricing_tiers t JOIN products p ON "
            "p.id = t.product_id WHERE p.barcode = ?1",
            {code}));
    }
}

// ---- search ----

void search_keystroke(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen();
    QLineEdit *field = window->top_bar()->search_input();
    field->setFocus();
    std::size_t n = 0;
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        QTest::keyClick(field, SEARCH_KEYS[n++ % std::size(SEARCH_KEYS)]);
        paint(window.get());
    }
    state.counters["shown_products"] = double(window->product_grid()->rows().size());
}

// The limit: the matching active products by name, bare, put in name order in memory.
void search_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    std::size_t n = 0;
    for (auto _ : state) {
        const QString text = QString::fromLatin1(SEARCH_TEXTS[n++ % std::size(SEARCH_TEXTS)]);
        benchmark::DoNotOptimize(
            step_and_sort_rows("SELECT id, name FROM products WHERE is_active = 1 AND name LIKE ?1",
                               1, {u"%"_s + text + u"%"_s}));
    }
}

// ---- quantity, paid ----

std::unique_ptr<SaleWindow> screen_with_cart(int lines)
{
    auto window = open_screen();
    for (int64_t id : random_products(lines, 11))
        window->add_product_id_to_cart(id);
    paint(window.get());
    return window;
}

// F6 on the selected line; the prompt answers one more; the line, totals and screen painted.
void quantity_change(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = screen_with_cart(CART_LINES);
    window->cart_panel()->table()->selectRow(CART_LINES / 2);
    bench_prompter().add_to_numbers = 1;
    const double before = window->cart()[CART_LINES / 2].qty;
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        QTest::keyClick(window.get(), Qt::Key_F6);
        paint(window.get());
    }
    bench_prompter().add_to_numbers = 0;
    if (window->cart()[CART_LINES / 2].qty == before)
        state.SkipWithError("F6 did not change the quantity");
}

// The limit of a quantity change: the line's product read again by id, bare.
void quantity_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    const QString id = QString::number(random_products(CART_LINES, 11)[CART_LINES / 2]);
    for (auto _ : state)
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, name, sale_price, tax_rate, discount_percent FROM products WHERE id = ?1",
            {id}));
}

const Qt::Key PAID_KEYS[] = {Qt::Key_1, Qt::Key_2, Qt::Key_0, Qt::Key_0,
                             Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace,
                             Qt::Key_Backspace};

void paid_keystroke(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = screen_with_cart(5);
    QLineEdit *paid = window->payment_panel()->paid_amount_input();
    paid->setFocus();
    std::size_t n = 0;
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        QTest::keyClick(paid, PAID_KEYS[n++ % std::size(PAID_KEYS)]);
        paint(window.get());
    }
}

// The limit of a keystroke in the paid field: the store's settings row read, bare.
void paid_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            step_all_rows("SELECT currency_symbol FROM store_settings WHERE id = 1"));
}

// ---- F9 ----

// F9 on a 40-line cart paid in exact cash: the sale written (with the program's own
// synchronous setting), its receipt built and filed under receipts/, the preview shown and
// painted and closed, the screen reset and painted.
void complete(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen();
    set_unique_clock(*window);
    const std::vector<int64_t> ids = random_products(CART_LINES, 13);
    const int64_t before = sales_count();
    int64_t done = 0;
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        state.PauseTiming();
        server_cpu.pause();
        for (int64_t id : ids)
            window->add_product_id_to_cart(id);
        window->quick_set_cash();
        // The preview closed: the window system gives the sale screen the keyboard back.
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get(), 2000)) {
            state.SkipWithError("the sale screen did not become active again");
            return;
        }
        paint(window.get());
        server_cpu.resume();
        state.ResumeTiming();
        QTest::keyClick(window.get(), Qt::Key_F9);
        paint(window.get());
        ++done;
    }
    server_cpu.stop();
    if (sales_count() - before != done)
        state.SkipWithError(("F9 did not record one sale per press (" +
                             std::to_string(sales_count() - before) + " of " +
                             std::to_string(done) + "); last message: " +
                             bench_prompter().last_message.toStdString())
                                .c_str());
}

struct BareSale {
    std::vector<CartLine> lines;
    CartTotals totals;
    QByteArray receipt;
};

BareSale bare_sale()
{
    BareSale sale;
    for (int64_t id : random_products(CART_LINES, 13)) {
        const auto p = find_product_with_tiers(id);
        if (!p)
            throw std::runtime_error("a product of the cart is missing");
        sale.lines.emplace_back(make_snapshot(p->product, p->tiers), 1.0);
    }
    sale.totals = compute_totals(sale.lines, 0);
    ReceiptInput receipt;
    receipt.invoice_no = u"INV-20990101000000"_s;
    receipt.store_name = u"Larkspan"_s;
    receipt.settings = load_receipt_settings();
    receipt.cashier_name = u"Admin"_s;
    receipt.customer_name = WALK_IN_CUSTOMER;
    receipt.lines = receipt_lines(sale.lines);
    receipt.totals = sale.totals;
    receipt.tenders = {Tender{u"cash"_s, sale.totals.total_payable}};
    receipt.printed_at = QDateTime::currentDateTime();
    sale.receipt = build_receipt_text(receipt).toLocal8Bit();
    return sale;
}

// A bare statement whose every step is checked: a limit that silently wrote nothing would
// flatter nothing but itself.
struct Stmt {
    Stmt(sqlite3 *db, const char *sql) : db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(st); }
    void done()
    {
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3 *db;
    sqlite3_stmt *st = nullptr;
};

void exec_checked(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// The limit of F9: the same rows (the cashier's open shift looked up, the sale, per line an
// item, a ledger row and the stock lowered, the payment) written by one bare transaction with
// the program's connection settings, then the same receipt bytes written beside their final
// name, flushed to disk and renamed into place. Nothing is painted: the program's side also
// shows the receipt and resets the screen, which this limit leaves out.
void complete_limit(benchmark::State &state)
{
    // The shop opened once: opening it again closes the connection whose handle is used below.
    const QByteArray folder =
        QDir(open_shop(bench_shop()) + u"/receipts"_s).absolutePath().toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const BareSale sale = bare_sale();
    sqlite3 *db = db_connection().getHandle();
    const int64_t before = sales_count();
    int64_t n = 0;
    for (auto _ : state) {
        const std::string invoice = "BARE-" + std::to_string(QDateTime::currentMSecsSinceEpoch()) +
                                    "-" + std::to_string(++n);
        try {
            exec_checked(db, "BEGIN IMMEDIATE");
            Stmt shift(db, "SELECT id FROM shifts WHERE cashier_id = 1 AND closed_at IS NULL "
                           "ORDER BY id DESC LIMIT 1");
            shift.done();
            Stmt head(db, "INSERT INTO sales (invoice_no, cashier_id, subtotal, tax_total, "
                          "discount_total, grand_total, payment_status, customer_name, "
                          "created_at, overall_discount) VALUES (?, 1, ?, ?, ?, ?, 'paid', "
                          "'Walk-in Customer', strftime('%Y-%m-%d %H:%M:%f000', 'now'), ?)");
            sqlite3_bind_text(head.st, 1, invoice.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_double(head.st, 2, sale.totals.raw_total);
            sqlite3_bind_double(head.st, 3, sale.totals.tax_total);
            sqlite3_bind_double(head.st, 4, sale.totals.combined_discount);
            sqlite3_bind_double(head.st, 5, sale.totals.total_payable);
            sqlite3_bind_double(head.st, 6, sale.totals.overall_discount_amount);
            head.done();
            const int64_t id = sqlite3_last_insert_rowid(db);
            Stmt item(db, "INSERT INTO sale_items (sale_id, product_id, qty, unit_price, "
                          "tax_amount, line_total, tax_rate) VALUES (?, ?, ?, ?, ?, ?, ?)");
            Stmt move(db, "INSERT INTO inventory_ledger (product_id, change_qty, reason, "
                          "reference_id, created_at) VALUES (?, ?, 'sale', ?, "
                          "strftime('%Y-%m-%d %H:%M:%f000', 'now'))");
            Stmt stock(db, "UPDATE products SET stock_qty = round(coalesce(stock_qty, 0) - ?, 6) "
                           "WHERE id = ?");
            for (const CartLine &line : sale.lines) {
                sqlite3_bind_int64(item.st, 1, id);
                sqlite3_bind_int64(item.st, 2, line.product.id);
                sqlite3_bind_double(item.st, 3, line.qty);
                sqlite3_bind_double(item.st, 4, line.product.sale_price);
                sqlite3_bind_double(item.st, 5, line.line_tax());
                sqlite3_bind_double(item.st, 6, line.line_total());
                sqlite3_bind_double(item.st, 7, line.product.tax_rate);
                item.done();
                sqlite3_bind_int64(move.st, 1, line.product.id);
                sqlite3_bind_double(move.st, 2, -line.qty);
                sqlite3_bind_int64(move.st, 3, id);
                move.done();
                sqlite3_bind_double(stock.st, 1, line.qty);
                sqlite3_bind_int64(stock.st, 2, line.product.id);
                stock.done();
            }
            Stmt pay(db, "INSERT INTO payments (sale_id, method, amount) VALUES (?, 'cash', ?)");
            sqlite3_bind_int64(pay.st, 1, id);
            sqlite3_bind_double(pay.st, 2, sale.totals.total_payable);
            pay.done();
            exec_checked(db, "COMMIT");
        } catch (const std::exception &e) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            state.SkipWithError((std::string("the bare sale failed: ") + e.what()).c_str());
            return;
        }
        const std::string path = folder.toStdString() + "/" + invoice + ".txt";
        const std::string aside = path + ".part";
        const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, sale.receipt.constData(), std::size_t(sale.receipt.size())) !=
                          sale.receipt.size() ||
            ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(aside.c_str(), path.c_str()) != 0)
            state.SkipWithError("could not write the receipt file");
    }
    if (sales_count() - before != n)
        state.SkipWithError("the bare transaction did not record one sale per run");
}

// ---- opening, scrolling ----

// Entering the sale screen after its first opening in this run: built, shown and painted.
void open_sale_screen(benchmark::State &state)
{
    open_shop(bench_shop());
    open_screen().reset(); // the first opening
    ServerCpu server_cpu(state);
    for (auto _ : state) {
        auto window = open_screen();
        state.PauseTiming();
        server_cpu.pause();
        window.reset();
        QApplication::processEvents();
        server_cpu.resume();
        state.ResumeTiming();
    }
}

// The limit of the opening: what it shows read bare (the categories, the customers of the
// picker, the first screenful of products in name order).
void open_sale_screen_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    for (auto _ : state) {
        benchmark::DoNotOptimize(step_all_rows("SELECT id, name FROM categories ORDER BY name"));
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, name, phone FROM customers WHERE is_active = 1 ORDER BY name"));
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, name, sale_price, stock_qty, image_path FROM products "
            "WHERE is_active = 1 ORDER BY name, id LIMIT 60"));
    }
}

// Page Down in the product grid: the tiles in view bound to the next page and painted.
void scroll_page(benchmark::State &state)
{
    open_shop(bench_shop());
    auto window = open_screen();
    QWidget *grid = window->product_grid();
    QScrollBar *bar = window->product_grid()->verticalScrollBar();
    grid->setFocus();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            bar->setValue(0);
            paint(window.get());
            state.ResumeTiming();
        }
        QTest::keyClick(grid, Qt::Key_PageDown);
        paint(window.get());
    }
    if (bar->maximum() <= 0)
        state.SkipWithError("the grid does not scroll");
}

// The limit of a page: a screenful of products read bare by id.
void scroll_limit(benchmark::State &state)
{
    open_shop(bench_shop());
    int64_t first = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(step_all_rows(
            "SELECT id, name, sale_price, stock_qty, image_path FROM products "
            "WHERE id >= ?1 ORDER BY id LIMIT 30",
            {QString::number(first)}));
        first = first % 50000 + 30;
    }
}

void add(const char *name, void (*fn)(benchmark::State &), benchmark::TimeUnit unit)
{
    benchmark::RegisterBenchmark(at_shop(name).c_str(), fn)
        ->Unit(unit)
        ->MeasureProcessCPUTime();
}
} // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {
        add("BM_Scan", scan, benchmark::kMillisecond);
        add("BM_ScanLimit", scan_limit, benchmark::kMillisecond);
        add("BM_SearchKeystroke", search_keystroke, benchmark::kMillisecond);
        add("BM_SearchLimit", search_limit, benchmark::kMillisecond);
        add("BM_Complete", complete, benchmark::kMillisecond);
        add("BM_CompleteLimit", complete_limit, benchmark::kMillisecond);
        // The rest runs once, on the big shop.
        if (bench_shop().products == BIG_SHOP.products && bench_shop().sales == BIG_SHOP.sales) {
            add("BM_QuantityChange", quantity_change, benchmark::kMillisecond);
            add("BM_QuantityLimit", quantity_limit, benchmark::kMillisecond);
            add("BM_PaidKeystroke", paid_keystroke, benchmark::kMillisecond);
            add("BM_PaidLimit", paid_limit, benchmark::kMillisecond);
            add("BM_OpenSaleScreen", open_sale_screen, benchmark::kMillisecond);
            add("BM_OpenSaleScreenLimit", open_sale_screen_limit, benchmark::kMillisecond);
            add("BM_ScrollPage", scroll_page, benchmark::kMillisecond);
            add("BM_ScrollLimit", scroll_limit, benchmark::kMillisecond);
        }
    });
}
