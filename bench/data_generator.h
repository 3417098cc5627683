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
