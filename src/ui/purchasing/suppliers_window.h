#pragma once

#include "core/database/rows.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QBoxLayout;
class QPushButton;
class QTableView;
class RecordTableModel;

// The Suppliers screen: every supplier, active or not, with add, edit, deactivate and the
// spreadsheet import. No
// database session stays open while the editor is shown: the supplier is read, the session
// closed, the editor shown, and the change written in a new session.
class SuppliersWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SuppliersWindow(const User &user, QWidget *parent = nullptr);

    void load_suppliers();
    std::optional<int64_t> selected_id() const;
    void add_supplier();
    void edit_supplier();
    void deactivate_supplier();
    void open_bulk_import();

    QTableView *table() const { return table_; }

private:
    QPushButton *add_action_button(QBoxLayout *row, const QString &caption, const char *context,
                           void (SuppliersWindow::*action)());
    bool allowed();
    void report_failure(const std::exception &e);

    User user_;
    QTableView *table_ = nullptr;
    RecordTableModel *model_ = nullptr;
};
