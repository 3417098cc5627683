#pragma once

#include "services/purchasing/purchasing.h"
#include "ui/purchasing/purchase_line_fields.h"

#include <QDialog>
#include <QVariantMap>

#include <vector>

class ProductPicker;

// The line dialog of a new purchase order: a product among the active ones (read once, in one
// query, when the dialog is built), the quantity ordered and the unit cost, which follows the
// chosen product's cost price. It validates nothing.
class AddPOItemDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit AddPOItemDialog(QWidget *parent);

    const std::vector<purchasing::ProductChoice> &products() const;
    // product_id (null when there is no product), qty_ordered, unit_cost.
    QVariantMap get_data() const;
    // The chosen product; nullptr when there is none.
    const purchasing::ProductChoice *current_product() const;

    ProductPicker *product_combo() const { return line_.picker(); }

private:
    PurchaseLineFields line_;
};
