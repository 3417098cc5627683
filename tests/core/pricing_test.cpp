/*
 * Pins the arithmetic of a sale: which volume tier sets a line's unit price, how line discount,
 * tax and overall discount stack, and how a payment compares with the total. A ProductSnapshot and
 * a quantity make a CartLine, and compute_totals() sums the lines and takes the overall percentage
 * off. Snapshots are built by hand through snap(), except in the one test that checks
 * make_snapshot()'s conversion from stored rows.
 */
#include "core/pricing.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Keeps the tiers in the order given, without the sorting that make_snapshot() does, so list them
// by ascending minimum as a converted snapshot would hold them.
ProductSnapshot snap(double price, double discount = 0, double tax = 0,
                     std::vector<VolumeTier> tiers = {})
{
    ProductSnapshot p;
    p.id = 1;
    p.name = u"P"_s;
    p.sale_price = price;
    p.discount_percent = discount;
    p.tax_rate = tax;
    p.volume_tiers = std::move(tiers);
    return p;
}
} // namespace

TEST(Pricing, WorkedExample)
{
    // Quantity 12 reaches the tier at 10, so the price is 90, not 100: 12 * 90 = 1080, less 10 %
    // (108) is 972, and 5 % tax on that net amount is 48.6.
    const CartLine a(snap(100, 10, 5, {{10, 90}}), 12);
    const CartLine b(snap(2.50), 3);
    EXPECT_DOUBLE_EQ(a.unit_price(), 90);
    EXPECT_DOUBLE_EQ(a.raw_subtotal(), 1080);
    EXPECT_DOUBLE_EQ(a.discount_amount(), 108);
    EXPECT_DOUBLE_EQ(a.net_subtotal(), 972);
    EXPECT_DOUBLE_EQ(a.line_tax(), 48.6);
    EXPECT_DOUBLE_EQ(a.line_total(), 1020.6);
    EXPECT_DOUBLE_EQ(b.unit_price(), 2.5);
    EXPECT_DOUBLE_EQ(b.line_total(), 7.5);

    // The overall 10 % is taken from net plus tax: 979.5 + 48.6 = 1028.1, so 102.81 comes off and
    // 925.29 is left. The combined discount adds the line discount: 108 + 102.81 = 210.81.
    const CartTotals t = compute_totals({a, b}, 10);
    EXPECT_DOUBLE_EQ(t.raw_total, 1087.5);
    EXPECT_DOUBLE_EQ(t.sub_total, 979.5);
    EXPECT_DOUBLE_EQ(t.tax_total, 48.6);
    EXPECT_DOUBLE_EQ(t.overall_discount_amount, 102.81);
    EXPECT_DOUBLE_EQ(t.total_payable, 925.29);
    EXPECT_DOUBLE_EQ(t.combined_discount, 210.81);
}

