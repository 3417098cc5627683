/*
 * Shows a receipt as read-only text in columns and prints it on request. The dialog keeps the text
 * and job name of the receipt on show, and printing reads those rather than the view, so
 * set_receipt() changes what is seen and what is printed together. The clicks on both buttons go
 * through guarded().
 */
#include "ui/widgets/receipt_preview_dialog.h"

#include "services/files/print_service.h"
#include "services/register/receipt.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

using namespace Qt::StringLiterals;

ReceiptPreviewDialog::ReceiptPreviewDialog(QWidget *parent, const QString &receipt_text,
                                           const QString &job_name)
    : QDialog(parent)
{
    setWindowTitle(u"Receipt Preview"_s);
    resize(420, 520);
    auto *layout = new QVBoxLayout(this);

    text_view_ = new QPlainTextEdit(this);
    text_view_->setReadOnly(true);
    // Columns of the receipt hold only in a fixed-pitch font, whichever one the system has.
    QFont mono(u"Consolas"_s);
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    text_view_->setFont(mono);
    // A stylesheet's font takes precedence over setFont(), so the family is named again here,
    // along with the size.
    text_view_->setStyleSheet(u"font-family: Consolas, monospace; font-size: 11pt;"_s);
    layout->addWidget(text_view_);
    // Needs text_view_ to exist already, since it writes the text into it.
    set_receipt(receipt_text, job_name);

    print_button_ = new QPushButton(u"Print"_s, this);
    print_button_->setStyleSheet(u"background-color: #16a34a;"_s);
    // Enter closes the preview; only a deliberate click prints another copy.
    print_button_->setAutoDefault(false);
    connect(print_button_, &QPushButton::clicked, this,
            guarded("receipt preview: print", [this] { print_receipt(); }));
    layout->addWidget(print_button_);

    button_box_ = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    button_box_->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(button_box_, &QDialogButtonBox::accepted, this,
            guarded("receipt preview: close", [this] { accept(); }));
    layout->addWidget(button_box_);
}

void ReceiptPreviewDialog::set_receipt(const QString &receipt_text, const QString &job_name)
{
    receipt_text_ = receipt_text;
    job_name_ = job_name;
    text_view_->setPlainText(receipt_text_);
}

void ReceiptPreviewDialog::print_receipt()
{
    // The printer's name is read inside the try as well, so a failure to read it is reported just
    // as a failed print is. The exception ends here, which leaves the preview open for another
    // attempt.
    try {
        print_receipt_text(receipt_text_, get_configured_printer_name(), job_name_);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Print Failed"_s, QString::fromUtf8(e.what()));
    }
}
