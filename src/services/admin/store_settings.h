#pragma once

#include "core/database/rows.h"

#include <optional>
#include <vector>

class Session;

// The store profile (row id 1). A missing row reads as a row of nulls (id 0).
StoreSettings load_store_settings(Session *session = nullptr);

// "address, city, country" of the profile, those that are not empty, joined by ", ";
// empty when there is no profile.
QString store_address_line(const StoreSettings &settings);

// Writes the profile's address and contact columns, receipt printer, currency and register
// options (blind count, cash drawer) from `values` into row 1, creating the row when it is
// missing; theme_mode is never changed here. Text is stored trimmed, null when empty. With
// `scale_prefixes`, they replace the scale-label prefixes in use, in the same write (each 20 to
// 29, listed once, of a known kind: std::invalid_argument otherwise). The kept currency symbol
// is forgotten, so amounts carry the new symbol at once. Throws the database's error; nothing
// is kept then.
void save_store_settings(
    const StoreSettings &values,
    const std::optional<std::vector<ScaleLabelPrefix>> &scale_prefixes = std::nullopt);

// The scale-label prefixes in use, ascending.
std::vector<ScaleLabelPrefix> load_scale_label_prefixes();
