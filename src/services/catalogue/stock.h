#pragma once

// Manual stock adjustment. products.stock_qty only ever moves together with an
// inventory_ledger row written in the same transaction.

#include <QString>

#include <cstdint>

namespace stock {

inline const QString ADJUSTMENT_REASON = QStringLiteral("adjustment");
inline const QString DEFAULT_ADJUSTMENT_NOTES = QStringLiteral("manual adjustment");

// Adds the signed change to the product's stock (a missing stock counts as 0; the result may be
// negative; inactive products too) and writes its ledger row, with the notes as typed or
// DEFAULT_ADJUSTMENT_NOTES when they are empty, then commits. Throws std::invalid_argument for a
// change that is not a finite number, std::runtime_error for an unknown product and
// DbError for a failed write; nothing is kept then.
void record_adjustment(int64_t product_id, double change_qty, const QString &notes);

} // namespace stock
