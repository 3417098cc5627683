#include "ui/purchasing/add_po_item_dialog.h"

#include "core/currency.h"
#include "ui/widgets/product_picker.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr double SPIN_MAX = 1000000.0;

QDoubleSpinBox *make_spin(double value, const QString &prefix = {})
{
    auto *spin = new QDoubleSpinBox;
    spin->setDecimals(2);
    spin->setRange(0.0, SPIN_MAX);
    spin->setPrefix(prefix);
    spin->setValue(value);
    return spin;
}

} // namespace

AddPOItemDialog::AddPOItemDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Add Line Item"_s);
    auto *form = new QFormLayout(this);
    product_combo_ = new ProductPicker;
    qty_spin_ = make_spin(1.0);
    cost_spin_ = make_spin(0.0, get_currency_symbol());
    form->addRow(u"Product"_s, product_combo_);
    form->addRow(u"Qty Ordered"_s, qty_spin_);
    form->addRow(u"Unit Cost"_s, cost_spin_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    connect(product_combo_, &QComboBox::currentIndexChanged, this, [this] {
        if (const auto *p = product_combo_->current_product())
            cost_spin_->setValue(p->cost_price);
    });
    product_combo_->set_products(purchasing::active_product_choices());
    if (const auto *p = product_combo_->current_product())
        cost_spin_->setValue(p->cost_price);
}

const std::vector<purchasing::ProductChoice> &AddPOItemDialog::products() const
{
    return product_combo_->products();
}

const purchasing::ProductChoice *AddPOItemDialog::current_product() const
{
    return product_combo_->current_product();
}

QVariantMap AddPOItemDialog::get_data() const
{
    const auto *p = current_product();
    return {
        {u"product_id"_s, p ? QVariant::fromValue<qlonglong>(p->id) : QVariant()},
        {u"qty_ordered"_s, qty_spin_->value()},
        {u"unit_cost"_s, cost_spin_->value()},
    };
}
