#pragma once

#include <QDialog>

#include <cstdint>

class QTableView;

// One stored sale in full, read-only: header, lines, payments, totals and comment. Everything
// is read in the constructor, and the database session is closed before the dialog shows.
class InvoiceDetailDialog final : public QDialog
{
    Q_OBJECT
public:
    InvoiceDetailDialog(QWidget *parent, int64_t sale_id);

    QTableView *lines_table() const { return lines_; }
    QTableView *payments_table() const { return payments_; }

private:
    QTableView *lines_ = nullptr;
    QTableView *payments_ = nullptr;
};
