#pragma once

// Supplier records: the suppliers list, additions, edits and deactivation. Suppliers are never
// deleted. Every write opens its own session and commits; database errors propagate as
// SQLite::Exception, whose text is SQLite's own, and nothing of a failed write is kept.

#include "core/database/rows.h"

#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace suppliers {

// Every supplier, active or not, by name (the database's case-sensitive order).
std::vector<Supplier> list_suppliers();
// The active suppliers in creation order (new purchase order, product editor).
std::vector<Supplier> active_suppliers_by_creation();
// The active suppliers by name (new purchase return).
std::vector<Supplier> active_suppliers_by_name();

std::optional<Supplier> find_supplier(int64_t id);

// Editor data keyed by column name: name and contact_person, phone, email, address are trimmed
// (the four optional ones stored as null when that leaves them empty), is_active as given.
void apply_supplier_data(Supplier &supplier, const QVariantMap &data);

// Inserts a supplier from editor data; returns its id.
int64_t create_supplier(const QVariantMap &data);
// Writes all six editor fields onto the stored supplier. Throws std::runtime_error for an
// unknown id.
void update_supplier(int64_t id, const QVariantMap &data);
// Switches the supplier off; an inactive one stays as it is.
void deactivate_supplier(int64_t id);

} // namespace suppliers
