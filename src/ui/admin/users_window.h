#pragma once

#include "core/database/rows.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QTableView;
class RecordTableModel;

// The Users & Permissions screen: every account with its role label, activity and number of
// grants; adding, editing (name, PIN, role template, active flag, grants) and switching
// accounts on and off. Accounts are never deleted. Every action checks again that the
// logged-in user still holds users.manage, and no change may leave the shop without an active
// user who holds it.
class UsersWindow final : public QWidget {
    Q_OBJECT
public:
    explicit UsersWindow(const User &user, QWidget *parent = nullptr);

    void load_users();
    std::optional<int64_t> selected_user_id() const;
    void add_user();
    void edit_user();
    void toggle_active();

    QTableView *table() const { return table_; }

private:
    bool still_allowed();

    User user_;
    RecordTableModel *model_ = nullptr;
    QTableView *table_ = nullptr;
};
