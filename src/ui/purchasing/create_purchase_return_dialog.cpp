#include "ui/purchasing/create_purchase_return_dialog.h"

#include "core/currency.h"
#include "services/contacts.h"
#include "ui/widgets/product_picker.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>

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

CreatePurchaseReturnDialog::CreatePurchaseReturnDialog(QWidget *parent)
    : QDialog(parent), suppliers_(ContactRecords<Supplier>::active_by_name())
{
    setWindowTitle(u"Return Stock to Supplier"_s);
    resize(420, 320);
    auto *form = new QFormLayout(this);
    supplier_combo_ = new QComboBox;
    for (const Supplier &s : suppliers_)
        supplier_combo_->addItem(s.name, QVariant::fromValue<qlonglong>(s.id));
    product_combo_ = new ProductPicker;
    qty_spin_ = make_spin(1.0);
    cost_spin_ = make_spin(0.0, get_currency_symbol());
    reason_edit_ = new QLineEdit;
    form->addRow(u"Supplier"_s, supplier_combo_);
    form->addRow(u"Product"_s, product_combo_);
    form->addRow(u"Quantity"_s, qty_spin_);
    form->addRow(u"Unit Cost"_s, cost_spin_);
    form->addRow(u"Reason"_s, reason_edit_);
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

const std::vector<purchasing::ProductChoice> &CreatePurchaseReturnDialog::products() const
{
    return product_combo_->products();
}

QVariantMap CreatePurchaseReturnDialog::get_data() const
{
    const auto *p = product_combo_->current_product();
    const QString reason = reason_edit_->text().trimmed();
    return {
        {u"supplier_id"_s, supplier_combo_->currentIndex() >= 0 ? supplier_combo_->currentData()
                                                                : QVariant()},
        {u"product_id"_s, p ? QVariant::fromValue<qlonglong>(p->id) : QVariant()},
        {u"qty"_s, qty_spin_->value()},
        {u"unit_cost"_s, cost_spin_->value()},
        {u"reason"_s, reason.isEmpty() ? QVariant() : QVariant(reason)},
    };
}
