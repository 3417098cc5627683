#pragma once

#include "core/database/rows.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QBoxLayout;
class QTableView;
class RecordTableModel;

// The Purchase Orders screen: every order, newest first, with creating, receiving and
// cancelling. The dialogs read the database when they open; the writes happen in a new session
// after they close.
class PurchaseOrdersWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseOrdersWindow(const User &user, QWidget *parent = nullptr);

    void load_pos();
    std::optional<int64_t> selected_po_id() const;
    void create_po();
    void receive_po();
    void cancel_po();

    QTableView *table() const { return table_; }

private:
    void add_action_button(QBoxLayout *row, const QString &caption, const char *context,
                           void (PurchaseOrdersWindow::*action)());
    bool allowed();

    User user_;
    QTableView *table_ = nullptr;
    RecordTableModel *model_ = nullptr;
};
