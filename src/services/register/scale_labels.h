#pragma once

// Scale labels: a scale prints an EAN-13 whose first two digits (20 to 29) say that an item code
// and a price or a weight are inside it: "2P IIIII VVVVV C", with P the prefix's second digit,
// IIIII the item code, VVVVV the price in cents or the weight in grams, and C the check digit.
// The store lists the prefixes its scales use and what each carries (Store Setup); none is in
// use at first.

#include "core/database/rows.h"
#include "core/pricing.h"
#include "services/register/register_lookup.h"

#include <QString>

#include <optional>
#include <vector>

// True when the 13 digits end in their EAN-13 check digit.
bool ean13_check_digit_ok(const QString &code);

struct ScaleLabel {
    QString item_code; // the five digits, leading zeros kept
    QString kind;      // SCALE_PRICE_KIND or SCALE_WEIGHT_KIND
    int value = 0;     // cents or grams
    bool check_digit_ok = false;
};

// The label inside `code` when it is 13 digits starting with a prefix in use; nullopt for any
// other code, which is looked up as it stands.
std::optional<ScaleLabel> read_scale_label(const QString &code,
                                           const std::vector<ScaleLabelPrefix> &prefixes);

// The product a label's item code names: the product whose barcode or SKU is the five digits,
// else the same without their leading zeros.
std::optional<ProductWithTiers> find_product_by_item_code(const QString &item_code);

// The cart quantity a label stands for: the weight in kilograms; or, for a price, the quantity
// whose line (volume tier, discount and tax included) comes to the label's price: rounded to
// 3 decimals, or to 6 where 3 do not give the price to the cent. nullopt when no quantity
// can (a zero weight or price, or a product whose line costs nothing).
std::optional<double> scale_label_qty(const ScaleLabel &label, const ProductSnapshot &product);
