#pragma once

#include "core/database/rows.h"

#include <QWidget>

class QTableView;
class RecordTableModel;

// The Purchase Returns screen: every return to a supplier, newest first, and recording a new
// one. Returns are only ever added.
class PurchaseReturnsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseReturnsWindow(const User &user, QWidget *parent = nullptr);

    void load_returns();
    void create_return();

    QTableView *table() const { return table_; }

private:
    User user_;
    QTableView *table_ = nullptr;
    RecordTableModel *model_ = nullptr;
};
