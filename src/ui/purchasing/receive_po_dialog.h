#pragma once

#include "services/purchasing/purchasing.h"

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QTableView;
class RecordTableModel;

// The receive dialog: the order's lines as read when it opens (order, supplier and lines with
// their products in one session), each with a "Receive Now" spin box preset to what is still
// to come. Nothing is written here; the caller applies the receipt after the dialog closes.
class ReceivePODialog final : public QDialog {
    Q_OBJECT
public:
    ReceivePODialog(QWidget *parent, int64_t po_id);

    // False when the order could not be read.
    bool loaded() const { return view_.has_value(); }
    const std::optional<purchasing::ReceiptView> &view() const { return view_; }

    // The lines with a Receive Now above 0, with that quantity, in line order.
    std::vector<std::pair<PurchaseOrderItem, double>> get_receive_quantities() const;

    QTableView *table() const { return table_; }
    // The Receive Now spin box of a row.
    QDoubleSpinBox *receive_spin(int row) const;

private:
    std::optional<purchasing::ReceiptView> view_;
    std::vector<QDoubleSpinBox *> spins_;
    QTableView *table_ = nullptr;
    RecordTableModel *model_ = nullptr;
};
