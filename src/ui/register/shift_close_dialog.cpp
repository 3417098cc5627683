/*
 * Builds the whole dialog in its constructor: the figures text as passed in, a field for the
 * counted cash and two buttons. The button roles turn clicks into the box's accepted and rejected
 * signals, which end the dialog with accept() or reject(). Nothing is compared or stored here; the
 * amount stays in the spin box until counted_cash() reads it.
 */
#include "ui/register/shift_close_dialog.h"

#include "ui/widgets/action.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ShiftCloseDialog::ShiftCloseDialog(QWidget *parent, const QString &figures_text)
    : QDialog(parent), figures_(new QPlainTextEdit(this)), counted_(new QDoubleSpinBox(this)),
      close_shift_(new QPushButton(u"Close Shift"_s, this)),
      cancel_(new QPushButton(u"Cancel"_s, this))
{
    setWindowTitle(u"Close Shift"_s);
    resize(420, 600);
    auto *layout = new QVBoxLayout(this);

    // The figures keep their columns only in a fixed-pitch font, as on the receipt.
    figures_->setReadOnly(true);
    QFont mono(u"Consolas"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    figures_->setFont(mono);
    // A style sheet takes precedence over setFont(), so the fixed-pitch family is named here too,
    // in case an inherited sheet sets another.
    figures_->setStyleSheet(u"font-family: Consolas, monospace; font-size: 11pt;"_s);
    figures_->setPlainText(figures_text);
    layout->addWidget(figures_, 1);

    auto *form = new QFormLayout;
    // A spin box stops at 99.99 unless given a range. The lower bound keeps the count from going
    // negative.
    counted_->setRange(0.0, 999999999.99);
    counted_->setDecimals(2);
    counted_->setGroupSeparatorShown(true);
    form->addRow(u"Counted cash in the drawer:"_s, counted_);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(close_shift_, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel_, QDialogButtonBox::RejectRole);
    close_shift_->setStyleSheet(u"background-color: #dc2626;"_s);
    // Enter in the amount must not close the shift by accident: only the button does.
    close_shift_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this,
            guarded("close shift: confirm", [this] { accept(); }));
    connect(buttons, &QDialogButtonBox::rejected, this,
            guarded("close shift: cancel", [this] { reject(); }));
    layout->addWidget(buttons);
    counted_->setFocus();
}

double ShiftCloseDialog::counted_cash() const
{
    // The plain number, without the group separators shown in the field; 0.0 if nothing was
    // entered.
    return counted_->value();
}
