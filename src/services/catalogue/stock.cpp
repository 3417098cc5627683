#include "services/catalogue/stock.h"

#include "core/database/mapper.h"
#include "core/database/session.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace stock {

void record_adjustment(int64_t product_id, double change_qty, const QString &notes)
{
    // The change is signed, but it must be a number: NaN or infinity would poison the stock.
    if (!std::isfinite(change_qty))
        throw std::invalid_argument("the stock change must be a number, not " +
                                    std::to_string(change_qty));
    auto s = get_session();
    // The stored stock is rounded to 6 decimals, far finer than any quantity typed, so that
    // 0.1 + 0.2 - 0.3 is 0 and not 5.55e-17 above it; the ledger keeps the change as entered.
    auto st = s.prepare("UPDATE products SET stock_qty = "
                        "round(CAST(coalesce(stock_qty, 0) + ? AS NUMERIC), 6) WHERE id = ?");
    dbmap::bind_all(st, change_qty, product_id);
    if (st.exec() != 1)
        throw std::runtime_error("no product with id " + std::to_string(product_id));
    InventoryLedger entry;
    entry.product_id = product_id;
    entry.change_qty = change_qty;
    entry.reason = ADJUSTMENT_REASON;
    entry.notes = notes.isEmpty() ? DEFAULT_ADJUSTMENT_NOTES : notes;
    dbmap::insert(s, entry);
    s.commit();
}

} // namespace stock
