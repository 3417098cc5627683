/*
 * Builds and opens the shops the benchmarks run on, each a folder with a database of a given
 * number of products and sales, filled from a fixed seed. open_shop is the way in: it reuses a
 * folder whose complete.txt equals marker_text, otherwise empties it and has fill write it anew,
 * and then, for a server run, lets move_to_server copy the file into a schema of its own. All of
 * this works through the program's shared database connection, its app folder override and
 * DATABASE_ENV, so the connection is closed before either setting changes. The two step functions
 * at the end read rows through that connection with bare sqlite3 calls, as the lower limit a
 * screen's own loading is compared with.
 */
#include "data_generator.h"

#include "core/app_paths.h"
#include "core/database/postgres_engine.h"
#include "core/database/schema.h"
#include "core/database/snapshot.h"
#include "core/database/sqlite_connection.h"
#include "core/permissions.h"
#include "services/admin/users.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{
// Turns consecutive ids into unrelated 64-bit values, the same on each run. It keeps no state, so
// a value tied to an id can be worked out again wherever it is needed.
uint64_t mix(uint64_t x)
{
    // Added before the shifts and multiplications, which alone would map 0 to 0.
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// A small deterministic random source (xorshift64*).
struct Random {
    // Must start non-zero: from 0 the shifts and the multiplication give 0 for ever.
    uint64_t state;
    uint64_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    // Gives 0 to n - 1, so n must be above zero. The remainder is taken unsigned, before the cast,
    // which keeps the result from being negative.
    int below(int n) { return int(next() % uint64_t(n)); }
};

// Accented and plain letters are mixed, so generated names hold multi-byte UTF-8 text.
const char *const SYLLABLES[] = {
    "ka", "lo", "mé", "ri", "tan", "sü", "vo", "bel", "cor", "dra", "ñu", "fi", "gra", "hø",
    "ji", "qua", "zen", "por", "çel", "wy", "sto", "må", "nik", "ul", "ex", "os", "tre", "bri",
    "ä", "pol", "sel", "vin", "ar", "ché", "ram", "do", "lix", "ter", "mun", "go"};
// Exactly 16 entries: fill and product_name_of index this with a literal 16, which has to change
// along with the list.
const char *const KINDS[] = {"Soap", "Rice", "Tea", "cable", "Bolt", "Jar", "Lamp", "shirt",
                             "Milk", "Pen", "Brush", "Glue", "Tape", "Cup", "Bag", "Oil"};

// Joins one to three syllables, then picks the case: a quarter of the words all upper, a quarter
// as listed, half with a capital first letter. The number of draws varies with the length, so a
// change here shifts everything drawn later from the same source.
QString word(Random &r)
{
    QString w;
    const int parts = 1 + r.below(3);
    for (int i = 0; i < parts; ++i)
        w += QString::fromUtf8(SYLLABLES[r.below(int(std::size(SYLLABLES)))]);
    switch (r.below(4)) {
    case 0:
        return w.toUpper();
    case 1:
        return w;
    default:
        return w.left(1).toUpper() + w.mid(1);
    }
}

// Identifies the contents of a shop. Both the folder and the server copy are reused only while
// this text matches exactly, so a change to the generated data needs a new GENERATOR_VERSION to
// replace the shops already made.
QString marker_text(const ShopSize &size)
{
    return u"generator %1, products %2, sales %3\n"_s.arg(GENERATOR_VERSION)
        .arg(size.products)
        .arg(size.sales);
}

// One prepared statement of the sqlite3 C API, bound by position and run once per row.
class Insert
{
public:
    // When preparing fails the destructor does not run, but sqlite3 leaves st_ null then, so
    // nothing is left to finalise.
    Insert(sqlite3 *db, const char *sql) : db_(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Insert() { sqlite3_finalize(st_); }
    // Each binder fills the next placeholder and returns the object, so a chain of calls must
    // follow the order of the question marks in the SQL.
    Insert &i(int64_t v)
    {
        sqlite3_bind_int64(st_, ++at_, v);
        return *this;
    }
    Insert &d(double v)
    {
        sqlite3_bind_double(st_, ++at_, v);
        return *this;
    }
    Insert &t(const std::string &v)
    {
        // SQLITE_TRANSIENT makes sqlite3 copy the bytes. The QString overload passes a temporary
        // that is gone before run() steps the statement.
        sqlite3_bind_text(st_, ++at_, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Insert &t(const QString &v) { return t(v.toStdString()); }
    Insert &null()
    {
        sqlite3_bind_null(st_, ++at_);
        return *this;
    }
    // Inserts the bound row and makes the statement ready for the next one. The returned rowid is
    // how fill learns the id of a purchase order, which it does not choose itself.
    int64_t run()
    {
        if (sqlite3_step(st_) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db_));
        // A reset keeps the old bindings, so each row has to bind all its placeholders again; one
        // left out would silently repeat the previous row's value.
        sqlite3_reset(st_);
        at_ = 0;
        return sqlite3_last_insert_rowid(db_);
    }

private:
    sqlite3 *db_;
    sqlite3_stmt *st_ = nullptr;
    int at_ = 0;
};

void exec(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied before sqlite3_free releases the message it comes from.
        const std::string text = error ? error : "sqlite3_exec failed";
        sqlite3_free(error);
        throw std::runtime_error(text + " in: " + sql);
    }
}

// Depends on the product id alone, so sale and order lines can price a product without reading its
// row. Prices run from 1.00 to 1000.75 in steps of 0.25.
double price_of(int64_t product) { return 1.0 + double(mix(uint64_t(product) * 7) % 4000) * 0.25; }

// Writes a whole shop into an existing folder: the program's own set-up first, then the base
// tables, products, and sales with what hangs on them. Product ids are given explicitly, which
// lets the sales draw a product as a number from 1 to size.products; that count must therefore be
// above zero when there are sales.
void fill(const QString &dir, const ShopSize &size)
{
    close_db_connection();
    set_app_dir_override(dir);
    init_db();
    seed_permissions();
    ensure_first_admin();
    sqlite3 *db = db_connection().getHandle();
    // Only while generating: nothing here needs to survive a crash, the marker is written last.
    exec(db, "PRAGMA synchronous = OFF");
    // Without a journal there is no rollback: a run that stops midway leaves a file fit only for
    // deletion, which is what open_shop does when the marker is absent.
    exec(db, "PRAGMA journal_mode = OFF");
    // A negative size counts KiB, so this is a page cache of 256 MiB.
    exec(db, "PRAGMA cache_size = -262144");
    // The secondary indexes are built once at the end, faster than kept up row by row.
    for (const SecondaryIndex &ix : secondary_indexes())
        exec(db, "DROP INDEX IF EXISTS " + ix.name());
    // One transaction for all rows, since a commit per insert would dominate the time.
    exec(db, "BEGIN");
    // A fixed seed, and one source for everything below apart from product names, prices and other
    // values derived from ids. Adding or moving a draw changes all the rows after it.
    Random r{0x2545F4914F6CDD1Dull};
    const int64_t cashier = [&] {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT min(id) FROM users", -1, &st, nullptr);
        const int64_t id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 1;
        sqlite3_finalize(st);
        return id;
    }();

    {
        // The row counts in this block, 40, 10, 25 and 5000, come back below as the divisors that
        // pick a category, unit, supplier or customer id, so each pair must change together.
        Insert cat(db, "INSERT INTO categories (name) VALUES (?)");
        for (int c = 1; c <= 40; ++c)
            cat.t(word(r) + u" "_s + QString::fromUtf8(KINDS[c % 16]) + u" %1"_s.arg(c)).run();
        Insert unit(db, "INSERT INTO units (name, code) VALUES (?, ?)");
        for (int u = 1; u <= 10; ++u)
            unit.t(u"Unit %1"_s.arg(u)).t(u"U%1"_s.arg(u)).run();
        Insert supplier(db, "INSERT INTO suppliers (name, phone, is_active) VALUES (?, ?, 1)");
        for (int s = 1; s <= 25; ++s)
            supplier.t(word(r) + u" Trading "_s + word(r)).t(u"555-%1"_s.arg(1000 + s)).run();
        Insert customer(db, "INSERT INTO customers (name, phone, is_active) VALUES (?, ?, 1)");
        for (int c = 1; c <= 5000; ++c)
            customer.t(word(r) + u" "_s + word(r)).t(u"07%1"_s.arg(c, 8, 10, QChar(u'0'))).run();
    }

    // A handful of real pictures, shared round robin by the products that have one.
    const QString images = dir + u"/product_images"_s;
    QDir().mkpath(images);
    QStringList pictures;
    for (int k = 0; k < 20; ++k) {
        QImage image(48, 48, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(k * 18, 160, 220));
        const QString path = images + u"/picture_%1.png"_s.arg(k);
        image.save(path, "PNG");
        pictures << path;
    }
    {
        // The statement has 14 placeholders; the chain below binds 13 and the picture branch binds
        // the last.
        Insert product(db, "INSERT INTO products (id, sku, barcode, name, category_id, unit_id, "
                           "preferred_supplier_id, cost_price, sale_price, tax_rate, "
                           "discount_percent, stock_qty, reorder_level, image_path, is_active) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
        Insert tier(db, "INSERT INTO volume_pricing_tiers (product_id, min_qty, unit_price) "
                        "VALUES (?, ?, ?)");
        for (int64_t id = 1; id <= size.products; ++id) {
            const double price = price_of(id);
            product.i(id)
                .t(u"SKU%1"_s.arg(id, 6, 10, QChar(u'0')))
                .t(barcode_of(id))
                .t(product_name_of(id))
                .i(1 + int64_t(mix(uint64_t(id)) % 40))
                .i(1 + id % 10)
                .i(1 + id % 25)
                .d(price * 0.6)
                .d(price)
                .d(double(id % 3) * 5.0)
                .d(double(id % 4) * 2.5)
                .d(double(20 + id % 200))
                .d(5.0);
            // One product in 25 has a picture, taken in turn from the 20 files: product 50 gets
            // picture_2, and product 500 gets 20 % 20, picture_0. The others bind NULL, which
            // keeps the placeholder count right.
            if (id % 25 == 0)
                product.t(pictures[int(id / 25 % pictures.size())]);
            else
                product.null();
            product.run();
            // Every tenth product gets two price steps: at a price of 100, 90 each from 10 pieces
            // and 80 from 50. Sale lines below hold at most 3 pieces and use the plain price.
            if (id % 10 == 0) {
                tier.i(id).d(10).d(price * 0.9).run();
                tier.i(id).d(50).d(price * 0.8).run();
            }
        }
    }

    // Dates count back from the moment of generation, so two shops of the same size made on
    // different days differ in their times and invoice numbers.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const int64_t year = 365LL * 24 * 3600;
    const int64_t first = now - year;
    {
        Insert sale(db, "INSERT INTO sales (id, invoice_no, cashier_id, subtotal, tax_total, "
                        "discount_total, grand_total, payment_status, customer_id, "
                        "customer_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'paid', ?, ?, ?)");
        Insert item(db, "INSERT INTO sale_items (id, sale_id, product_id, qty, unit_price, "
                        "tax_amount, line_total) VALUES (?, ?, ?, ?, ?, ?, ?)");
        Insert move(db, "INSERT INTO inventory_ledger (product_id, change_qty, reason, "
                        "reference_id, created_at) VALUES (?, ?, ?, ?, ?)");
        Insert payment(db, "INSERT INTO payments (sale_id, method, amount) VALUES (?, ?, ?)");
        Insert ret(db, "INSERT INTO returns (sale_id, sale_item_id, product_id, qty, reason, "
                       "restocked, created_by_id, created_at) VALUES (?, ?, ?, 1, 'Damaged', 1, "
                       "?, ?)");
        Insert order(db, "INSERT INTO purchase_orders (po_number, supplier_id, status, "
                         "order_date, expected_date, created_by_id, created_at) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)");
        Insert order_line(db, "INSERT INTO purchase_order_items (po_id, product_id, "
                              "qty_ordered, unit_cost, qty_received) VALUES (?, ?, ?, ?, ?)");
        Insert supplier_return(db, "INSERT INTO purchase_returns (supplier_id, product_id, qty, "
                                   "unit_cost, created_at) VALUES (?, ?, ?, ?, ?)");
        const char *methods[] = {"cash", "card", "other"};
        // Line ids are counted here rather than left to the database, so that a return can name
        // the line it belongs to.
        int64_t line_id = 0;
        // The lines come before their sale row because its totals are sums over them; the sale's
        // id is the loop counter and thus known beforehand. With no sales the body is not entered,
        // so the division by size.sales is not reached.
        for (int64_t id = 1; id <= size.sales; ++id) {
            // Evenly over the year; seconds apart at 3,000,000 sales, so invoice numbers stay
            // unique.
            const int64_t at = first + (id - 1) * year / size.sales;
            const QDateTime utc = QDateTime::fromSecsSinceEpoch(at, QTimeZone::utc());
            // All parts have a fixed width, so comparing these texts also compares the times.
            const std::string when =
                utc.toString(u"yyyy-MM-dd HH:mm:ss.000000"_s).toStdString();
            // From the UTC time: a local hour repeated when the clocks go back would repeat
            // numbers.
            const std::string invoice = ("INV-"_L1 + utc.toString(u"yyyyMMddHHmmss"_s)).toStdString();
            const int lines = 1 + r.below(6);
            double subtotal = 0, tax = 0;
            for (int l = 0; l < lines; ++l) {
                const int64_t product = 1 + int64_t(r.next() % uint64_t(size.products));
                const double qty = double(1 + r.below(3));
                const double price = price_of(product);
                // Follows the product's tax_rate of 0, 5 or 10 percent. Product 2 at a price of 10
                // and a quantity of 3 gives 2 * 0.05 * 30 = 3 in tax and a line total of 33.
                const double line_tax = double(product % 3) * 0.05 * qty * price;
                subtotal += qty * price;
                tax += line_tax;
                item.i(++line_id).i(id).i(product).d(qty).d(price).d(line_tax).d(qty * price + line_tax).run();
                // Stock leaving the shop is a negative change in the ledger; the return below
                // books its piece back as a positive one.
                move.i(product).d(-qty).t(std::string("sale")).i(id).t(when).run();
                // Every 50th sale has one piece of its first line returned. A line holds at least
                // one piece, so a return never exceeds what was sold.
                if (l == 0 && id % 50 == 0) {
                    ret.i(id).i(line_id).i(product).i(cashier).t(when).run();
                    move.i(product).d(1).t(std::string("return")).i(id).t(when).run();
                }
            }
            const double total = subtotal + tax;
            sale.i(id).t(invoice).i(cashier).d(subtotal).d(tax).d(0).d(total);
            // Every fourth sale belongs to a customer, the rest to walk-ins. Both branches bind
            // two placeholders, customer_id and customer_name, so the time that follows lands in
            // created_at.
            if (id % 4 == 0) {
                const int64_t customer = 1 + int64_t(mix(uint64_t(id)) % 5000);
                sale.i(customer).t(u"Customer %1"_s.arg(customer));
            } else {
                sale.null().t(std::string("Walk-in Customer"));
            }
            sale.t(when).run();
            // Every tenth sale is paid half in cash and half by card, the two amounts adding up to
            // the total. The others have one payment, the method chosen by id % 3: sale 1 by card,
            // 2 by other, 3 in cash.
            if (id % 10 == 0) {
                payment.i(id).t(std::string("cash")).d(total / 2).run();
                payment.i(id).t(std::string("card")).d(total - total / 2).run();
            } else {
                payment.i(id).t(std::string(methods[id % 3])).d(total).run();
            }
            // Every 500th sale also brings a purchase order of ten lines, alternately received and
            // pending: sale 500 makes PO-000001, received with all 24 pieces per line, and sale
            // 1000 makes PO-000002, pending with none.
            if (id % 500 == 0) {
                const int64_t po = order.t(u"PO-%1"_s.arg(id / 500, 6, 10, QChar(u'0')))
                                       .i(1 + id / 500 % 25)
                                       .t(std::string(id % 1000 ? "received" : "pending"))
                                       .t(when)
                                       .t(when)
                                       .i(cashier)
                                       .t(when)
                                       .run();
                for (int k = 0; k < 10; ++k) {
                    const int64_t product = 1 + int64_t(r.next() % uint64_t(size.products));
                    // Costs are 60 percent of the sale price, the same share as cost_price in
                    // products.
                    order_line.i(po).i(product).d(24).d(price_of(product) * 0.6).d(id % 1000 ? 24 : 0).run();
                }
            }
            if (id % 5000 == 0) {
                const int64_t product = 1 + int64_t(r.next() % uint64_t(size.products));
                supplier_return.i(1 + id % 25).i(product).d(2).d(price_of(product) * 0.6).t(when).run();
            }
        }
    }
    exec(db, "COMMIT");
    // The statements above went out of scope with their blocks, so nothing holds the connection
    // open. Closing it also ends the generation-only synchronous and cache settings, which belong
    // to a connection and not to the file.
    close_db_connection();
    init_db(); // builds the indexes dropped above, as a first start on such a file would
    {
        sqlite3 *again = db_connection().getHandle();
        // Run after the indexes are back, because the planner's statistics are gathered per index.
        exec(again, "ANALYZE");
    }
    close_db_connection();
}
} // namespace

// The id is padded to ten digits after the prefix, so product 42 has 890000000042 and no two
// products share a code.
QString barcode_of(int64_t id) { return u"89%1"_s.arg(id, 10, 10, QChar(u'0')); }

// Draws from a source of its own, seeded by the id, so the name of a product can be found again
// without opening the shop or repeating the draws of fill.
QString product_name_of(int64_t id)
{
    // Setting the lowest bit keeps the seed from being zero.
    Random r{mix(uint64_t(id)) | 1};
    QString name = word(r) + u" "_s + QString::fromUtf8(KINDS[r.below(16)]);
    const int extra = r.below(3);
    for (int i = 0; i < extra; ++i)
        name += u" "_s + word(r);
    // About one name in 50 is very long, 120 to 200 characters: words are added until the length
    // is reached and the surplus is cut off.
    if (r.below(50) == 0) {
        const int length = 120 + r.below(81);
        while (name.size() < length)
            name += u" "_s + word(r);
        name.truncate(length);
    }
    return name;
}

// Each size has a folder of its own, so shops of several sizes stay side by side. Without
// POS_BENCH_DATA the place depends on the directory the benchmark is started from.
QString shop_dir(const ShopSize &size)
{
    const QString env = qEnvironmentVariable("POS_BENCH_DATA");
    const QString root = env.isEmpty() ? QDir::current().absoluteFilePath(u"bench-data"_s) : env;
    return root + u"/"_s + size_label(size);
}

QString size_label(const ShopSize &size)
{
    return u"p%1-s%2"_s.arg(size.products).arg(size.sales);
}

bool bench_on_server() { return !qEnvironmentVariableIsEmpty("POS_BENCH_SERVER"); }

namespace
{

// Points the program at the shop's schema on the benchmarks' server, copying the generated file
// there first when the schema does not hold this generator's shop of that size.
void move_to_server(const QString &dir, const ShopSize &size)
{
    // Underscores instead of the hyphens of size_label, because the name goes unquoted into SQL
    // and the search path.
    const QString schema = u"shop_p%1_s%2"_s.arg(size.products).arg(size.sales);
    const QString server = qEnvironmentVariable("POS_BENCH_SERVER").trimmed();
    close_db_connection();
    // Connections opened from this setting look for their tables in the shop's schema.
    qputenv(DATABASE_ENV, (server + u" options='-c search_path=%1'"_s.arg(schema)).toUtf8());
    const std::string marker = marker_text(size).toStdString();
    // Connects with the plain server setting, without the shop's search path, so bench_shops is
    // kept apart from the schema that is dropped below.
    PostgresEngine admin(postgres_conninfo(server));
    admin.exec("CREATE TABLE IF NOT EXISTS bench_shops (name TEXT PRIMARY KEY, marker TEXT)");
    {
        const auto held = admin.prepare("SELECT marker FROM bench_shops WHERE name = ?1");
        held->bind_text(1, schema.toStdString());
        // The schema name holds only the two counts, while the marker also holds the generator's
        // version, so a shop of the right size from an older generator is copied again.
        if (held->step() && *held->bytes(0) == marker)
            return;
    }
    std::fprintf(stderr, "Copying the shop %s onto the server (once)...\n", qPrintable(dir));
    admin.exec("DROP SCHEMA IF EXISTS " + schema.toStdString() + " CASCADE");
    admin.exec("CREATE SCHEMA " + schema.toStdString());
    init_db();
    close_db_connection();
    import_snapshot(dir + u"/pos.db"_s, dir + u"/product_images"_s, [](int done, int total) {
        std::fprintf(stderr, "  %d of %d tables\n", done, total);
    });
    // Vacuumed and analysed now: the server's own upkeep of the freshly copied tables would
    // otherwise run during the first measures, and its processes' time count as the program's.
    admin.exec("VACUUM ANALYZE");
    // Noted last: if the copy stops earlier, the table has no matching marker and the next run
    // starts over. The upsert replaces the marker of an older generator.
    const auto note = admin.prepare("INSERT INTO bench_shops (name, marker) VALUES (?1, ?2) "
                                    "ON CONFLICT (name) DO UPDATE SET marker = excluded.marker");
    note->bind_text(1, schema.toStdString());
    note->bind_text(2, marker);
    note->step();
}

} // namespace

QString open_shop(const ShopSize &size)
{
    // The file first, whatever shop the program worked on before.
    close_db_connection();
    // An earlier call may have left this pointing at the server, and both the generation and the
    // check of the file's tables must work on pos.db.
    qunsetenv(DATABASE_ENV);
    const QString dir = shop_dir(size);
    const QString marker_path = dir + u"/complete.txt"_s;
    QFile marker(marker_path);
    // A marker that is missing, unreadable or different in any character counts as no shop, and
    // the whole folder is deleted and generated again.
    if (!(marker.open(QIODevice::ReadOnly) &&
          QString::fromUtf8(marker.readAll()) == marker_text(size))) {
        // An open QFile cannot be opened a second time, and the marker is reopened for writing
        // below.
        marker.close();
        std::fprintf(stderr, "Generating the shop %s (once)...\n", qPrintable(dir));
        close_db_connection();
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        fill(dir, size);
        // Written only after fill has returned. An exception from it leaves the folder without a
        // marker, so a half-filled shop is not taken for a finished one.
        if (marker.open(QIODevice::WriteOnly))
            marker.write(marker_text(size).toUtf8());
        std::fprintf(stderr, "Shop %s ready.\n", qPrintable(size_label(size)));
    }
    close_db_connection();
    // Needed on both paths, as a shop that was already complete has not been through fill.
    set_app_dir_override(dir);
    // A shop generated before the tables last grew gains their new tables and columns, as a
    // start of the program on it would give them.
    init_db();
    if (bench_on_server()) {
        // On return DATABASE_ENV names the shop's schema, whether or not a copy was made, so the
        // init_db that follows opens the server's tables.
        move_to_server(dir, size);
        init_db();
    }
    return dir;
}

// Takes the two shop options out of argv and closes the gaps, so the parsers that get argc and
// argv next do not meet them: program, --shop-sales=500, --x becomes program, --x with argc 2. A
// size not given keeps its default, and a value that is not a number becomes 0.
ShopSize shop_from_args(int &argc, char **argv)
{
    ShopSize size;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(u"--shop-products="_s))
            size.products = arg.section(u'=', 1).toInt();
        else if (arg.startsWith(u"--shop-sales="_s))
            size.sales = arg.section(u'=', 1).toInt();
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return size;
}

QString empty_shop()
{
    // Keeps every folder made until the program ends; a QTemporaryDir deletes its folder when
    // destroyed, which would pull the database away from under the benchmark.
    static std::vector<std::unique_ptr<QTemporaryDir>> made;
    made.push_back(std::make_unique<QTemporaryDir>());
    const QString dir = made.back()->path();
    close_db_connection();
    set_app_dir_override(dir);
    init_db();
    seed_permissions();
    ensure_first_admin();
    return dir;
}

// Reads every column of every row in its stored type, which is the least work a query's result can
// cost. The texts are bound in order to the statement's parameters, the first to number 1.
int64_t step_all_rows(const char *sql, const QStringList &texts)
{
    sqlite3 *db = db_connection().getHandle();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray bytes = texts[i].toUtf8();
        sqlite3_bind_text(st, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    int64_t rows = 0;
    const int columns = sqlite3_column_count(st);
    // A sum over the values read; handing it to DoNotOptimize after the loop keeps the compiler
    // from dropping the reads. NULLs and blobs add nothing to it.
    int64_t seen = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                seen += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                seen += static_cast<int64_t>(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                seen += sqlite3_column_bytes(st, c);
                break;
            default:
                break;
            }
        }
    }
    benchmark::DoNotOptimize(seen);
    sqlite3_finalize(st);
    return rows;
}

// Fetches only the sort column and column 0, which must be an integer id, and sorts the pairs in
// memory. The sort column counts from 0: in a SELECT of id, sku, barcode, name, the name is 3.
int64_t step_and_sort_rows(const char *sql, int sort_column, const QStringList &texts)
{
    sqlite3 *db = db_connection().getHandle();
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray bytes = texts[i].toUtf8();
        sqlite3_bind_text(st, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    std::vector<std::pair<std::string, int64_t>> keys;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, sort_column));
        // The copy is needed because sqlite3's text pointer is valid only until the next step. A
        // NULL column gives a null pointer, from which a std::string must not be built.
        keys.emplace_back(text ? text : "", sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    // Compares bytes, not letters by language, so capitals come before small letters; equal texts
    // are ordered by id.
    std::sort(keys.begin(), keys.end());
    return int64_t(keys.size());
}
