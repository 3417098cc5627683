/*
 * Turns product rows into snapshots and prices cart lines from them. A line's figures are
 * recomputed from its snapshot and quantity, so a changed qty can move the whole line to another
 * tier's price. Cart totals sum those figures before applying the overall discount, and the
 * payment functions work on the resulting total.
 */
#include "core/pricing.h"

#include "core/formatting.h"

#include <algorithm>

ProductSnapshot make_snapshot(const Product &product, const std::vector<VolumePricingTier> &tiers)
{
    ProductSnapshot snap;
    snap.id = product.id;
    snap.name = product.name;
    snap.sale_price = product.sale_price;
    snap.discount_percent = product.discount_percent.value_or(0.0);
    snap.tax_rate = product.tax_rate.value_or(0.0);
    // A null is_active counts as inactive, although a default-built snapshot is active.
    snap.is_active = product.is_active.value_or(false);
    for (const VolumePricingTier &t : tiers)
        snap.volume_tiers.push_back({t.min_qty, t.unit_price});
    std::stable_sort(snap.volume_tiers.begin(), snap.volume_tiers.end(),
                     [](const VolumeTier &a, const VolumeTier &b) { return a.min_qty < b.min_qty; });
    return snap;
}

CartLine::CartLine(ProductSnapshot p, double q) : product(std::move(p)), qty(q) {}

double tier_unit_price(const ProductSnapshot &product, double qty)
{
    const VolumeTier *best = nullptr;
    for (const VolumeTier &t : product.volume_tiers) {
        // The strict comparison keeps the first of equal minimums. With tiers at 5 and 10, a qty
        // of 7 takes the tier at 5 and a qty of 4 falls back to the base price.
        if (t.min_qty <= qty && (!best || t.min_qty > best->min_qty))
            best = &t;
    }
    return best ? best->unit_price : product.sale_price;
}

double CartLine::unit_price() const { return tier_unit_price(product, qty); }
double CartLine::raw_subtotal() const { return unit_price() * qty; }
double CartLine::discount_amount() const
{
    return raw_subtotal() * product.discount_percent / 100.0;
}
double CartLine::net_subtotal() const { return raw_subtotal() - discount_amount(); }
double CartLine::line_tax() const { return net_subtotal() * product.tax_rate / 100.0; }
double CartLine::line_total() const { return net_subtotal() + line_tax(); }

CartTotals compute_totals(const std::vector<CartLine> &lines, double overall_discount_pct)
{
    CartTotals t;
    double line_discounts = 0.0;
    for (const CartLine &line : lines) {
        t.raw_total += line.raw_subtotal();
        line_discounts += line.discount_amount();
        t.tax_total += line.line_tax();
    }
    t.sub_total = t.raw_total - line_discounts;
    // The overall discount applies after tax, which is not recomputed. A raw 100 with 10% line
    // discount and 20% tax gives 90 + 18 = 108; 10% overall takes 10.80, leaving 97.20 payable and
    // a combined discount of 20.80.
    const double before_overall = t.sub_total + t.tax_total;
    t.overall_discount_amount = before_overall * overall_discount_pct / 100.0;
    t.total_payable = std::max(before_overall - t.overall_discount_amount, 0.0);
    t.combined_discount = line_discounts + t.overall_discount_amount;
    return t;
}

double paid_amount_value(const QString &text) { return parse_decimal(text).value_or(0.0); }

double due_amount(double total_payable, double paid) { return std::max(total_payable - paid, 0.0); }

double change_amount(double total_payable, double paid)
{
    return std::max(paid - total_payable, 0.0);
}

bool payment_too_small(double paid, double total_payable)
{
    // Against a total of 10.00, 9.997 is enough but 9.99 is too small.
    return paid + PAYMENT_TOLERANCE < total_payable;
}
