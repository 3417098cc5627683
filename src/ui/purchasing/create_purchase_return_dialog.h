#pragma once

#include "core/database/rows.h"
#include "services/purchasing/purchasing.h"
#include "ui/purchasing/purchase_line_fields.h"

#include <QDialog>
#include <QVariantMap>

#include <vector>

class QComboBox;
class QLineEdit;
class ProductPicker;

// The return dialog: a supplier and a product among the active ones (both read in one go when
// it is built, each by name), quantity, unit cost (following the chosen product's cost price)
// and reason. It validates nothing.
class CreatePurchaseReturnDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit CreatePurchaseReturnDialog(QWidget *parent);

    const std::vector<Supplier> &suppliers() const { return suppliers_; }
    const std::vector<purchasing::ProductChoice> &products() const;

    // supplier_id, product_id (null when there is none), qty, unit_cost, reason (trimmed text,
    // or null when empty).
    QVariantMap get_data() const;

    ProductPicker *product_combo() const { return line_.picker(); }

private:
    std::vector<Supplier> suppliers_;
    QComboBox *supplier_combo_ = nullptr;
    PurchaseLineFields line_;
    QLineEdit *reason_edit_ = nullptr;
};
