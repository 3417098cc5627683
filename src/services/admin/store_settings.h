#pragma once

#include "core/database/rows.h"

class Session;

// The store profile (row id 1). A missing row reads as a row of nulls (id 0).
StoreSettings load_store_settings(Session *session = nullptr);

// "address, city, country" of the profile, those that are not empty, joined by ", ";
// empty when there is no profile.
QString store_address_line(const StoreSettings &settings);

// Writes the profile's address and contact columns, receipt printer and currency from
// `values` into row 1, creating the row when it is missing; theme_mode is never changed here.
// Text is stored trimmed, null when empty. The kept currency symbol is forgotten, so amounts
// carry the new symbol at once. Throws the database's error; nothing is kept then.
void save_store_settings(const StoreSettings &values);
