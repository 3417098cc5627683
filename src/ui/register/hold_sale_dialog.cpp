/*
 * Lets the user pick a held sale to resume or delete one for good. load_held_sales fills the table
 * and stores each sale's id on the first cell of its row, where selected_id reads it back for both
 * actions. Resuming stores the id in selected_held_sale_id and closes the dialog, leaving the
 * actual resuming to the caller. Deleting asks first, then reloads the table and keeps the dialog
 * open.
 */
#include "ui/register/hold_sale_dialog.h"

#include "services/register/held_sales.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{
// Lies above Qt::UserRole (256), so the id does not collide with the roles Qt uses for display.
constexpr int RECORD_ID_ROLE = 1000;
}

ResumeSaleDialog::ResumeSaleDialog(QWidget *parent)
    : QDialog(parent), table_(new QTableWidget(0, 4, this))
{
    setWindowTitle(u"Held Sales"_s);
    resize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(u"Select a held sale to resume, or delete one you no longer need."_s, this));

    table_->setHorizontalHeaderLabels({u"Label"_s, u"Cashier"_s, u"Held At"_s, u"Items"_s});
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            guarded("resume held sale", [this] { accept_selection(); }));
    layout->addWidget(table_);

    auto *actions = new QHBoxLayout;
    auto *remove = new QPushButton(u"Delete Selected"_s, this);
    connect(remove, &QPushButton::clicked, this,
            guarded("delete held sale", [this] { delete_selected(); }));
    actions->addWidget(remove);
    actions->addStretch(1);
    layout->addLayout(actions);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Open)->setText(u"Resume Selected"_s);
    // The button is connected to accept_selection rather than the box's accepted signal to
    // accept(), so the dialog cannot close as accepted without a chosen sale.
    connect(buttons->button(QDialogButtonBox::Open), &QPushButton::clicked, this,
            guarded("resume held sale", [this] { accept_selection(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    load_held_sales();
}

void ResumeSaleDialog::load_held_sales()
{
    // Read before the table is cleared: if the query throws, the old rows are still there.
    const auto held = list_held_sales();
    // Dropping every row first also clears the current row, so after a deletion the selection does
    // not slip onto another sale.
    table_->setRowCount(0);
    table_->setRowCount(int(held.size()));
    for (std::size_t i = 0; i < held.size(); ++i) {
        const HeldSaleSummary &h = held[i];
        // A missing label and an empty one are shown alike, so the row still has something to
        // identify it by.
        const QString label = h.label && !h.label->isEmpty() ? *h.label : u"(no label)"_s;
        auto *first = new QTableWidgetItem(label);
        first->setData(RECORD_ID_ROLE, QVariant::fromValue<qlonglong>(h.id));
        table_->setItem(int(i), 0, first);
        table_->setItem(int(i), 1, new QTableWidgetItem(h.cashier_name));
        table_->setItem(int(i), 2, new QTableWidgetItem(held_at_text(h.created_at)));
        table_->setItem(int(i), 3, new QTableWidgetItem(QString::number(h.line_count)));
    }
    fit_value_columns(table_);
}

std::optional<int64_t> ResumeSaleDialog::selected_id() const
{
    const int row = table_->currentRow();
    // No row is current in an empty table or before a choice is made; the item check also covers a
    // row without its first cell.
    if (row < 0 || !table_->item(row, 0))
        return std::nullopt;
    return table_->item(row, 0)->data(RECORD_ID_ROLE).toLongLong();
}

void ResumeSaleDialog::accept_selection()
{
    const auto id = selected_id();
    if (!id) {
        prompter().information(this, u"Select a Sale"_s, u"Select a held sale first."_s);
        return;
    }
    // Stored before accept(), so the id is in place by the time the dialog reports its result.
    selected_held_sale_id = id;
    accept();
}

void ResumeSaleDialog::delete_selected()
{
    const auto id = selected_id();
    // With nothing selected, deletion ends silently, unlike resuming, which shows a hint.
    if (!id)
        return;
    if (!prompter().question(this, u"Delete Held Sale"_s, u"Discard this held sale permanently?"_s))
        return;
    try {
        delete_held_sale(*id);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s,
                            u"Could not delete held sale: %1"_s.arg(QString::fromUtf8(e.what())));
    }
    // Runs after a failed deletion as well, so the table shows what is actually still held.
    load_held_sales();
}
