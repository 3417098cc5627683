#pragma once

// The register's arithmetic: line prices with volume tiers, discounts and tax, cart totals,
// due and change, and payment sufficiency. Nothing here rounds; only display formatting does.

#include "core/database/rows.h"

#include <QString>

#include <cstdint>
#include <vector>

struct VolumeTier {
    double min_qty = 0.0;
    double unit_price = 0.0;
};

// What a cart line keeps of its product, read once when the line is created.
struct ProductSnapshot {
    int64_t id = 0;
    QString name;
    double sale_price = 0.0;
    double discount_percent = 0.0;
    double tax_rate = 0.0;
    bool is_active = true;
    std::vector<VolumeTier> volume_tiers; // ascending min_qty; equal minimums in creation order
};

// Builds a snapshot from a product row and its tiers (tiers sorted stably by min_qty).
ProductSnapshot make_snapshot(const Product &product, const std::vector<VolumePricingTier> &tiers);

class CartLine final {
public:
    explicit CartLine(ProductSnapshot product, double qty = 1.0);

    ProductSnapshot product;
    double qty;

    // Derived afresh on every read.
    double unit_price() const;
    double raw_subtotal() const;
    double discount_amount() const;
    double net_subtotal() const;
    double line_tax() const;
    double line_total() const;
};

struct CartTotals {
    double raw_total = 0.0;
    double sub_total = 0.0;
    double tax_total = 0.0;
    double overall_discount_amount = 0.0;
    double total_payable = 0.0;
    double combined_discount = 0.0;
};

// The unit price for a quantity: the tier with the highest min_qty not above qty (the first of
// equals), else the base price.
double tier_unit_price(const ProductSnapshot &product, double qty);

CartTotals compute_totals(const std::vector<CartLine> &lines, double overall_discount_pct);

// The paid field's text as a number; empty or non-numeric text reads as 0.
double paid_amount_value(const QString &text);

double due_amount(double total_payable, double paid);
double change_amount(double total_payable, double paid);

// Payments within this margin below the total still count as enough.
inline constexpr double PAYMENT_TOLERANCE = 0.004;

// True when a tendered amount (one tender or the sum of a split) does not cover the total.
bool payment_too_small(double paid, double total_payable);
