/*
 * Parks carts in the database and brings them back. Holding writes a header row and one item per
 * line, keeping no names or prices; resuming joins those items with the current active products
 * and their tiers, then deletes the held sale before committing. Resuming and deleting share one
 * removal helper, which leaves the commit to its caller. The rest serves the list of held sales:
 * its query and the display of its times.
 */
#include "services/register/held_sales.h"

#include "core/database/mapper.h"

#include <QDateTime>

#include <unordered_map>

using namespace Qt::StringLiterals;

namespace
{

// Foreign keys are not enforced, so a held sale's items are removed explicitly with it.
void remove_held_sale(Session &s, int64_t id)
{
    // Nothing is committed here: the caller does that, which lets take_held_sale read and delete
    // in one transaction.
    auto items = s.prepare("DELETE FROM held_sale_items WHERE held_sale_id = ?");
    dbmap::bind_all(items, id);
    items.exec();
    dbmap::remove<HeldSale>(s, id);
}

} // namespace

int64_t hold_cart(int64_t cashier_id, const QString &label, double overall_discount_pct,
                  const std::vector<CartLine> &lines)
{
    auto s = get_session();
    HeldSale held;
    held.cashier_id = cashier_id;
    const QString trimmed = label.trimmed();
    if (!trimmed.isEmpty())
        held.label = trimmed;
    // This column receives the percentage, not an amount of money: 10 means 10 %, and
    // take_held_sale reads it back as such.
    held.discount_total = overall_discount_pct;
    // Comes before the items because they refer to the id it produces.
    dbmap::insert(s, held);
    for (const CartLine &line : lines) {
        HeldSaleItem item;
        item.held_sale_id = held.id;
        item.product_id = line.product.id;
        item.qty = line.qty;
        dbmap::insert(s, item);
    }
    s.commit();
    return held.id;
}

std::vector<HeldSaleSummary> list_held_sales()
{
    auto s = get_session();
    // The left join keeps a held sale whose user is gone. Rows without a creation time come last,
    // and equal times fall back to the higher id first.
    auto st = s.prepare("SELECT h.id, h.label, u.name, h.created_at, "
                        "(SELECT COUNT(*) FROM held_sale_items i WHERE i.held_sale_id = h.id) "
                        "FROM held_sales h LEFT JOIN users u ON u.id = h.cashier_id "
                        "ORDER BY h.created_at DESC NULLS LAST, h.id DESC");
    std::vector<HeldSaleSummary> out;
    while (st.executeStep()) {
        HeldSaleSummary row;
        row.id = st.getColumn(0).getInt64();
        dbmap::read_value(st.getColumn(1), row.label);
        // Name and time are plain strings, so a null is skipped and they stay empty; the label is
        // optional and can take the null itself.
        if (!st.getColumn(2).isNull())
            dbmap::read_value(st.getColumn(2), row.cashier_name);
        if (!st.getColumn(3).isNull())
            dbmap::read_value(st.getColumn(3), row.created_at);
        row.line_count = st.getColumn(4).getInt64();
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<ResumedSale> take_held_sale(int64_t held_sale_id)
{
    auto s = get_session();
    const auto held = dbmap::find<HeldSale>(s, held_sale_id);
    if (!held)
        return std::nullopt;

    // The still-active products of the held lines and their tiers, one query each.
    std::unordered_map<int64_t, Product> products;
    for (Product &p :
         dbmap::select<Product>(s,
                                "WHERE is_active = 1 AND id IN "
                                "(SELECT product_id FROM held_sale_items WHERE held_sale_id = ?)",
                                held_sale_id))
        products.emplace(p.id, std::move(p));
    std::unordered_map<int64_t, std::vector<VolumePricingTier>> tiers;
    for (VolumePricingTier &t : dbmap::select<VolumePricingTier>(
             s,
             "WHERE product_id IN (SELECT product_id FROM held_sale_items WHERE held_sale_id = ?) "
             "ORDER BY id",
             held_sale_id))
        tiers[t.product_id].push_back(t);

    ResumedSale out;
    out.overall_discount_pct = held->discount_total.value_or(0.0);
    for (const HeldSaleItem &item :
         dbmap::select<HeldSaleItem>(s, "WHERE held_sale_id = ? ORDER BY id", held_sale_id)) {
        // An item without a product id is treated like one whose product is missing or inactive:
        // it is skipped and the other lines still come back.
        const auto found = item.product_id ? products.find(*item.product_id) : products.end();
        if (found == products.end())
            continue;
        // For a product without tiers, the lookup by key creates an empty list, so the snapshot
        // gets no tiers rather than failing.
        out.lines.emplace_back(make_snapshot(found->second, tiers[found->first]), item.qty);
    }

    // Removes every item, including those skipped above, so a held sale can be resumed only once.
    remove_held_sale(s, held_sale_id);
    s.commit();
    return out;
}

void delete_held_sale(int64_t held_sale_id)
{
    auto s = get_session();
    remove_held_sale(s, held_sale_id);
    s.commit();
}

QString held_at_text(const QString &created_at)
{
    // The stored text is UTC: read as local time it would not exist in the hour that the local
    // clock skips in spring.
    const QDate date = QDate::fromString(created_at.left(10), u"yyyy-MM-dd"_s);
    // In "2025-03-14 09:30:05.123456" the first ten characters are the date, position 10 is the
    // separator and the eight from position 11 are the time; the fraction is ignored. If either
    // part does not parse, the text is returned as it came.
    const QTime time = QTime::fromString(created_at.mid(11, 8), u"HH:mm:ss"_s);
    const QDateTime t(date, time, Qt::UTC);
    return t.isValid() ? t.toString(u"yyyy-MM-dd HH:mm"_s) : created_at;
}
