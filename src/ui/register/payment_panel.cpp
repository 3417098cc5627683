#include "ui/register/payment_panel.h"

#include "core/formatting.h"
#include "core/pricing.h"
#include "services/customers/customers.h"
#include "ui/register/sale_widgets.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/fields.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QRegularExpression>
#include <QValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
const QString WALK_IN = u"Walk-in Customer"_s;
// Item data of the add-new entry: text, so it can never equal a customer id.
const QString ADD_NEW_MARKER = u"add-new-customer"_s;
const QString ADD_NEW = u"+ Add New Customer\u2026"_s;

// Typed amounts: digits with a full stop and at most two decimals, whatever the locale, from 0
// to PAID_AMOUNT_MAX. A key that would leave text outside that (an exponent, a third decimal, a
// larger amount) is refused, so what stands in the field is the amount that checkout records.
class PaidAmountValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &) const override
    {
        static const QRegularExpression shape(u"^[0-9]*(\\.[0-9]{0,2})?$"_s);
        if (!shape.match(input).hasMatch())
            return Invalid;
        if (input.isEmpty() || input == u"."_s)
            return Intermediate;
        return input.toDouble() <= PAID_AMOUNT_MAX ? Acceptable : Invalid;
    }
};

// The picker's entries: "Walk-in Customer", the active customers by name, then the add-new
// entry; item data (Qt::UserRole) is the customer's id, or the add-new marker. The list is held
// as read from its one query, so thousands of customers cost no item objects.
class CustomerPickerModel final : public QAbstractListModel
{
public:
    CustomerPickerModel(std::vector<CustomerName> customers, QObject *parent)
        : QAbstractListModel(parent), customers_(std::move(customers))
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(customers_.size()) + 2;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const int row = index.row();
        const bool text = role == Qt::DisplayRole || role == Qt::EditRole;
        if (row == 0)
            return text ? QVariant(WALK_IN) : QVariant();
        if (row == rowCount() - 1) {
            if (text)
                return ADD_NEW;
            return role == Qt::UserRole ? QVariant(ADD_NEW_MARKER) : QVariant();
        }
        const CustomerName &c = customers_[static_cast<std::size_t>(row - 1)];
        if (text)
            return c.name;
        return role == Qt::UserRole ? QVariant::fromValue<qlonglong>(c.id) : QVariant();
    }

private:
    std::vector<CustomerName> customers_;
};

bool is_customer_id(const QVariant &data)
{
    return data.typeId() == QMetaType::LongLong;
}

// Narrower horizontal padding than the general button rule, so the panel fits beside the
// sidebar on a 1366-pixel screen; the vertical padding and the colours stay the theme's.
const QString KEY_FIT = u" min-width: 24px; padding-left: 4px; padding-right: 4px;"_s;
const QString BUTTON_FIT = u" padding-left: 8px; padding-right: 8px;"_s;

// A caption that wraps rather than widening its column.
QLabel *wrapping_caption(const QString &text, QWidget *parent)
{
    QLabel *caption = make_caption(text, parent);
    caption->setWordWrap(true);
    return caption;
}

QPushButton *make_button(const QString &text, const QString &style, const QString &tooltip,
                         QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setStyleSheet(style);
    button->setToolTip(tooltip);
    return button;
}
} // namespace

