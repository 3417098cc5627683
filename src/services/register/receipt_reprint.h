#pragma once

// A lost receipt printed again, marked "*** DUPLICATE ***" under the store block: the sale's
// receipt file exactly as it was written at the sale (so today's store name, currency and
// product names never change what a duplicate says), or, when that file is gone, the receipt
// rebuilt from the stored sale, its lines and payments through the register's own layout and
// marked as rebuilt. Nothing is written: neither the database nor the sale's receipt file.

#include "services/register/receipt.h"

#include <QString>

#include <cstdint>
#include <optional>

// What the receipt of a stored sale is made of, read in one database session: the sale's own
// invoice number, date (the local time its invoice number was formed from), cashier, customer,
// lines (a vanished product's name is "—"), totals and payments, with the current store profile.
// None when no sale has the id.
std::optional<ReceiptInput> stored_sale_receipt(int64_t sale_id);

// The line under DUPLICATE on a receipt rebuilt from the records.
inline const QString REBUILT_MARK = QStringLiteral("(rebuilt from the sale records)");

struct Reprint {
    QString invoice_no;
    QString text;
    bool rebuilt = false; // the receipt file was missing or unreadable
};

// The duplicate receipt of a sale, or none when no sale has the id.
std::optional<Reprint> reprint_of(int64_t sale_id);

// Its text alone.
std::optional<QString> build_reprint_text(int64_t sale_id);
