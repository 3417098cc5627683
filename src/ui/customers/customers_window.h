#pragma once

#include "core/database/rows.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QBoxLayout;
class QTableView;
class RecordTableModel;

// The Customers screen: every customer, active or not, with add, edit and deactivate. No
// database session stays open while the editor is shown: the customer is read, the session
// closed, the editor shown, and the change written in a new session.
class CustomersWindow final : public QWidget {
    Q_OBJECT
public:
    explicit CustomersWindow(const User &user, QWidget *parent = nullptr);

    void load_customers();
    std::optional<int64_t> selected_id() const;
    void add_customer();
    void edit_customer();
    void deactivate_customer();

    QTableView *table() const { return table_; }

private:
    void add_action_button(QBoxLayout *row, const QString &caption, const char *context,
                           void (CustomersWindow::*action)());
    bool allowed();
    void report_failure(const std::exception &e);

    User user_;
    QTableView *table_ = nullptr;
    RecordTableModel *model_ = nullptr;
};