PaymentPanel::PaymentPanel(bool can_discount, bool can_void, QWidget *parent) : QFrame(parent)
{
    setObjectName(u"salePaymentPanel"_s);
    setMinimumHeight(250);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    // The columns are plain widgets: without this they would paint the general background as
    // grey bands on the panel's own colour.
    setStyleSheet(u"QWidget#paymentColumn { background: transparent; }"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(20);
    layout->addWidget(build_column_a(), 2);
    layout->addWidget(build_column_b(), 1);
    layout->addWidget(build_column_c(), 2);
    layout->addWidget(build_column_d(can_discount, can_void), 3);

    _load_customers_into_combo();
    connect(customer_combo_, &QComboBox::currentIndexChanged, this,
            guarded("customer picker", [this] { _on_customer_combo_changed(); }));
}

QWidget *PaymentPanel::build_column_a()
{
    auto *column = new QWidget(this);
    column->setObjectName(u"paymentColumn"_s);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(wrapping_caption(u"Paid Amount (type or click keypad)"_s, column));

    paid_amount_input_ = new QLineEdit(u"0"_s, column);
    // Typing, the keypad and reading the amount all use a full stop, whatever the locale.
    paid_amount_input_->setValidator(new PaidAmountValidator(paid_amount_input_));
    paid_amount_input_->setStyleSheet(u"font-size: 18px; font-weight: 700; padding: 10px;"_s);
    v->addWidget(paid_amount_input_);

    auto *figures = new QHBoxLayout;
    const auto add_figure = [&](const QString &caption, const QString &colour) {
        auto *block = new QVBoxLayout;
        block->addWidget(make_caption(caption, column));
        auto *value = new QLabel(column);
        value->setTextFormat(Qt::PlainText); // the currency symbol is the store's own text
        value->setWordWrap(true);
        value->setStyleSheet(u"font-size: 14px; font-weight: 700; color: %1;"_s.arg(colour));
        block->addWidget(value);
        figures->addLayout(block);
        return value;
    };
    due_ = add_figure(u"Due Amount"_s, u"#f87171"_s);
    change_ = add_figure(u"Change Amount"_s, u"#4ade80"_s);
    v->addLayout(figures);

    v->addWidget(make_caption(u"Customer"_s, column));
    customer_combo_ = new QComboBox(column);
    // Sized for a name of 20 characters rather than by measuring every customer's name, which
    // slows the opening of the screen in a shop with thousands of them.
    size_combo_to(customer_combo_, 20);
    // Type to filter: the names containing the typed text, in any case, offered over the
    // picker's own list. Typed text never becomes an entry: only a chosen entry is the customer.
    // The field is connected before the picker takes it, so that when typing ends this panel
    // settles the text (see settle_customer_text) before the picker's own matching runs.
    auto *typed = new QLineEdit(customer_combo_);
    connect(typed, &QLineEdit::editingFinished, this, guarded("customer picker", [this] {
                // While a name is highlighted in the completer's list, that choice is on its way.
                const QAbstractItemView *popup = customer_combo_->completer()->popup();
                if (popup && popup->isVisible() &&
                    popup->selectionModel()->isSelected(popup->currentIndex()))
                    return;
                settle_customer_text();
            }));
    customer_combo_->setLineEdit(typed);
    customer_combo_->setInsertPolicy(QComboBox::NoInsert);
    auto *completer = new QCompleter(customer_combo_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    customer_combo_->setCompleter(completer);
    v->addWidget(customer_combo_);
    v->addWidget(make_caption(u"Pay By"_s, column));
    pay_by_combo_ = new QComboBox(column);
    pay_by_combo_->addItems({u"Cash"_s, u"Card"_s, u"Other"_s});
    // A long customer name must not widen the panel.
    for (QComboBox *combo : {customer_combo_, pay_by_combo_}) {
        size_combo_to(combo, 8);
    }
    v->addWidget(pay_by_combo_);
    v->addWidget(make_caption(u"Comment (optional)"_s, column));
    comment_input_ = new QLineEdit(column);
    v->addWidget(comment_input_);
    v->addStretch(1);
    return column;
}

QWidget *PaymentPanel::build_column_b()
{
    auto *column = new QWidget(this);
    column->setObjectName(u"paymentColumn"_s);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(wrapping_caption(u"Quick Cash"_s, column));
    for (int amount : QUICK_CASH) {
        auto *button = new QPushButton(QString::number(amount), column);
        button->setObjectName(u"denomButton"_s);
        button->setStyleSheet(KEY_FIT);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this,
                guarded("quick cash", [this, amount] { add_quick_cash(amount); }));
        quick_cash_.insert(amount, button);
        v->addWidget(button);
    }
    v->addStretch(1);
    return column;
}

QWidget *PaymentPanel::build_column_c()
{
    auto *column = new QWidget(this);
    column->setObjectName(u"paymentColumn"_s);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(make_caption(u"Keypad"_s, column));
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    const QString keys[] = {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s, u"6"_s,
                            u"7"_s, u"8"_s, u"9"_s, u"."_s, u"0"_s, u"C"_s};
    const auto add_key = [&](const QString &label, const QString &key) {
        auto *button = new QPushButton(label, column);
        button->setObjectName(u"keypadButton"_s);
        button->setStyleSheet(KEY_FIT);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this,
                guarded("keypad", [this, key] { on_keypad(key); }));
        keypad_.insert(key, button);
        return button;
    };
    for (int i = 0; i < 12; ++i)
        grid->addWidget(add_key(keys[i], keys[i]), i / 3, i % 3);
    keypad_.value(u"C"_s)->setToolTip(u"Clear"_s);
    v->addLayout(grid);
    v->addWidget(add_key(u"\u232B Back"_s, u"Back"_s));
    v->addStretch(1);
    return column;
}

