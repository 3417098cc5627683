/*
 * Turns a 13-digit scale barcode into a product and the quantity to sell. read_scale_label splits
 * the digits by a configured prefix, find_product_by_item_code looks up the item digits, and
 * scale_label_qty turns the value digits into a quantity, working back from the price when the
 * label holds no weight. A wrong check digit does not reject a label; it is only recorded there
 * for the caller.
 */
#include "services/register/scale_labels.h"

#include "core/formatting.h"

#include <cmath>

using namespace Qt::StringLiterals;

bool ean13_check_digit_ok(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 13; ++i) {
        // isDigit also accepts digits of other scripts; the upper bound leaves only 0-9.
        if (!code[i].isDigit() || code[i].unicode() > u'9')
            return false;
        const int digit = code[i].unicode() - u'0';
        if (i < 12)
            sum += digit * (i % 2 == 0 ? 1 : 3);
    }
    // The outer % 10 turns 10 into 0 when the sum is a multiple of ten; a sum of 41 needs a 9.
    return (10 - sum % 10) % 10 == code[12].unicode() - u'0';
}

std::optional<ScaleLabel> read_scale_label(const QString &code,
                                           const std::vector<ScaleLabelPrefix> &prefixes)
{
    if (code.size() != 13)
        return std::nullopt;
    for (const QChar c : code)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int prefix = code.left(2).toInt();
    for (const ScaleLabelPrefix &p : prefixes) {
        if (p.prefix != prefix)
            continue;
        ScaleLabel label;
        // With prefix 20, 2012345012509 gives item code 12345 and value 1250. The code stays text,
        // keeping its leading zeros for the first lookup.
        label.item_code = code.mid(2, 5);
        label.kind = p.kind;
        label.value = code.mid(7, 5).toInt();
        label.check_digit_ok = ean13_check_digit_ok(code);
        return label;
    }
    return std::nullopt;
}

std::optional<ProductWithTiers> find_product_by_item_code(const QString &item_code)
{
    if (auto found = find_product_by_code(item_code))
        return found;
    qsizetype zeros = 0;
    // Stops before the last digit, so 00000 becomes 0 and not an empty code.
    while (zeros < item_code.size() - 1 && item_code[zeros] == u'0')
        ++zeros;
    if (zeros == 0)
        return std::nullopt;
    return find_product_by_code(item_code.mid(zeros));
}

namespace
{
double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// An amount in cents as the screen shows it.
long long shown_cents(double amount) { return std::llround(shown_amount(amount) * 100.0); }
} // namespace

std::optional<double> scale_label_qty(const ScaleLabel &label, const ProductSnapshot &product)
{
    if (label.value <= 0)
        return std::nullopt;
    if (label.kind == SCALE_WEIGHT_KIND)
        return label.value / 1000.0;
    // The unit price depends on the quantity through the tiers: try each price the line can
    // have and keep the quantity that the same price applies to.
    std::vector<double> prices{product.sale_price};
    for (const VolumeTier &tier : product.volume_tiers)
        prices.push_back(tier.unit_price);
    const double price = label.value / 100.0;
    std::optional<double> fallback;
    for (const double unit_price : prices) {
        // One unit's line at this price: the product's discount and tax applied.
        ProductSnapshot at_price = product;
        at_price.sale_price = unit_price;
        // Without tiers the line is priced at the candidate price alone.
        at_price.volume_tiers.clear();
        const double per_unit = CartLine(at_price, 1.0).line_total();
        if (!(std::isfinite(per_unit) && per_unit > 0.0))
            continue;
        // Three decimals can miss the label's cents: 10.00 at 30.00 a unit gives 0.333, or 9.99,
        // while 0.333333 gives 10.00.
        for (const int decimals : {3, 6}) {
            const double qty = rounded(price / per_unit, decimals);
            if (qty <= 0.0 || tier_unit_price(product, qty) != unit_price)
                continue;
            if (shown_cents(CartLine(product, qty).line_total()) == label.value)
                return qty;
            // Kept in case no candidate reproduces the label's cents exactly.
            if (!fallback)
                fallback = qty;
        }
    }
    return fallback;
}
