/*
 * Builds a small dialog with the program's name, a short credit text and an OK button. The widgets
 * are children of the dialog, so Qt deletes them with it.
 */
#include "ui/shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"About Us"_s);
    setFixedSize(360, 300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(10);

    auto *name = new QLabel(u"Larkspan POS"_s, this);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    layout->addWidget(name);
    layout->addSpacing(10);

    auto *credit = new QLabel(this);
    credit->setTextFormat(Qt::RichText);
    credit->setAlignment(Qt::AlignCenter);
    credit->setWordWrap(true);
    // A link put into the rich text would open outside the program.
    credit->setOpenExternalLinks(true);
    credit->setStyleSheet(u"font-size: 10pt;"_s);
    credit->setText(u"Point of sale and back office for one shop.<br><br>"
                    "Built by the Larkspan POS developers."_s);
    layout->addWidget(credit);
    // The stretch takes up the spare height and keeps the button at the bottom.
    layout->addStretch(1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}
