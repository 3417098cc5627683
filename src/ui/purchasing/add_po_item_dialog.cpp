/*
 * Shows the form for one order line around the shared PurchaseLineFields and, after OK, hands its
 * values back as a map whose keys CreatePODialog::add_line_item() looks up by name.
 */
#include "ui/purchasing/add_po_item_dialog.h"

#include "ui/widgets/product_picker.h"

#include <QDialogButtonBox>
#include <QFormLayout>

using namespace Qt::StringLiterals;

AddPOItemDialog::AddPOItemDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Add Line Item"_s);
    auto *form = new QFormLayout(this);
    line_.add_rows(form, u"Qty Ordered"_s);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

const std::vector<purchasing::ProductChoice> &AddPOItemDialog::products() const
{
    return line_.picker()->products();
}

const purchasing::ProductChoice *AddPOItemDialog::current_product() const
{
    return line_.current_product();
}

QVariantMap AddPOItemDialog::get_data() const
{
    // The values are read from the live widgets, so call this while the dialog still exists. A
    // renamed key would silently read as 0 in the caller, because a missing entry converts to 0.
    return {
        {u"product_id"_s, line_.product_id()},
        {u"qty_ordered"_s, line_.qty()},
        {u"unit_cost"_s, line_.unit_cost()},
    };
}