TEST(Pricing, TierChoice)
{
    struct Case {
        const char *what;
        std::vector<VolumeTier> tiers;
        double qty;
        double expected;
    };
    // Among the tiers whose minimum is reached, the highest minimum decides, not the lowest price.
    const Case cases[] = {
        {"no tiers", {}, 50, 100},
        {"exactly the minimum", {{10, 90}}, 10, 90},
        {"just below the minimum", {{10, 90}}, 9.99, 100},
        {"highest minimum wins even when dearer", {{5, 80}, {10, 90}}, 12, 90},
        {"lower tier between the two", {{5, 80}, {10, 90}}, 7, 80},
        {"tier above the base price applies", {{2, 150}}, 2, 150},
        {"zero minimum applies to every quantity", {{0, 70}}, 0.5, 70},
        {"negative minimum applies too", {{-1, 60}}, 1, 60},
        {"first of equal minimums wins", {{5, 80}, {5, 75}}, 6, 80},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(CartLine(snap(100, 0, 0, c.tiers), c.qty).unit_price(), c.expected)
            << c.what;
}

TEST(Pricing, SnapshotSortsTiersStablyAndDefaultsNulls)
{
    Product p;
    p.id = 7;
    p.name = u"Tea"_s;
    p.sale_price = 4;
    p.is_active = true;
    // The last two rows share the minimum 5 and must keep this order after sorting, because the
    // first of equals sets the price: quantity 6 pays 3.5, not 3.4.
    const std::vector<VolumePricingTier> tiers = {
        {1, 7, 10, 3.0}, {2, 7, 5, 3.5}, {3, 7, 5, 3.4}};
    const ProductSnapshot s = make_snapshot(p, tiers);
    ASSERT_EQ(s.volume_tiers.size(), 3u);
    EXPECT_EQ(s.volume_tiers[0].unit_price, 3.5);
    EXPECT_EQ(s.volume_tiers[1].unit_price, 3.4);
    EXPECT_EQ(s.volume_tiers[2].unit_price, 3.0);
    // Neither percentage was set on the product, and the snapshot turns that into plain zeros.
    EXPECT_EQ(s.discount_percent, 0.0);
    EXPECT_EQ(s.tax_rate, 0.0);
    EXPECT_TRUE(s.is_active);
    EXPECT_DOUBLE_EQ(CartLine(s, 6).unit_price(), 3.5);
}

TEST(Pricing, EmptyCartAndClamping)
{
    const CartTotals empty = compute_totals({}, 50);
    EXPECT_EQ(empty.raw_total, 0);
    EXPECT_EQ(empty.sub_total, 0);
    EXPECT_EQ(empty.tax_total, 0);
    EXPECT_EQ(empty.overall_discount_amount, 0);
    EXPECT_EQ(empty.total_payable, 0);
    EXPECT_EQ(empty.combined_discount, 0);
    EXPECT_EQ(due_amount(0, 20), 0);
    EXPECT_EQ(change_amount(0, 20), 20);

    // A full overall discount: nothing to pay, the discount covers lines, net and tax.
    const CartLine a(snap(100, 10, 5), 2);
    const CartTotals full = compute_totals({a}, 100);
    EXPECT_DOUBLE_EQ(full.total_payable, 0);
    EXPECT_DOUBLE_EQ(full.combined_discount, 20 + 180 + 9);

    // A discount above 100 % gives a negative line that the sums carry; only the payable clamps.
    const CartLine neg(snap(10, 150, 10), 1);
    EXPECT_DOUBLE_EQ(neg.net_subtotal(), -5);
    EXPECT_DOUBLE_EQ(neg.line_tax(), -0.5);
    const CartTotals t = compute_totals({neg}, 0);
    EXPECT_DOUBLE_EQ(t.sub_total, -5);
    EXPECT_DOUBLE_EQ(t.tax_total, -0.5);
    EXPECT_EQ(t.total_payable, 0);
}

TEST(Pricing, DueAndChange)
{
    EXPECT_DOUBLE_EQ(due_amount(925.29, 1000), 0);
    EXPECT_NEAR(change_amount(925.29, 1000), 74.71, 1e-9);
    EXPECT_NEAR(due_amount(925.29, 900), 25.29, 1e-9);
    EXPECT_DOUBLE_EQ(change_amount(925.29, 900), 0);
}

TEST(Pricing, PaymentSufficiencyMargin)
{
    // The margin lies above 0.004 and no higher than 0.005, so a shortfall below half a cent still
    // counts as paid.
    EXPECT_FALSE(payment_too_small(10.00, 10.003));
    EXPECT_FALSE(payment_too_small(10.00, 10.004));
    EXPECT_TRUE(payment_too_small(10.00, 10.005));
    EXPECT_FALSE(payment_too_small(10.00, 10.00));
    EXPECT_FALSE(payment_too_small(0, 0));
    EXPECT_TRUE(payment_too_small(0, 0.01));
}

TEST(Pricing, PaidTextReadsAsANumberOrZero)
{
    struct Case {
        const char *text;
        double value;
    };
    const Case cases[] = {{"", 0},  {".", 0},          {"abc", 0},    {"12.5", 12.5},
                          {"1000", 1000}, {"1e+06", 1e6}, {"nan", 0}, {"  3 ", 3}};
    for (const Case &c : cases)
        EXPECT_EQ(paid_amount_value(QString::fromLatin1(c.text)), c.value) << c.text;
}
