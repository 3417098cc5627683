#pragma once

// Customer records: the register's picker list and quick additions, and the Customers screen's
// list, additions, edits and deactivation. Customers are never deleted. Every write opens its
// own session and commits; database errors propagate as SQLite::Exception and nothing of a
// failed write is kept.

#include "core/database/rows.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

// The active customers ordered by name (plain byte order).
std::vector<Customer> active_customers_by_name();

// The same list with only what the register's picker shows: id and name, read in one query
// without building whole records, for a shop with thousands of customers.
struct CustomerName {
    int64_t id = 0;
    QString name;
};
std::vector<CustomerName> active_customer_names();

// Adds an active customer with the trimmed name and the trimmed phone (null when empty).
// Returns the new id.
int64_t add_customer(const QString &name, const QString &phone);

namespace customers {

// Every customer, active or not, by name (plain byte order).
std::vector<Customer> list_customers();

std::optional<Customer> find_customer(int64_t id);

// Editor data keyed by column name: name trimmed; phone, email, address trimmed and null when
// that leaves them empty; is_active as given.
void apply_customer_data(Customer &customer, const QVariantMap &data);

// Inserts a customer from editor data; returns its id.
int64_t create_customer(const QVariantMap &data);
// Writes all five editor fields onto the stored customer. Throws std::runtime_error for an
// unknown id.
void update_customer(int64_t id, const QVariantMap &data);
// Switches the customer off; an inactive one stays as it is.
void deactivate_customer(int64_t id);

} // namespace customers
