/*
 * Takes stock off a product when goods go back to a supplier, and lists the returns made so far.
 * record_return makes its three writes, to the product, the ledger and the returns, through one
 * session that commits only at the end, so a throw on the way keeps none of them.
 */
#include "services/purchasing/purchase_returns.h"

#include "core/database/mapper.h"
#include "core/database/session.h"

#include <stdexcept>
#include <string>

namespace purchase_returns {

namespace {

QString text_at(const Statement &st, int i)
{
    QString out;
    if (!st.getColumn(i).isNull())
        dbmap::read_value(st.getColumn(i), out);
    return out;
}

} // namespace

std::vector<ReturnListRow> list_returns()
{
    auto s = get_session();
    auto st = s.prepare("SELECT r.id, sup.name, p.name, r.qty, r.unit_cost, "
                        "substr(r.created_at, 1, 16) "
                        "FROM purchase_returns r "
                        "LEFT JOIN suppliers sup ON sup.id = r.supplier_id "
                        "LEFT JOIN products p ON p.id = r.product_id "
                        "ORDER BY r.created_at DESC NULLS LAST, r.id DESC");
    std::vector<ReturnListRow> out;
    while (st.executeStep()) {
        ReturnListRow r;
        r.id = st.getColumn(0).getInt64();
        r.supplier_name = text_at(st, 1);
        r.product_name = text_at(st, 2);
        r.qty = st.getColumn(3).getDouble();
        r.unit_cost = st.getColumn(4).getDouble();
        r.created_at = text_at(st, 5);
        out.push_back(std::move(r));
    }
    return out;
}

int64_t record_return(int64_t supplier_id, int64_t product_id, double qty, double unit_cost,
                      const QString &reason, std::optional<int64_t> created_by_id)
{
    // Put as a negated test so that NaN is refused along with zero and negative quantities.
    if (!(qty > 0))
        throw std::invalid_argument("a returned quantity must be greater than zero");
    const QString trimmed = reason.trimmed();
    auto s = get_session();
    // A null stock counts as 0, so returning 2 leaves -2. Rounding drops binary residue: 0.3 - 0.1
    // is stored as 0.2, not 0.19999999999999998.
    auto st = s.prepare("UPDATE products SET stock_qty = "
                        "round(CAST(coalesce(stock_qty, 0) - ? AS NUMERIC), 6) WHERE id = ?");
    dbmap::bind_all(st, qty, product_id);
    // The count of updated rows doubles as the check that the product exists, ahead of both
    // inserts.
    if (st.exec() != 1)
        throw std::runtime_error("no product with id " + std::to_string(product_id));

    InventoryLedger entry;
    entry.product_id = product_id;
    entry.change_qty = -qty;
    entry.reason = PURCHASE_RETURN_REASON;
    entry.notes = trimmed.isEmpty() ? DEFAULT_RETURN_NOTES : trimmed;
    dbmap::insert(s, entry);

    PurchaseReturn ret;
    ret.supplier_id = supplier_id;
    ret.product_id = product_id;
    ret.qty = qty;
    ret.unit_cost = unit_cost;
    if (!trimmed.isEmpty())
        ret.reason = trimmed;
    ret.created_by_id = created_by_id;
    dbmap::insert(s, ret);
    s.commit();
    return ret.id;
}

} // namespace purchase_returns
