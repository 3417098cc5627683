#include "ui/purchasing/purchase_line_fields.h"

#include "core/currency.h"
#include "ui/widgets/product_picker.h"

#include <QDoubleSpinBox>
#include <QFormLayout>

using namespace Qt::StringLiterals;

namespace
{

constexpr double SPIN_MAX = 1000000.0;

// The active products the line dialogs offer, kept for the run and kept current product by
// product (a product saved reads that product alone), so that a dialog opened line after line
// does not read, sort and label every product each time.
std::shared_ptr<const ProductChoices> kept_product_choices()
{
    static std::shared_ptr<const ProductChoices> kept;
    const auto changes =
        kept ? purchasing::product_choice_changes() : std::optional<purchasing::ChoiceChanges>();
    if (!changes)
        kept = ProductChoices::make(purchasing::active_product_choices());
    else if (!changes->ids.empty())
        kept = kept->updated(*changes);
    return kept;
}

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

PurchaseLineFields::PurchaseLineFields()
    : picker_(new ProductPicker), qty_(make_spin(1.0)), cost_(make_spin(0.0, get_currency_symbol()))
{
    QDoubleSpinBox *cost = cost_;
    ProductPicker *picker = picker_;
    const auto follow_cost = [picker, cost] {
        if (const auto *p = picker->current_product())
            cost->setValue(p->cost_price);
    };
    QObject::connect(picker, &QComboBox::currentIndexChanged, cost, follow_cost);
    picker->set_products(kept_product_choices());
    follow_cost();
}

void PurchaseLineFields::add_rows(QFormLayout *form, const QString &qty_caption) const
{
    form->addRow(u"Product"_s, picker_);
    form->addRow(qty_caption, qty_);
    form->addRow(u"Unit Cost"_s, cost_);
}

const purchasing::ProductChoice *PurchaseLineFields::current_product() const
{
    return picker_->current_product();
}

QVariant PurchaseLineFields::product_id() const
{
    const auto *p = current_product();
    return p ? QVariant::fromValue<qlonglong>(p->id) : QVariant();
}

double PurchaseLineFields::qty() const
{
    return qty_->value();
}

double PurchaseLineFields::unit_cost() const
{
    return cost_->value();
}
