#pragma once

#include "services/purchasing/purchasing.h"

#include <QString>
#include <QVariant>

class QDoubleSpinBox;
class QFormLayout;
class ProductPicker;

// The product, quantity and unit-cost fields of a purchasing line (a purchase order's line, a
// return to a supplier): a picker of the active products, read in one query when the fields are
// made after a write and kept for the run until the next one; a quantity starting at 1; a unit
// cost with the currency symbol that follows the chosen product's cost price.
class PurchaseLineFields final
{
public:
    PurchaseLineFields();

    // Adds the rows "Product", `qty_caption` and "Unit Cost"; the form's dialog owns the fields.
    void add_rows(QFormLayout *form, const QString &qty_caption) const;

    ProductPicker *picker() const { return picker_; }
    const purchasing::ProductChoice *current_product() const;
    // The chosen product's id; null when there is none.
    QVariant product_id() const;
    double qty() const;
    double unit_cost() const;

private:
    ProductPicker *picker_;
    QDoubleSpinBox *qty_;
    QDoubleSpinBox *cost_;
};
