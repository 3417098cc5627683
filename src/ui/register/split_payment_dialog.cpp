/*
 * Collects the tenders for one sale in a list of rows and shows what is still due or to be given
 * back. payment_rows_ is the list all sums are taken from, while rows_layout_ only places the
 * widgets, so add_row() and remove_row() change both and then call update_status(). Confirming
 * goes through on_confirm(), which keeps the dialog open while the sum is too small.
 * take_split_payment() runs the dialog and reads the result from its rows.
 */
#include "ui/register/split_payment_dialog.h"

#include "core/formatting.h"
#include "core/pricing.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
constexpr double MAX_TENDER = 1000000.0;
// update_status() appends the colour to this, so it must end with a semicolon.
const QString STATUS_STYLE = u"font-size: 13px; font-weight: 600; margin-top: 8px;"_s;
} // namespace

SplitPaymentDialog::SplitPaymentDialog(QWidget *parent, double grand_total)
    : QDialog(parent), grand_total_(grand_total)
{
    setWindowTitle(u"Take Payment"_s);
    resize(480, 420);
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(u"Total Due: "_s + fmt_money(grand_total_), this);
    title->setObjectName(u"pageTitle"_s);
    title->setStyleSheet(u"font-size: 22px;"_s);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget(scroll);
    rows_layout_ = new QVBoxLayout(rows);
    rows_layout_->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item and keeps the rows at the top; add_row() counts on it when
    // it works out where to insert.
    rows_layout_->addStretch();
    scroll->setWidget(rows);
    layout->addWidget(scroll);

    add_button_ = new QPushButton(u"+ Add Payment Method"_s, this);
    connect(add_button_, &QPushButton::clicked, this,
            guarded("split payment: add row", [this] { add_row(); }));
    layout->addWidget(add_button_);

    // add_row() ends in update_status(), which writes to this label, so the label must exist
    // before the first row is added below.
    status_label_ = new QLabel(this);
    layout->addWidget(status_label_);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    confirm_button_ = buttons->button(QDialogButtonBox::Ok);
    confirm_button_->setText(u"Confirm Payment"_s);
    cancel_button_ = buttons->button(QDialogButtonBox::Cancel);
    // The confirm button checks the amounts before accepting, so the box's own accept is unused.
    connect(confirm_button_, &QPushButton::clicked, this,
            guarded("split payment: confirm", [this] { on_confirm(); }));
    connect(buttons, &QDialogButtonBox::rejected, this,
            guarded("split payment: cancel", [this] { reject(); }));
    layout->addWidget(buttons);

    // Pre-filled so that a cash payment of the exact total needs only "Confirm Payment".
    add_row(u"cash"_s, std::min(grand_total_, MAX_TENDER));
    // The cashier starts in the first amount, selected so that typing replaces it.
    payment_rows_.front().amount->setFocus(Qt::OtherFocusReason);
    // With a total above MAX_TENDER the first row holds only the maximum: for 1200000 it starts at
    // 1000000, the status shows 200000 remaining, and further rows must cover it.
    payment_rows_.front().amount->selectAll();
}

void SplitPaymentDialog::add_row(const QString &method, double amount)
{
    PaymentRow row;
    row.widget = new QWidget(rows_layout_->parentWidget());
    auto *h = new QHBoxLayout(row.widget);
    h->setContentsMargins(0, 4, 0, 4);

    row.method = new QComboBox(row.widget);
    row.method->addItems({u"cash"_s, u"card"_s, u"other"_s});
    // findText() gives -1 for a method not in the list; max() turns that into 0, the "cash" entry.
    row.method->setCurrentIndex(std::max(0, row.method->findText(method)));
    h->addWidget(row.method, 2);

    row.amount = new QDoubleSpinBox(row.widget);
    // Set before the value: under a spin box's default maximum, setValue() would cut the amount to
    // 99.99.
    row.amount->setRange(0.0, MAX_TENDER);
    row.amount->setDecimals(2);
    row.amount->setValue(amount);
    h->addWidget(row.amount, 2);

    row.remove = new QPushButton(u"\u2715"_s, row.widget);
    row.remove->setFixedWidth(36);
    row.remove->setStyleSheet(u"background-color: #ef4444;"_s);
    h->addWidget(row.remove);

    // The widget pointer identifies the row in the remove handler. An index would shift when an
    // earlier row is removed, and the local row is gone once this method returns.
    QWidget *widget = row.widget;
    connect(row.amount, &QDoubleSpinBox::valueChanged, this,
            guarded("split payment: amount changed", [this] { update_status(); }));
    connect(row.remove, &QPushButton::clicked, this,
            guarded("split payment: remove row", [this, widget] { remove_row(widget); }));

    // Rows go above the closing stretch.
    rows_layout_->insertWidget(rows_layout_->count() - 1, row.widget);
    // The value was set before valueChanged was connected, and the row counts only from here on,
    // so the status is refreshed explicitly afterwards.
    payment_rows_.push_back(row);
    update_status();
}

