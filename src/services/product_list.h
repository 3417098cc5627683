#pragma once

// Every product as the lists of the whole catalogue show it (the Inventory and its low-stock
// tab, the stock valuation report), kept for the run in id order and brought up to date by
// reading only the products changed since it was last read (ChangeNotes): a list opened again
// costs the database the rows that changed, not the whole catalogue.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KeptProduct {
    int64_t id = 0;
    std::string sku;                    // UTF-8, as stored
    std::optional<std::string> barcode; // null: none
    std::string name;
    std::optional<int64_t> category_id;
    // A null number reads as 0, which is how such a value is shown.
    double cost_price = 0.0, sale_price = 0.0, discount_percent = 0.0, stock_qty = 0.0;
    bool is_active = false;
    bool stock_known = false;            // stock_qty is not null
    std::optional<double> reorder_level; // null: no reorder level
};

// The kept products, brought up to date first. Call it outside any session (the notes of what
// changed live beside the sessions, and a session's end would undo them). Valid until the next
// call. Throws DbError.
const std::vector<KeptProduct> &kept_products();
