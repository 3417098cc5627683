#pragma once

// Parked carts: holding stores product ids, quantities, the overall discount percentage and a
// label; resuming prices the lines again from the products as they are then.

#include "core/pricing.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// One row of the held-sales list.
struct HeldSaleSummary {
    int64_t id = 0;
    OptText label;
    QString cashier_name; // empty when the user no longer exists
    QString created_at;   // as stored (UTC)
    int64_t line_count = 0;
};

// What comes back into the cart when a held sale is resumed.
struct ResumedSale {
    std::vector<CartLine> lines;
    double overall_discount_pct = 0.0;
};

// Stores the cart in one transaction: the label trimmed (null when empty), the percentage, one
// item per line in cart order. Returns the new held sale's id.
int64_t hold_cart(int64_t cashier_id, const QString &label, double overall_discount_pct,
                  const std::vector<CartLine> &lines);

// Every held sale, newest first.
std::vector<HeldSaleSummary> list_held_sales();

// Reads a held sale, rebuilds its lines from the current products (dropping products that no
// longer exist or are inactive) and deletes it, in one transaction. nullopt when it is gone.
std::optional<ResumedSale> take_held_sale(int64_t held_sale_id);

// Deletes a held sale with its items.
void delete_held_sale(int64_t held_sale_id);

// "2025-03-14 09:30" from a stored "2025-03-14 09:30:05.123456"; other text unchanged.
QString held_at_text(const QString &created_at);