void SplitPaymentDialog::remove_row(QWidget *row)
{
    if (payment_rows_.size() <= 1) {
        prompter().information(this, u"At Least One Row"_s, u"Keep at least one payment method."_s);
        return;
    }
    const auto it = std::find_if(payment_rows_.begin(), payment_rows_.end(),
                                 [row](const PaymentRow &r) { return r.widget == row; });
    if (it == payment_rows_.end())
        return;
    // Erased before update_status() runs, so the removed amount no longer counts, and before the
    // widget goes, so no entry is left pointing at deleted controls.
    payment_rows_.erase(it);
    rows_layout_->removeWidget(row);
    // Deleted later: the click that asked for it is still being delivered to its button.
    row->hide();
    // The combo box, amount and button are children of the row widget and are deleted with it.
    row->deleteLater();
    update_status();
}

double SplitPaymentDialog::total_tendered() const
{
    double total = 0.0;
    for (const PaymentRow &row : payment_rows_)
        total += row.amount->value();
    return total;
}

void SplitPaymentDialog::update_status()
{
    // Positive while money is still due, negative when there is change: a total of 50 with 30
    // tendered leaves 20, with 60 tendered it gives -10, shown as change of 10. Sums of doubles
    // can miss a round figure by a tiny fraction, so differences within PAYMENT_TOLERANCE either
    // way count as exact.
    const double remaining = grand_total_ - total_tendered();
    if (remaining > PAYMENT_TOLERANCE) {
        status_label_->setText(u"Remaining due: "_s + fmt_money(remaining));
        status_label_->setStyleSheet(STATUS_STYLE + u" color: #b91c1c;"_s);
        return;
    }
    const double change = -remaining;
    status_label_->setText(change > PAYMENT_TOLERANCE ? u"Change due: "_s + fmt_money(change)
                                                      : u"Exact amount."_s);
    status_label_->setStyleSheet(STATUS_STYLE + u" color: #15803d;"_s);
}

void SplitPaymentDialog::on_confirm()
{
    if (payment_too_small(total_tendered(), grand_total_)) {
        prompter().warning(this, u"Insufficient Payment"_s,
                           u"Total tendered is less than the amount due."_s);
        return;
    }
    accept();
}

SplitPayment SplitPaymentDialog::get_payments() const
{
    // For a total of 80 and rows of cash 50, card 0 and cash 40, this gives two tenders, 50 and
    // 40, and change of 10. Rows with the same method are not merged. max() keeps the change from
    // going negative when the sum falls short of the total.
    SplitPayment out;
    for (const PaymentRow &row : payment_rows_)
        if (row.amount->value() > 0)
            out.tenders.push_back({row.method->currentText(), row.amount->value()});
    out.change = std::max(total_tendered() - grand_total_, 0.0);
    return out;
}

std::optional<SplitPayment> take_split_payment(QWidget *parent, double amount_due)
{
    SplitPaymentDialog dialog(parent, amount_due);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    // The rows keep their values after the dialog closes, and the result is copied out before the
    // dialog is destroyed on return.
    return dialog.get_payments();
}
