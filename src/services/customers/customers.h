#pragma once

// What the register needs of the customers beyond the shared contact records
// (services/contacts.h): its picker list and quick additions. Every write opens its own session
// and commits; database errors propagate as DbError.

#include "services/contacts.h"

#include <QString>

#include <cstdint>
#include <vector>

// The active customers with only what the register's picker shows: id and name, read in one
// query without building whole records, for a shop with thousands of customers.
struct CustomerName {
    int64_t id = 0;
    QString name;
};
std::vector<CustomerName> active_customer_names();

// Adds an active customer with the trimmed name and the trimmed phone (null when empty).
// Returns the new id.
int64_t add_customer(const QString &name, const QString &phone);
