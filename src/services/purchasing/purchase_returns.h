#pragma once

// Returns of stock to suppliers: each lowers the product's stock with a "purchase_return"
// ledger row and keeps a purchase_returns row, in one transaction. A return is not tied to an
// order and may take the stock below zero.

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace purchase_returns {

inline const QString PURCHASE_RETURN_REASON = QStringLiteral("purchase_return");
inline const QString DEFAULT_RETURN_NOTES = QStringLiteral("purchase return");

// One line of the returns list.
struct ReturnListRow {
    int64_t id = 0;
    QString supplier_name; // empty when missing
    QString product_name;  // empty when missing
    double qty = 0.0;
    double unit_cost = 0.0;
    QString created_at;    // YYYY-MM-DD hh:mm of the stored UTC time
};

// Every purchase return, newest first, in one query.
std::vector<ReturnListRow> list_returns();

// Records a return of qty (> 0) at unit_cost: the product's stock goes down by qty (rounded to
// 6 decimals), a ledger row notes the trimmed reason or "purchase return", and the
// purchase_returns row keeps the trimmed reason or null. Returns the new row's id. Throws
// std::invalid_argument for a quantity not above 0, std::runtime_error for an unknown product
// and DbError for a failed write; nothing is kept then.
int64_t record_return(int64_t supplier_id, int64_t product_id, double qty, double unit_cost,
                      const QString &reason, std::optional<int64_t> created_by_id);

} // namespace purchase_returns
