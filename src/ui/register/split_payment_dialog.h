#pragma once

#include "services/register/checkout.h"

#include <QDialog>

#include <optional>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// What a confirmed split payment hands to checkout: the tenders above 0 in row order, and the
// change over the sum of all rows.
struct SplitPayment {
    std::vector<Tender> tenders;
    double change = 0.0;
};

// Takes the payment of one sale in several tenders ("Take Payment"). Accepted means confirmed,
// rejected means cancelled.
class SplitPaymentDialog final : public QDialog {
    Q_OBJECT
public:
    struct PaymentRow {
        QWidget *widget = nullptr;
        QComboBox *method = nullptr;
        QDoubleSpinBox *amount = nullptr;
        QPushButton *remove = nullptr;
    };

    SplitPaymentDialog(QWidget *parent, double grand_total);

    void add_row(const QString &method = QStringLiteral("cash"), double amount = 0.0);
    void remove_row(QWidget *row);
    double total_tendered() const;
    void update_status();
    void on_confirm();
    SplitPayment get_payments() const;

    double grand_total() const { return grand_total_; }
    const std::vector<PaymentRow> &payment_rows() const { return payment_rows_; }
    QLabel *status_label() const { return status_label_; }
    QPushButton *add_button() const { return add_button_; }
    QPushButton *confirm_button() const { return confirm_button_; }
    QPushButton *cancel_button() const { return cancel_button_; }

private:
    double grand_total_;
    std::vector<PaymentRow> payment_rows_;
    QVBoxLayout *rows_layout_ = nullptr;
    QLabel *status_label_ = nullptr;
    QPushButton *add_button_ = nullptr;
    QPushButton *confirm_button_ = nullptr;
    QPushButton *cancel_button_ = nullptr;
};

// Runs the dialog modally (through the prompter) for the amount due; the payment when it is
// confirmed, none when it is cancelled.
std::optional<SplitPayment> take_split_payment(QWidget *parent, double amount_due);
