#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;

// The receipt of a recorded sale as plain text, with a Print button that sends it to the
// receipt printer chosen in Store Setup (or the system's default printer).
class ReceiptPreviewDialog final : public QDialog {
    Q_OBJECT
public:
    // `job_name` titles each print job in the print queue (the invoice number, when known).
    ReceiptPreviewDialog(QWidget *parent, const QString &receipt_text,
                         const QString &job_name = QStringLiteral("Receipt"));

    // Shows another receipt in the same dialog (a screen that previews receipt after receipt
    // keeps one dialog rather than building one per receipt).
    void set_receipt(const QString &receipt_text, const QString &job_name);

    // Prints one copy; a failure is shown as "Print Failed" and the dialog stays open.
    void print_receipt();

    QPlainTextEdit *text_view() const { return text_view_; }
    QPushButton *print_button() const { return print_button_; }
    QDialogButtonBox *button_box() const { return button_box_; }

private:
    QString receipt_text_;
    QString job_name_;
    QPlainTextEdit *text_view_ = nullptr;
    QPushButton *print_button_ = nullptr;
    QDialogButtonBox *button_box_ = nullptr;
};