QWidget *PaymentPanel::build_column_d(bool can_discount, bool can_void)
{
    auto *column = new QWidget(this);
    column->setObjectName(u"paymentColumn"_s);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);

    total_payable_ = new QLabel(column);
    total_payable_->setObjectName(u"totalPayableValue"_s);
    total_payable_->setTextFormat(Qt::PlainText);
    total_payable_->setWordWrap(true);
    v->addWidget(total_payable_);

    auto *discount_row = new QHBoxLayout;
    discount_row->addWidget(wrapping_caption(u"Overall Disc %"_s, column));
    overall_discount_input_ = new QDoubleSpinBox(column);
    overall_discount_input_->setRange(0, 100);
    overall_discount_input_->setDecimals(2);
    overall_discount_input_->setSingleStep(1);
    overall_discount_input_->setEnabled(can_discount);
    discount_row->addWidget(overall_discount_input_);
    v->addLayout(discount_row);

    discount_applied_ = new QLabel(column);
    discount_applied_->setStyleSheet(u"color: #8b95a3; font-size: 9pt;"_s);
    discount_applied_->setTextFormat(Qt::PlainText);
    discount_applied_->setWordWrap(true);
    v->addWidget(discount_applied_);
    v->addStretch(1);

    auto *row1 = new QHBoxLayout;
    row1->setSpacing(6);
    cash_ = make_button(u"Cash"_s, u"background-color: #16a34a;"_s + BUTTON_FIT,
                        u"Set Pay By = Cash and fill exact amount due"_s, column);
    save_ = make_button(u"Save"_s, u"background-color: #6b7280;"_s + BUTTON_FIT,
                        u"Hold this sale for later (Only Save)"_s, column);
    clear_ = make_button(u"Clear"_s, u"background-color: #ef4444;"_s + BUTTON_FIT,
                         u"Clear Cart"_s, column);
    clear_->setEnabled(can_void);
    row1->addWidget(cash_);
    row1->addWidget(save_);
    row1->addWidget(clear_);
    v->addLayout(row1);

    // Complete and Print stand one above the other, so the column stays narrow enough for the
    // panel to fit beside the sidebar on a 1366-pixel screen.
    auto *row2 = new QVBoxLayout;
    row2->setSpacing(6);
    complete_ = make_button(u"Complete (F9)"_s, u"background-color: #dc2626; padding: 12px;"_s,
                            u"Complete and Preview receipt \u2014 shortcut: F9"_s, column);
    print_ = make_button(u"Print (Ctrl+\u21B5)"_s, u"background-color: #6b7280; padding: 12px;"_s,
                         u"Print + Enter \u2014 finalize immediately"_s, column);
    row2->addWidget(complete_);
    row2->addWidget(print_);
    v->addLayout(row2);

    split_ = make_button(u"Split Payment"_s, u"background-color: #2f6fed;"_s,
                         u"Pay with multiple tenders (e.g. part cash, part card)"_s, column);
    v->addWidget(split_);
    return column;
}

QPushButton *PaymentPanel::keypad_button(const QString &key) const
{
    return keypad_.value(key);
}
QPushButton *PaymentPanel::quick_cash_button(int amount) const
{
    return quick_cash_.value(amount);
}

void PaymentPanel::on_keypad(const QString &key)
{
    QString text = paid_amount_input_->text();
    if (text.isEmpty())
        text = u"0"_s;
    if (key == u"C"_s) {
        text = u"0"_s;
    } else if (key == u"Back"_s) {
        text.chop(1);
        if (text.isEmpty())
            text = u"0"_s;
    } else if (key == u"."_s) {
        if (!text.contains(u'.'))
            text += u'.';
    } else if (text == u"0"_s) {
        text = key;
    } else {
        text += key;
    }
    // A digit that would take the amount past the field's range is ignored.
    if (paid_amount_value(text) > PAID_AMOUNT_MAX) {
        paid_amount_input_->setFocus();
        return;
    }
    // Written past the validator on purpose: the keypad may give more than two decimals.
    paid_amount_input_->setText(text);
    paid_amount_input_->setFocus();
}

void PaymentPanel::add_quick_cash(double amount)
{
    const double sum = paid_amount_value(paid_amount_input_->text()) + amount;
    if (sum <= PAID_AMOUNT_MAX) // beyond the field's range the press is ignored
        set_paid_amount(sum);
    paid_amount_input_->setFocus();
}

void PaymentPanel::set_paid_amount(double amount)
{
    paid_amount_input_->setText(paid_amount_text(amount));
}

