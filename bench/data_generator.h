#pragma once

#include <QString>

#include <cstdint>

struct CatalogueSize {
    int products = 100000;
    int categories = 40;
    int units = 10;
    double inactive_share = 0.0; // share of products switched off
    double tier_share = 0.1;     // share of products with two volume tiers
};

// Points the application folder at `dir`, creates the tables and fills a catalogue of the given
// size in one transaction: names "Product 000001" ..., SKUs "SKU000001" ..., barcodes
// "890000000001" ..., prices and stock varied deterministically. Returns the folder.
QString generate_catalogue(const QString &dir, const CatalogueSize &size);

// A temporary folder that lives until the program ends, filled once per size and reused.
QString shared_catalogue(const CatalogueSize &size);

// The big shop every measure at scale runs on: the catalogue above (100,000 products) and
// `sales` recorded sales of three lines each, with their stock movements and payments, spread
// over about three years (a sale every 90 seconds from 2023-01-01). Generated once into
// `dir`/pos.db in one transaction and kept there; a later call finds it complete and only
// points the application folder at it. Returns the folder.
struct ShopSize {
    CatalogueSize catalogue{};
    int sales = 1000000;
    int lines_per_sale = 3;
};
QString big_shop(const QString &dir, const ShopSize &size = {});

// The folder of the big shop: $POS_BENCH_DATA when set (scripts/bench sets it), otherwise
// "bench-data" in the working folder.
QString big_shop_dir();

// Adds `count` active customers named "Customer 00001" ... to the open database.
void add_customers(int count);

// The raw counterpart of a list: the query prepared on the open database and stepped through
// every row without building any value. Returns the row count.
int step_all_rows(const char *sql);
