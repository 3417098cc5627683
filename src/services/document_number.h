#pragma once

// Invoice and purchase-order numbers: "INV-" or "PO-" and the local time as 14 digits. One till
// gives one number per second. Tills that share one server may stamp the same second, so there
// the row's id follows the stamp ("INV-20261216150900-17"): no two tills ever hand out the same
// number.

#include "core/database/session.h"

#include <QString>

#include <cstdint>

// The number a row with this id carries: the stamp, or on a shared server the stamp and the id.
QString document_number(const QString &stamped, int64_t id);

// Gives the row just inserted in this session its number when the server is shared; the stamp
// it was inserted with is the one number it keeps otherwise.
void number_document(Session &s, const char *table, const char *column, const QString &stamped,
                     int64_t id);

// The 14 digits of a stamped number after its prefix ("INV-"), with or without an id behind
// them; empty for a number in another form.
QString document_stamp(const QString &number, const QString &prefix);
