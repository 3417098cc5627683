#pragma once

#include <QFrame>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The quick-cash denominations, in button order.
inline constexpr std::array<int, 7> QUICK_CASH = {1, 2, 5, 10, 20, 50, 100};

// The largest amount the paid field holds.
inline constexpr double PAID_AMOUNT_MAX = 100000000.0;

// An amount as the paid field shows it: at most two decimals, no trailing zeros after the point,
// never in exponent form ("23456.79", "1000000", "50.5").
QString paid_amount_text(double amount);

// The customer a sale is attributed to: no id for the walk-in customer.
struct CustomerChoice {
    std::optional<int64_t> id;
    QString name;
};

// The lower part of the sale screen's centre column: paid amount with keypad and quick cash,
// due and change, customer, pay-by method, comment, overall discount and the action buttons.
// The sale screen connects the buttons to its operations; the panel keeps its own field logic.
class PaymentPanel final : public QFrame
{
    Q_OBJECT
public:
    PaymentPanel(bool can_discount, bool can_void, QWidget *parent = nullptr);

    // One keypad key: "0" to "9", ".", "C" or "Back".
    void on_keypad(const QString &key);
    // Adds a denomination to the paid amount.
    void add_quick_cash(double amount);
    // Writes an amount into the paid field (see paid_amount_text).
    void set_paid_amount(double amount);
    // Writes the total payable: rounded to the cent, and up to the next cent when the nearest one
    // would fall short of the total by more than checkout accepts.
    void set_exact_amount(double total_payable);

    // Reloads the customer picker, selecting this customer, or keeping the current one.
    void _load_customers_into_combo(std::optional<int64_t> customer_id = std::nullopt);
    void _on_customer_combo_changed();
    // The chosen customer. A name still being typed is settled first (see settle_customer_text),
    // so a half-typed name is never recorded.
    CustomerChoice _current_customer();
    // Ends typing in the picker: a name typed in full (the same spelling first, else in any
    // case) chooses that customer; any other text gives way to the customer chosen before.
    void settle_customer_text();
    // Makes "Walk-in Customer" current.
    void select_walk_in();

    // Shows the figures that the sale screen computes.
    void show_figures(double total_payable, double overall_discount_amount, double due,
                      double change);

    QLineEdit *paid_amount_input() const { return paid_amount_input_; }
    QComboBox *customer_combo() const { return customer_combo_; }
    QComboBox *pay_by_combo() const { return pay_by_combo_; }
    QLineEdit *comment_input() const { return comment_input_; }
    QDoubleSpinBox *overall_discount_input() const { return overall_discount_input_; }
    QLabel *due_value() const { return due_; }
    QLabel *change_value() const { return change_; }
    QLabel *total_payable_label() const { return total_payable_; }
    QLabel *discount_applied_label() const { return discount_applied_; }
    QPushButton *cash_button() const { return cash_; }
    QPushButton *save_button() const { return save_; }
    QPushButton *clear_button() const { return clear_; }
    QPushButton *complete_button() const { return complete_; }
    QPushButton *print_button() const { return print_; }
    QPushButton *split_button() const { return split_; }
    // The keypad key with this label ("1", ".", "C", "Back"...) or the quick-cash button of a
    // denomination; nullptr when there is none.
    QPushButton *keypad_button(const QString &key) const;
    QPushButton *quick_cash_button(int amount) const;

private:
    // The entry whose name is this text; -1 when none (the add-new entry never counts).
    int customer_entry_named(const QString &text) const;
    QWidget *build_column_a();
    QWidget *build_column_b();
    QWidget *build_column_c();
    QWidget *build_column_d(bool can_discount, bool can_void);

    QLineEdit *paid_amount_input_ = nullptr;
    QLabel *due_ = nullptr;
    QLabel *change_ = nullptr;
    QComboBox *customer_combo_ = nullptr;
    QComboBox *pay_by_combo_ = nullptr;
    QLineEdit *comment_input_ = nullptr;
    QDoubleSpinBox *overall_discount_input_ = nullptr;
    QLabel *total_payable_ = nullptr;
    QLabel *discount_applied_ = nullptr;
    QPushButton *cash_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *clear_ = nullptr;
    QPushButton *complete_ = nullptr;
    QPushButton *print_ = nullptr;
    QPushButton *split_ = nullptr;
    QHash<QString, QPushButton *> keypad_;
    QHash<int, QPushButton *> quick_cash_;
};
