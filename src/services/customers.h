#pragma once

// Customer records as the register needs them: the picker's list and quick additions.

#include "core/database/rows.h"

#include <QString>

#include <cstdint>
#include <vector>

// The active customers ordered by name (plain byte order).
std::vector<Customer> active_customers_by_name();

// Adds an active customer with the trimmed name and the trimmed phone (null when empty).
// Returns the new id.
int64_t add_customer(const QString &name, const QString &phone);
