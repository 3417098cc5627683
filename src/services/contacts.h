#pragma once

// Contact records: the shop's customers and its suppliers are listed, added, edited and switched
// off in the same way, so one template serves both (`ContactRecords<Customer>`,
// `ContactRecords<Supplier>`). Records are never deleted. Every write opens its own session and
// commits; database errors propagate as DbError, whose text is SQLite's own, and
// nothing of a failed write is kept.

#include "core/database/rows.h"

#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

template <class Row> struct ContactRecords {
    // Every record, active or not, by name (plain byte order: capitals first), then id.
    static std::vector<Row> list();
    // The active records by name, then id (the register's picker, a new purchase return).
    static std::vector<Row> active_by_name();
    // The active records in creation order (a new purchase order, the product editor).
    static std::vector<Row> active_by_creation();

    static std::optional<Row> find(int64_t id);

    // Editor data keyed by column name: name trimmed; every other text column trimmed and null
    // when that leaves it empty (null too when missing); is_active as given, true when missing.
    static void apply_data(Row &row, const QVariantMap &data);

    // Inserts a record from editor data; returns its id.
    static int64_t create(const QVariantMap &data);
    // Writes every editor field onto the stored record. Throws std::runtime_error for an
    // unknown id.
    static void update(int64_t id, const QVariantMap &data);
    // Switches the record off; an inactive one stays as it is.
    static void deactivate(int64_t id);
};

extern template struct ContactRecords<Customer>;
extern template struct ContactRecords<Supplier>;
