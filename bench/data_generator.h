#pragma once

// The shops every benchmark runs on, generated once and kept in $POS_BENCH_DATA (scripts/bench
// sets build/bench-data): one folder per size, regenerated when GENERATOR_VERSION changes.

#include <QString>
#include <QStringList>

#include <cstdint>

// Raised whenever what the generator writes changes, so that cached shops are made again.
inline constexpr int GENERATOR_VERSION = 3;

struct ShopSize {
    int products = 100000;
    int sales = 1000000;
};

// The shop every measure at scale uses: 100,000 products, 1,000,000 sales over the year ending
// on the day of generation.
inline constexpr ShopSize BIG_SHOP{};

// The folder of a shop of that size under $POS_BENCH_DATA (or "bench-data" in the working
// folder).
QString shop_dir(const ShopSize &size);

// Makes the shop when its folder does not hold a complete one of this generator's version, then
// points the application folder at it and closes any open connection. Returns the folder.
//
// A shop holds: 40 categories, 10 units, 25 suppliers, 5,000 customers; `products` products
// with random, unsorted names (mixed case, accented letters, one in fifty up to 200 characters
// long), one in twenty-five with a picture (a real PNG in product_images/), one in ten with
// volume tiers; `sales` paid sales evenly over the 365 days ending at the time of generation
// (UTC, as the program stores times), 1 to 6 lines each (3 on average), one payment each (one
// in ten split in two), a stock-ledger row per line, a customer on one in four; one sale in
// fifty with a line returned (restocked, with its ledger row); a purchase order per 500 sales
// (10 lines each) and a purchase return per 5,000 sales.
//
// With POS_BENCH_SERVER naming a PostgreSQL connection (scripts/test-postgres), the shop's tables
// are on that server instead, in a schema of their own copied from the generated file once (as
// a shop moves from one till to several), and the program works on them there.
QString open_shop(const ShopSize &size);

// Whether this run's shops are on a PostgreSQL server (POS_BENCH_SERVER).
bool bench_on_server();

// The size given on the command line as --shop-products=N and --shop-sales=N (each defaults to
// the big shop's); the options are removed from argv so that Google Benchmark does not see them.
ShopSize shop_from_args(int &argc, char **argv);

// "p100000-s1000000": the size as it appears in benchmark names.
QString size_label(const ShopSize &size);

// An empty shop (tables, the administrator) in a temporary folder that lives until the program
// ends; the application folder is pointed at it.
QString empty_shop();

// The barcode of product `id` as the generator writes it.
QString barcode_of(int64_t id);

// The generated name of product `id` (the same text the shop holds).
QString product_name_of(int64_t id);

// The bare counterpart of a list: the query prepared with the sqlite3 C API on the open
// database, its parameters bound as texts, every row stepped and each of its values fetched as
// the C API hands it over (an integer, a real, or a text's bytes where they lie), none copied.
// Returns the row count.
int64_t step_all_rows(const char *sql, const QStringList &texts = {});

// The fastest known way to a list in name order: the query (without ORDER BY) stepped bare,
// each row's text in `sort_column` and its id (column 0) kept, then sorted in memory by text and
// id. Returns the row count.
int64_t step_and_sort_rows(const char *sql, int sort_column, const QStringList &texts = {});
