#pragma once

#include "core/database/rows.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Creates the first administrator ("Admin", role "admin", the installation's initial PIN,
// every permission) when the users table holds no row at all. Returns whether it did.
bool ensure_first_admin();

namespace users {

// One row of the users list: every user, with the number of grants they hold.
struct UserListRow {
    int64_t id = 0;
    QString name;
    QString role;
    bool is_active = false;
    int64_t permission_count = 0;
};

// Every user, active or not, ordered by name (one query).
std::vector<UserListRow> list_users();

// The user with this id, or nullopt.
std::optional<User> find_user(int64_t id);

// What the user editor hands over. An empty pin means "keep the current PIN" when editing.
struct UserData {
    QString name;
    QString pin;
    QString role;
    bool is_active = true;
    QSet<QString> permission_codes;
};

// The PINs the login pad can type: 1 to 8 of the digits 0-9. Any other PIN would lock its
// holder out, so none is ever stored.
bool is_typable_pin(const QString &pin);

enum class SaveOutcome {
    Saved,
    DuplicatePin,        // another user already holds that PIN's hash; nothing written
    NoUserManagerLeft,   // nobody active would hold users.manage any more; nothing written
};

// Adds the user and its grants (the ticked codes that have a permissions row) in one
// transaction. The PIN must be typable. Throws the database's error; nothing is kept then.
SaveOutcome add_user(const UserData &data);

// Writes name, role, active flag, the new PIN when one is given, and replaces the grants, all
// in one transaction. Throws the database's error; nothing is kept then.
SaveOutcome update_user(int64_t id, const UserData &data);

// Flips the user's active flag. Returns nullopt when the user does not exist.
std::optional<SaveOutcome> toggle_user_active(int64_t id);

} // namespace users
