#pragma once

#include "core/database/rows.h"
#include "services/purchasing/purchasing.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QTableView;
class RecordTableModel;

// The new-order dialog: a supplier among the active ones (read when it is built, in creation
// order), notes and the lines added one by one, kept in memory until the caller saves the order.
// Lines can be neither edited nor removed. Save refuses an order without lines; the dialog can
// be shown again after a failed save with everything it holds.
class CreatePODialog final : public QDialog {
    Q_OBJECT
public:
    CreatePODialog(QWidget *parent, const User &user);

    const std::vector<Supplier> &suppliers() const { return suppliers_; }
    QComboBox *supplier_combo() const { return supplier_combo_; }
    QLineEdit *notes_input() const { return notes_input_; }
    const std::vector<purchasing::NewLine> &line_items() const { return line_items_; }
    QTableView *items_table() const { return items_table_; }

    // The chosen supplier's id; 0 when there is none.
    int64_t supplier_id() const;

    void add_line_item();
    void refresh_items_table();
    void on_save();

private:
    User user_;
    std::vector<Supplier> suppliers_;
    std::vector<purchasing::NewLine> line_items_;
    QComboBox *supplier_combo_ = nullptr;
    QLineEdit *notes_input_ = nullptr;
    QTableView *items_table_ = nullptr;
    RecordTableModel *items_model_ = nullptr;
};
