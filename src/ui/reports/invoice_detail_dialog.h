#pragma once

#include <QDialog>

#include <cstdint>

class QPushButton;
class QTableView;

// One stored sale in full, read-only: header, lines, payments, totals and comment. Everything
// is read in the constructor, and the database session is closed before the dialog shows. The
// sale's receipt can be printed again from here.
class InvoiceDetailDialog final : public QDialog
{
    Q_OBJECT
public:
    InvoiceDetailDialog(QWidget *parent, int64_t sale_id);

    QTableView *lines_table() const { return lines_; }
    QTableView *payments_table() const { return payments_; }
    // "Reprint Receipt": absent when the sale was not found.
    QPushButton *reprint_button() const { return reprint_; }

    // Rebuilds the sale's receipt from what is stored, marked as a duplicate, and previews it
    // with its Print button. Writes nothing.
    void reprint_receipt();

private:
    int64_t sale_id_;
    QPushButton *reprint_ = nullptr;
    QTableView *lines_ = nullptr;
    QTableView *payments_ = nullptr;
};
