#pragma once

// A lost receipt printed again: rebuilt from the stored sale, its lines and payments through
// the register's own receipt layout, marked "*** DUPLICATE ***". Nothing is written: neither the
// database nor the sale's receipt file.

#include "services/register/receipt.h"

#include <QString>

#include <cstdint>
#include <optional>

// What the receipt of a stored sale is made of, read in one database session: the sale's own
// invoice number, date (the local time its invoice number was formed from), cashier, customer,
// lines (a vanished product's name is "—"), totals and payments, with the current store profile.
// None when no sale has the id.
std::optional<ReceiptInput> stored_sale_receipt(int64_t sale_id);

// The duplicate receipt's text, or none when no sale has the id.
std::optional<QString> build_reprint_text(int64_t sale_id);
