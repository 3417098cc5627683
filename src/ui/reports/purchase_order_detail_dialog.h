#pragma once

#include <QDialog>

#include <cstdint>

class QTableView;

// One purchase order in full, read-only: header, lines, ordered value and notes. Everything is
// read in the constructor, and the database session is closed before the dialog shows.
class PurchaseOrderDetailDialog final : public QDialog
{
    Q_OBJECT
public:
    PurchaseOrderDetailDialog(QWidget *parent, int64_t po_id);

    QTableView *lines_table() const { return lines_; }

private:
    QTableView *lines_ = nullptr;
};
