/*
 * Collects a new purchase order in memory: a supplier, notes and a growing list of lines. Each
 * line comes from its own AddPOItemDialog, is appended to line_items_, and the table is then
 * rebuilt from that list. Saving here only closes the dialog with Accepted; the caller reads the
 * fields and stores the order.
 */
#include "ui/purchasing/create_po_dialog.h"

#include "core/formatting.h"
#include "services/contacts.h"
#include "ui/purchasing/add_po_item_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"
#include "ui/widgets/fields.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CreatePODialog::CreatePODialog(QWidget *parent, const User &user)
    : QDialog(parent), user_(user), suppliers_(ContactRecords<Supplier>::active_by_creation())
{
    setWindowTitle(u"Create Purchase Order"_s);
    resize(600, 450);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    supplier_combo_ = new QComboBox;
    size_combo_to(supplier_combo_, 32);
    // Each entry carries its supplier's id as item data, which supplier_id() reads back. Qt
    // selects the first entry added to an empty combo, so a supplier is chosen from the start when
    // there is one.
    for (const Supplier &s : suppliers_)
        supplier_combo_->addItem(s.name, QVariant::fromValue<qlonglong>(s.id));
    notes_input_ = new QLineEdit;
    form->addRow(u"Supplier"_s, supplier_combo_);
    form->addRow(u"Notes"_s, notes_input_);
    layout->addLayout(form);

    auto *add = new QPushButton(u"Add Line Item"_s);
    connect(add, &QPushButton::clicked, this, guarded("add order line", [this] {
                add_line_item();
            }));
    layout->addWidget(add);

    items_model_ = new RecordTableModel({u"Product"_s, u"Qty"_s, u"Unit Cost"_s}, this);
    items_table_ = make_record_view(items_model_);
    stretch_columns(items_table_, {0});
    layout->addWidget(items_table_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this,
            guarded("save purchase order", [this] { on_save(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int64_t CreatePODialog::supplier_id() const
{
    // An empty combo has index -1, which gives 0 here.
    return supplier_combo_->currentIndex() >= 0 ? supplier_combo_->currentData().toLongLong() : 0;
}

void CreatePODialog::add_line_item()
{
    AddPOItemDialog dialog(this);
    // Checked before the dialog is shown, since without products no line could be made.
    if (dialog.products().empty()) {
        prompter().warning(this, u"No Products"_s, u"No active products available."_s);
        return;
    }
    if (prompter().exec(dialog) != QDialog::Accepted)
        return;
    // The pointer comes from the dialog's picker, so it is used while the dialog is still in
    // scope.
    const auto *product = dialog.current_product();
    if (!product)
        return;
    const QVariantMap data = dialog.get_data();
    // Lines are not merged: adding the same product twice gives two lines, each with its own
    // quantity and cost.
    line_items_.push_back({product->id, product->name, data.value(u"qty_ordered"_s).toDouble(),
                           data.value(u"unit_cost"_s).toDouble()});
    refresh_items_table();
}

void CreatePODialog::refresh_items_table()
{
    RecordRows rows(items_model_->columnCount());
    int64_t n = 0;
    for (const auto &line : line_items_) {
        // These lines have no stored id yet, so their position serves as the row id: the first
        // line gets 1, the second 2.
        rows.add_row(++n)
            .add(line.product_name)
            .add(fmt_general(line.qty_ordered))
            .add(fmt_money(line.unit_cost));
    }
    items_model_->set_rows(std::move(rows));
}

void CreatePODialog::on_save()
{
    // Refusing here leaves the dialog open with its supplier and notes untouched.
    if (line_items_.empty()) {
        prompter().warning(this, u"No Items"_s, u"Add at least one line item."_s);
        return;
    }
    accept();
}