void PaymentPanel::set_exact_amount(double total_payable)
{
    double cents = std::round(total_payable * 100.0);
    // A total such as 925.2945 rounds down to 925.29, which checkout would refuse as short.
    if (payment_too_small(cents / 100.0, total_payable))
        cents += 1.0;
    paid_amount_input_->setText(paid_amount_text(cents / 100.0));
}

QString paid_amount_text(double amount)
{
    QString text = QString::number(amount, 'f', 2);
    if (text.endsWith(u"00"_s))
        text.chop(3);
    else if (text.endsWith(u'0'))
        text.chop(1);
    return text == u"-0"_s ? u"0"_s : text;
}

void PaymentPanel::_load_customers_into_combo(std::optional<int64_t> customer_id)
{
    if (!customer_id) {
        const QVariant current = customer_combo_->currentData();
        if (is_customer_id(current))
            customer_id = current.toLongLong();
    }
    const QSignalBlocker quiet(customer_combo_);
    // Built apart and handed over in one step: thousands of customers, one query, one reset.
    auto *model = new CustomerPickerModel(active_customer_names(), customer_combo_);
    customer_combo_->setModel(model); // the previous model, owned by the combo, is deleted
    customer_combo_->completer()->setModel(model); // type-to-filter runs over the same list
    int index = 0;
    if (customer_id) {
        const int found = customer_combo_->findData(QVariant::fromValue<qlonglong>(*customer_id));
        if (found >= 0)
            index = found;
    }
    customer_combo_->setCurrentIndex(index);
    customer_combo_->setEditText(customer_combo_->itemText(index)); // no half-typed name left
}

void PaymentPanel::_on_customer_combo_changed()
{
    if (customer_combo_->currentData() != QVariant(ADD_NEW_MARKER))
        return;
    const auto name = prompter().get_text(this, u"Add New Customer"_s, u"Customer name:"_s);
    if (!name || name->trimmed().isEmpty()) {
        _load_customers_into_combo(); // the add-new entry is no customer: back to walk-in
        return;
    }
    const auto phone = prompter().get_text(this, u"Add New Customer"_s, u"Phone (optional):"_s);
    int64_t id = 0;
    try {
        id = add_customer(*name, phone.value_or(QString()));
    } catch (const std::exception &e) {
        // The add-new entry is no customer: the sale goes back to walk-in.
        select_walk_in();
        prompter().critical(this, u"Error"_s,
                            u"Could not add customer: %1"_s.arg(QString::fromUtf8(e.what())));
        return;
    }
    _load_customers_into_combo(id);
}

void PaymentPanel::select_walk_in()
{
    const QSignalBlocker quiet(customer_combo_);
    customer_combo_->setCurrentIndex(0);
    customer_combo_->setEditText(WALK_IN);
}

int PaymentPanel::customer_entry_named(const QString &text) const
{
    // The same spelling first, so "bob" finds "bob" even when "Bob" comes before it.
    int found = customer_combo_->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (found < 0)
        found = customer_combo_->findText(text, Qt::MatchFixedString);
    // The add-new entry is an action, not a customer a typed name can stand for.
    if (found >= 0 && customer_combo_->itemData(found) == QVariant(ADD_NEW_MARKER))
        return -1;
    return found;
}

void PaymentPanel::settle_customer_text()
{
    if (QAbstractItemView *popup = customer_combo_->completer()->popup())
        popup->hide();
    const int current = customer_combo_->currentIndex();
    const QString typed = customer_combo_->lineEdit()->text();
    if (current >= 0 && typed == customer_combo_->itemText(current))
        return;
    const int named = customer_entry_named(typed);
    if (named >= 0 && named != current)
        customer_combo_->setCurrentIndex(named); // a name typed in full chooses its customer
    // Anything else shows the chosen customer again: a half-typed name is no customer.
    customer_combo_->setEditText(customer_combo_->itemText(customer_combo_->currentIndex()));
}

CustomerChoice PaymentPanel::_current_customer()
{
    settle_customer_text();
    const QVariant data = customer_combo_->currentData();
    if (!is_customer_id(data))
        return {std::nullopt, WALK_IN};
    return {data.toLongLong(), customer_combo_->itemText(customer_combo_->currentIndex())};
}

void PaymentPanel::show_figures(double total_payable, double overall_discount_amount, double due,
                                double change)
{
    total_payable_->setText(u"Total Payable: "_s + fmt_money(total_payable));
    discount_applied_->setText(u"Discount Applied: "_s + fmt_money(overall_discount_amount));
    due_->setText(fmt_money(due));
    change_->setText(fmt_money(change));
}
