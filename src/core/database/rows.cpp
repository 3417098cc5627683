/*
 * Fills the unset optional columns of a row in place, so the caller's own object holds the
 * defaults afterwards. Overload resolution on the row type picks the rules, which rest on three
 * small helpers and a few fixed texts. Only an empty optional is replaced: a stored 0, false or
 * empty text stays as given.
 */
#include "core/database/rows.h"

#include "core/formatting.h"

using namespace Qt::StringLiterals;

namespace {
void zero_if_unset(OptDouble &v)
{
    if (!v)
        v = 0.0;
}
void true_if_unset(OptBool &v)
{
    if (!v)
        v = true;
}
void now_if_unset(OptText &v)
{
    if (!v)
        v = utc_now_text();
}
} // namespace

// Empty overloads let code that handles rows of differing types call apply_defaults on this one
// too.
void apply_defaults(Category &) {}
void apply_defaults(Unit &) {}
void apply_defaults(Product &r)
{
    zero_if_unset(r.cost_price);
    zero_if_unset(r.tax_rate);
    zero_if_unset(r.discount_percent);
    zero_if_unset(r.stock_qty);
    zero_if_unset(r.reorder_level);
    true_if_unset(r.is_active);
}
void apply_defaults(VolumePricingTier &) {}
// A user saved without a role becomes a cashier; one given is not checked here.
void apply_defaults(User &r)
{
    if (!r.role)
        r.role = u"cashier"_s;
    true_if_unset(r.is_active);
}
void apply_defaults(Permission &) {}
void apply_defaults(UserPermission &) {}
void apply_defaults(Supplier &r) { true_if_unset(r.is_active); }
void apply_defaults(Customer &r) { true_if_unset(r.is_active); }
// The remaining optional settings stay null when unset, including blind_count and
// drawer_through_printer.
void apply_defaults(StoreSettings &r)
{
    if (!r.theme_mode)
        r.theme_mode = u"dark"_s;
}
void apply_defaults(PurchaseOrder &r)
{
    if (!r.status)
        r.status = u"draft"_s;
    // Each call reads the clock by itself, so the two times can differ slightly; a date already
    // given is kept.
    now_if_unset(r.order_date);
    now_if_unset(r.created_at);
}
void apply_defaults(PurchaseOrderItem &r) { zero_if_unset(r.qty_received); }
// The closing columns are left null, closed_at and closing_cash among them.
void apply_defaults(Shift &r)
{
    zero_if_unset(r.opening_cash);
    now_if_unset(r.opened_at);
}
void apply_defaults(Sale &r)
{
    zero_if_unset(r.subtotal);
    zero_if_unset(r.tax_total);
    zero_if_unset(r.discount_total);
    zero_if_unset(r.grand_total);
    if (!r.payment_status)
        r.payment_status = u"paid"_s;
    now_if_unset(r.created_at);
}
void apply_defaults(SaleItem &r) { zero_if_unset(r.tax_amount); }
void apply_defaults(Payment &) {}
void apply_defaults(InventoryLedger &r) { now_if_unset(r.created_at); }
void apply_defaults(Return &r)
{
    // Unset counts as restocked, so a caller whose goods did not go back must store false.
    true_if_unset(r.restocked);
    now_if_unset(r.created_at);
}
void apply_defaults(HeldSale &r)
{
    zero_if_unset(r.discount_total);
    now_if_unset(r.created_at);
}
void apply_defaults(HeldSaleItem &) {}
void apply_defaults(PurchaseReturn &r) { now_if_unset(r.created_at); }
void apply_defaults(CashMovement &r) { now_if_unset(r.created_at); }
void apply_defaults(RegisterEvent &r) { now_if_unset(r.created_at); }
void apply_defaults(ScaleLabelPrefix &) {}
