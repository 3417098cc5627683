#pragma once

#include "core/database/rows.h"

class Session;

// The store profile (row id 1). A missing row reads as a row of nulls (id 0).
StoreSettings load_store_settings(Session *session = nullptr);

// "address, city, country" of the profile, those that are not empty, joined by ", ";
// empty when there is no profile.
QString store_address_line(const StoreSettings &settings);
