/*
 * Shows the lines of one purchase order and collects how much of each is being received. The
 * constructor loads the order into view_, fills the table from it and lays a spin box over the
 * "Receive Now" cell of each row. spins_ and view_->lines run in parallel, so
 * get_receive_quantities can pair a box with its line by index alone. If the order could not be
 * loaded, the dialog still builds, with an empty heading, no rows and no quantities.
 */
#include "ui/purchasing/receive_po_dialog.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "ui/widgets/record_table_model.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Position of "Receive Now" in the header captions, counted from 0; it has to change with them, as
// the spin boxes and their accessible text are placed by it.
constexpr int RECEIVE_COLUMN = 3;
constexpr int ROW_HEIGHT = 46;
constexpr int RECEIVE_COLUMN_WIDTH = 120;
constexpr double SPIN_MAX = 1000000.0;
const QString SPIN_STYLE =
    u"QDoubleSpinBox { background-color: #1a2130; color: #f1f5f9; border: 1px solid #3b82f6; "
    "border-radius: 4px; padding: 4px; }"_s;

} // namespace

ReceivePODialog::ReceivePODialog(QWidget *parent, int64_t po_id)
    : QDialog(parent), view_(purchasing::load_receipt_view(po_id))
{
    setWindowTitle(u"Receive Stock"_s);
    resize(600, 400);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel;
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    if (view_)
        heading->setText(u"PO %1 \u2014 %2"_s.arg(view_->order.po_number, view_->supplier_name));
    layout->addWidget(heading);

    model_ = new RecordTableModel(
        {u"Product"_s, u"Ordered"_s, u"Already Received"_s, u"Receive Now"_s, u"Unit Cost"_s},
        this);
    table_ = make_record_view(model_);
    stretch_columns(table_, {0});
    table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    layout->addWidget(table_);

    if (view_) {
        const QString symbol = get_currency_symbol();
        RecordRows rows(model_->columnCount());
        for (const auto &line : view_->lines) {
            // The fourth value is an empty placeholder for the cell that the spin box will cover;
            // without it the unit cost would land in the wrong column.
            rows.add_row(line.item.id)
                .add(line.product_name)
                .add(fmt_general(line.item.qty_ordered))
                .add(fmt_general(line.item.qty_received.value_or(0.0)))
                .add(QStringView())
                .add({symbol, fmt_amount(line.item.unit_cost)});
        }
        model_->set_rows(std::move(rows));
        // Runs after set_rows because an index widget needs an existing row, and resetting a model
        // makes the view drop the widgets it holds.
        for (int row = 0; row < static_cast<int>(view_->lines.size()); ++row) {
            auto *spin = new QDoubleSpinBox;
            spin->setDecimals(2);
            // Set before the value: a new spin box stops at 99.99, so a remaining quantity of 150
            // would be cut to that. A negative remainder is raised to 0.
            spin->setRange(0.0, SPIN_MAX);
            spin->setMinimumWidth(100);
            spin->setAlignment(Qt::AlignCenter);
            spin->setStyleSheet(SPIN_STYLE);
            spin->setValue(view_->lines[static_cast<std::size_t>(row)].remaining());
            spin->setAccessibleName(u"Receive Now"_s);
            // The cell under the box reads its value, for screen readers walking the table.
            const auto expose = [this, row](double value) {
                model_->set_accessible_text(row, RECEIVE_COLUMN, fmt_general(value));
            };
            // Called once by hand because the preset value was set before the signal was
            // connected.
            expose(spin->value());
            connect(spin, &QDoubleSpinBox::valueChanged, this, expose);
            // The view takes ownership of the box; spins_ only keeps a pointer to read it later.
            table_->setIndexWidget(model_->index(row, RECEIVE_COLUMN), spin);
            spins_.push_back(spin);
        }
    }
    table_->setColumnWidth(RECEIVE_COLUMN, RECEIVE_COLUMN_WIDTH);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QDoubleSpinBox *ReceivePODialog::receive_spin(int row) const
{
    if (row < 0 || row >= static_cast<int>(spins_.size()))
        return nullptr;
    return spins_[static_cast<std::size_t>(row)];
}

std::vector<std::pair<PurchaseOrderItem, double>> ReceivePODialog::get_receive_quantities() const
{
    std::vector<std::pair<PurchaseOrderItem, double>> out;
    if (!view_)
        return out;
    // Boxes left at 0 are skipped, so with 5, 0 and 2 entered the result holds the first and third
    // lines. The upper limit is the spin box range, not the ordered quantity.
    for (std::size_t i = 0; i < spins_.size(); ++i) {
        const double qty = spins_[i]->value();
        if (qty > 0)
            out.emplace_back(view_->lines[i].item, qty);
    }
    return out;
}
