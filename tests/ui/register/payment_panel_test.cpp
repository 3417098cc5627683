/*
 * Works the payment side of the sale screen as a cashier would and compares the visible texts with
 * the values the window reports. Paid amounts arrive by keypad, by quick-cash and "Cash" buttons,
 * by typing or by setting the text directly, and these ways do not share the same limits. The
 * customer picker is tested both as a list with an entry for adding customers and as a search
 * field that must fall back to the last chosen customer. Rows are stored before open(), so that
 * the window finds them when it fills the panel.
 */
#include "support/sale_screen_fixture.h"

#include "core/database/mapper.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLocale>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{

class PaymentPanelTest : public SaleScreenTest
{
protected:
    // Valid only while a window is open; a reference kept across window.reset() would dangle.
    PaymentPanel &panel() { return *window->payment_panel(); }
    QString paid() { return panel().paid_amount_input()->text(); }
    // Setting the text from code is not held back by a validator, so cases can start from texts
    // such as "abc" that typing would not produce.
    void set_paid(const QString &text) { panel().paid_amount_input()->setText(text); }

    // Stores a customer without going through the picker and returns the new id. The tests call it
    // before open(), because a picker that is already filled would not know the row.
    int64_t add_customer_row(const QString &name, bool active = true)
    {
        auto s = get_session();
        Customer c;
        c.name = name;
        c.is_active = active;
        dbmap::insert(s, c);
        s.commit();
        return c.id;
    }

    // Returns the entries in display order, including the walk-in customer at the top and the
    // add-new entry at the bottom.
    QStringList picker_entries()
    {
        QStringList out;
        for (int i = 0; i < panel().customer_combo()->count(); ++i)
            out << panel().customer_combo()->itemText(i);
        return out;
    }
};

} // namespace

TEST_F(PaymentPanelTest, KeypadEditsThePaidTextAndKeepsTheFocusThere)
{
    open();
    // A lone "0" gives way to a digit but stays in front of a point. Removing the last character
    // leaves "0" and not an empty field, and a second point is ignored. The keypad accepts three
    // decimals (123.456), unlike typing, which stops at two.
    const struct {
        QString start;
        QStringList keys;
        QString result;
    } cases[] = {
        {u"0"_s, {u"5"_s}, u"5"_s},
        {u"0"_s, {u"."_s}, u"0."_s},
        {u"5"_s, {u"Back"_s}, u"0"_s},
        {u"12.5"_s, {u"C"_s}, u"0"_s},
        {u"3."_s, {u"."_s}, u"3."_s},
        {u""_s, {u"7"_s}, u"7"_s},
        {u""_s, {u"Back"_s}, u"0"_s},
        {u"12"_s, {u"3"_s, u"."_s, u"4"_s, u"5"_s, u"6"_s}, u"123.456"_s},
        {u"0"_s, {u"0"_s, u"0"_s, u"1"_s}, u"1"_s},
    };
    for (const auto &c : cases) {
        set_paid(c.start);
        // The focus is moved away first, so the check after the clicks shows that the keypad
        // brought it back.
        window->top_bar()->search_input()->setFocus();
        for (const QString &key : c.keys) {
            QPushButton *button = panel().keypad_button(key);
            ASSERT_TRUE(button) << key.toStdString();
            // A button that took the focus on a click would pull it out of the paid field.
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        EXPECT_EQ(paid(), c.result)
            << c.start.toStdString() << " " << c.keys.join(u' ').toStdString();
        EXPECT_EQ(window->focusWidget(), panel().paid_amount_input());
    }
    // Keys are looked up by a plain name that may differ from the text on the button, as it does
    // for "Back".
    EXPECT_EQ(panel().keypad_button(u"Back"_s)->text(), u"\u232B Back"_s);
    EXPECT_EQ(panel().keypad_button(u"C"_s)->toolTip(), u"Clear"_s);
}

TEST_F(PaymentPanelTest, QuickCashAddsToThePaidAmount)
{
    add_product({.name = u"Pen"_s, .barcode = u"P"_s, .price = 10});
    open();
    scan(u"P"_s);
    // With a total of 10, change is the paid amount less 10 and never below zero: "3" plus a note
    // of 2 pays 5 and shows 0.00. An unreadable text counts as 0. The large amounts guard against
    // exponent form: 999999 plus 1 must be written 1000000.
    const struct {
        QString start;
        std::vector<int> notes;
        QString result;
        QString change;
    } cases[] = {
        {u""_s, {50}, u"50"_s, u"Rs. 40.00"_s},
        {u"0.5"_s, {50}, u"50.5"_s, u"Rs. 40.50"_s},
        {u"3"_s, {2}, u"5"_s, u"Rs. 0.00"_s},
        {u"abc"_s, {5}, u"5"_s, u"Rs. 0.00"_s},
        {u"999999"_s, {1}, u"1000000"_s, u"Rs. 999,990.00"_s},
        {u"1000000"_s, {100}, u"1000100"_s, u"Rs. 1,000,090.00"_s},
        {u"1234567"_s, {1}, u"1234568"_s, u"Rs. 1,234,558.00"_s},
        {u"0.25"_s, {1}, u"1.25"_s, u"Rs. 0.00"_s},
        {u"0"_s, {1, 2, 5, 10, 20, 50, 100}, u"188"_s, u"Rs. 178.00"_s},
    };
    for (const auto &c : cases) {
        set_paid(c.start);
        // Each click adds to the text the previous one left, so the seven notes together make 188
        // and the change is 178.
        for (int note : c.notes)
            QTest::mouseClick(panel().quick_cash_button(note), Qt::LeftButton);
        EXPECT_EQ(paid(), c.result) << c.start.toStdString();
        EXPECT_EQ(panel().change_value()->text(), c.change) << c.start.toStdString();
        EXPECT_EQ(window->focusWidget(), panel().paid_amount_input());
    }
}

// "Cash" writes the whole total, to the cent, never in six significant digits or exponent form.
TEST_F(PaymentPanelTest, CashButtonWritesTheWholeTotal)
{
    // Six significant digits would turn 23456.78 into 23456.8, which pays too much, and 23456.74
    // into 23456.7, which leaves 0.04 due. The due column alone would miss the first kind of
    // error, so the written text is compared too.
    const struct {
        double price;
        QString written;
        QString due;
    } cases[] = {
        {925.29, u"925.29"_s, u"Rs. 0.00"_s},
        {23456.78, u"23456.78"_s, u"Rs. 0.00"_s},
        {234567.89, u"234567.89"_s, u"Rs. 0.00"_s},
        {23456.74, u"23456.74"_s, u"Rs. 0.00"_s},
        {1000000, u"1000000"_s, u"Rs. 0.00"_s},
        {12.5, u"12.5"_s, u"Rs. 0.00"_s},
    };
    for (const auto &c : cases) {
        // The code only has to differ between cases. arg() shortens the price to six significant
        // digits, giving C23456.8 and C23456.7 for the two close prices, which are still distinct.
        const QString code = u"C%1"_s.arg(c.price);
        add_product({.name = code, .barcode = code, .price = c.price});
        open();
        scan(code);
        // Starts from another method, so that "Cash" afterwards must come from the button.
        panel().pay_by_combo()->setCurrentText(u"Card"_s);
        QTest::mouseClick(panel().cash_button(), Qt::LeftButton);
        EXPECT_EQ(paid(), c.written);
        EXPECT_EQ(window->pay_by_method(), u"Cash"_s);
        EXPECT_EQ(panel().due_value()->text(), c.due);
        // The next case opens a new window with an empty cart; otherwise the totals would add up
        // from case to case.
        window.reset();
    }
}

TEST_F(PaymentPanelTest, TypedAmountsUseAFullStopWhateverTheLocale)
{
    // A default-constructed QLocale is a copy of the current default, kept to be restored at the
    // end.
    const QLocale saved;
    // Set before open(), so that the widgets are created under a locale that writes the decimal
    // point as a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open();
    const struct {
        QString typed;
        QString shown;
        double value;
    } cases[] = {
        {u"12.5"_s, u"12.5"_s, 12.5},  {u"12,5"_s, u"125"_s, 125}, // the comma is refused
        {u"1.234"_s, u"1.23"_s, 1.23}, // two decimals at most when typed
        {u"-4"_s, u"4"_s, 4},          {u"x7"_s, u"7"_s, 7},
    };
    for (const auto &c : cases) {
        // The amount goes in character by character and a refused character is skipped while the
        // rest still arrives, so "12,5" ends as 125 and "-4" as 4.
        type_paid(c.typed);
        EXPECT_EQ(paid(), c.shown) << c.typed.toStdString();
        EXPECT_EQ(window->_paid_amount_value(), c.value);
    }
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(saved);
}

TEST_F(PaymentPanelTest, CustomerPickerListsActiveCustomersAndAddsNewOnes)
{
    // Inserted out of order and with one inactive customer, so the expected list shows both the
    // sorting and the filter.
    add_customer_row(u"zed"_s);
    add_customer_row(u"Bob"_s);
    add_customer_row(u"Carl"_s, false);
    open();
    EXPECT_EQ(picker_entries(), (QStringList{u"Walk-in Customer"_s, u"Bob"_s, u"zed"_s,
                                             u"+ Add New Customer\u2026"_s}));
    QComboBox *picker = panel().customer_combo();
    const int add_new = picker->count() - 1;

    // Cancelled or blank names go back to the walk-in customer; nothing is stored.
    for (const std::optional<QString> &answer :
         {std::optional<QString>(), std::optional(u"   "_s)}) {
        // Queued first, because selecting the add-new entry opens the prompt at once.
        prompts.texts.push_back(answer);
        picker->setCurrentIndex(add_new);
        EXPECT_EQ(picker->currentIndex(), 0);
        EXPECT_EQ(window->_current_customer().name, u"Walk-in Customer"_s);
        // The walk-in customer has a name but no id, which is how callers tell it from a stored
        // customer.
        EXPECT_FALSE(window->_current_customer().id);
    }
    // One prompt for each attempt: without a usable name the phone number is not asked for.
    EXPECT_EQ(prompts.of_kind(u"get_text"_s).size(), 2u);
    EXPECT_EQ(prompts.last().title, u"Add New Customer"_s);
    EXPECT_EQ(prompts.last().text, u"Customer name:"_s);

    // The answers are taken in order, name and then phone. Both are stored without the surrounding
    // spaces.
    prompts.texts.push_back(u"  Anna  "_s);
    prompts.texts.push_back(u" 0300 1234567 "_s);
    picker->setCurrentIndex(picker->count() - 1);
    EXPECT_EQ(prompts.last().text, u"Phone (optional):"_s);
    EXPECT_EQ(picker_entries(), (QStringList{u"Walk-in Customer"_s, u"Anna"_s, u"Bob"_s, u"zed"_s,
                                             u"+ Add New Customer\u2026"_s}));
    const CustomerChoice chosen = window->_current_customer();
    ASSERT_TRUE(chosen.id);
    EXPECT_EQ(chosen.name, u"Anna"_s);

    prompts.texts.push_back(u"Dan"_s);
    // Cancelling the phone prompt does not cancel the customer; the number is stored as null.
    prompts.texts.push_back(std::nullopt); // no phone
    // The index is worked out again because adding Anna made the list longer, and `add_new` would
    // now point at "zed".
    picker->setCurrentIndex(picker->count() - 1);
    EXPECT_EQ(window->_current_customer().name, u"Dan"_s);

    auto s = get_session();
    const auto anna = dbmap::find<Customer>(s, *chosen.id);
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->phone, u"0300 1234567"_s);
    EXPECT_EQ(anna->is_active, true);
    EXPECT_FALSE(anna->email);
    const auto dan = dbmap::select<Customer>(s, "WHERE name = ?", u"Dan"_s);
    ASSERT_EQ(dan.size(), 1u);
    EXPECT_FALSE(dan[0].phone);
    EXPECT_TRUE(prompts.all_used());
}

// Typing in the picker lists the names containing the text in any case; choosing one from that
// list makes it the customer, and a text that names no entry gives way to the chosen one.
TEST_F(PaymentPanelTest, CustomerPickerFiltersAsYouTypeAndKeepsOnlyChosenEntries)
{
    // Two of the names differ only in case, which tests the preference for the exact spelling.
    // "Obadiah" also contains "ob" but is inactive, so it must not be offered.
    const int64_t bobby = add_customer_row(u"Bobby"_s);
    const int64_t rob = add_customer_row(u"Rob Stone"_s);
    const int64_t zed = add_customer_row(u"zed"_s);
    const int64_t upper_zed = add_customer_row(u"Zed"_s);
    add_customer_row(u"Obadiah"_s, false);
    open();
    QComboBox *picker = panel().customer_combo();
    QLineEdit *edit = picker->lineEdit();
    ASSERT_TRUE(edit);
    QCompleter *completer = picker->completer();
    ASSERT_TRUE(completer);
    // Both share one model, so entries cannot differ between the drop-down list and the
    // suggestions.
    EXPECT_EQ(completer->model(), picker->model());
    // Replaces the text by key presses, because a completer reacts to edits by the user and not to
    // setText().
    const auto type = [&](const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        // QTest types ASCII only; other text is put in as a paste would.
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; }))
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    };
    const auto close_list = [&] {
        // An open popup receives the keys itself, so Escape is sent to it and not to the edit
        // field.
        if (completer->popup()->isVisible())
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
        EXPECT_FALSE(completer->popup()->isVisible());
    };
    const auto offered = [&] {
        QStringList names;
        // The completion model holds only the rows that match the current text, unlike the
        // picker's full model.
        QAbstractItemModel *m = completer->completionModel();
        for (int row = 0; row < m->rowCount(); ++row)
            names << m->index(row, 0).data().toString();
        return names;
    };

    // Matches are found anywhere in the name, so "ob" finds both "Bobby" and "Rob Stone", and they
    // keep the order of the picker.
    const struct {
        QString typed;
        QStringList offered;
    } filters[] = {
        {u"ob"_s, {u"Bobby"_s, u"Rob Stone"_s}},
        {u"OB"_s, {u"Bobby"_s, u"Rob Stone"_s}},
        {u"stone"_s, {u"Rob Stone"_s}},
        {u"ZE"_s, {u"Zed"_s, u"zed"_s}},
        {u"walk"_s, {u"Walk-in Customer"_s}},
        {u"qq"_s, {}},
    };
    for (const auto &f : filters) {
        type(f.typed);
        EXPECT_EQ(offered(), f.offered) << f.typed.toStdString();
        EXPECT_EQ(edit->text(), f.typed);
        // Typing alone chooses nothing.
        EXPECT_FALSE(picker->currentData().isValid());
        close_list();
    }

    // Choosing from the list: "Rob Stone" is the second name offered for "ob".
    type(u"ob"_s);
    QAbstractItemView *popup = completer->popup();
    ASSERT_TRUE(popup->isVisible());
    // The row counts within the filtered list, where 1 is "Rob Stone"; in the picker itself that
    // entry has a different index.
    popup->setCurrentIndex(completer->completionModel()->index(1, 0));
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(picker->currentText(), u"Rob Stone"_s);
    CustomerChoice chosen = window->_current_customer();
    EXPECT_EQ(chosen.id, rob);
    EXPECT_EQ(chosen.name, u"Rob Stone"_s);

    // Typing ends (focus elsewhere, or Enter): a full name chooses its entry, the same spelling
    // first; anything else shows the customer chosen before again.
    const struct {
        QString typed;
        bool by_enter;
        // Empty for the walk-in customer, who has no id.
        std::optional<int64_t> id;
        QString name;
    } endings[] = {
        {u"Bob"_s, false, rob, u"Rob Stone"_s},
        {u"Bob"_s, true, rob, u"Rob Stone"_s},
        {u"bobby"_s, false, bobby, u"Bobby"_s},
        {u"zed"_s, true, zed, u"zed"_s},
        {u"Zed"_s, false, upper_zed, u"Zed"_s},
        {u"Zed "_s, false, upper_zed, u"Zed"_s},
        {u""_s, false, upper_zed, u"Zed"_s},
        {u"+ Add New Customer\u2026"_s, false, upper_zed, u"Zed"_s},
        {u"Obadiah"_s, false, upper_zed, u"Zed"_s}, // switched off: not in the picker
        {u"walk-in customer"_s, true, std::nullopt, u"Walk-in Customer"_s},
    };
    // The cases build on each other: a text that names no entry must bring back the customer
    // chosen by an earlier case. "Bob" is only part of a name, so "Rob Stone" from the list above
    // remains. Changing the order changes the expected results.
    for (const auto &e : endings) {
        type(e.typed);
        if (e.by_enter) {
            // With the popup closed, Enter reaches the edit field instead of picking a suggestion.
            close_list();
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            close_list();
            panel().comment_input()->setFocus();
        }
        // Checked before asking for the current customer, because that call can itself put the
        // chosen name back and would hide a field that was not corrected.
        EXPECT_EQ(edit->text(), e.name) << e.typed.toStdString();
        chosen = window->_current_customer();
        EXPECT_EQ(chosen.id, e.id) << e.typed.toStdString();
        EXPECT_EQ(chosen.name, e.name) << e.typed.toStdString();
    }
    EXPECT_EQ(prompts.calls.size(), 0u); // the add-new entry was never set off by typing

    // Read while a name is half-typed, the picker gives the chosen customer and shows it again.
    type(u"Bobby"_s);
    // Leaving the field makes Bobby the chosen customer, a known one to fall back to in the next
    // step.
    close_list();
    panel().comment_input()->setFocus();
    type(u"Rob Sto"_s);
    // Confirms that the half-typed text is still there, so the restored name below is due to the
    // read alone.
    ASSERT_EQ(edit->text(), u"Rob Sto"_s);
    chosen = window->_current_customer();
    EXPECT_EQ(chosen.id, bobby);
    EXPECT_EQ(edit->text(), u"Bobby"_s);
    EXPECT_FALSE(completer->popup()->isVisible());

    // Reloading the picker offers the new list to the completer as well.
    prompts.texts.push_back(u"Zoe Stone"_s);
    prompts.texts.push_back(std::nullopt);
    picker->setCurrentIndex(picker->count() - 1);
    EXPECT_EQ(window->_current_customer().name, u"Zoe Stone"_s);
    // Adding a customer reloads the list, and a completer left on an older model would not find
    // "Zoe Stone".
    EXPECT_EQ(completer->model(), picker->model());
    type(u"stone"_s);
    EXPECT_EQ(offered(), (QStringList{u"Rob Stone"_s, u"Zoe Stone"_s}));
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(PaymentPanelTest, ButtonsAndStartState)
{
    open();
    PaymentPanel &p = panel();
    // The texts name the shortcuts, but this test only compares them and does not press the keys.
    const struct {
        QPushButton *button;
        QString text;
        QString tooltip;
    } buttons[] = {
        {p.cash_button(), u"Cash"_s, u"Set Pay By = Cash and fill exact amount due"_s},
        {p.save_button(), u"Save"_s, u"Hold this sale for later (Only Save) \u2014 shortcut: F8"_s},
        {p.clear_button(), u"Clear"_s, u"Clear Cart \u2014 shortcut: Ctrl+Delete"_s},
        {p.complete_button(), u"Complete (F9)"_s,
         u"Complete and Preview receipt \u2014 shortcut: F9"_s},
        {p.print_button(), u"Print (Ctrl+\u21B5)"_s,
         u"Print + Enter \u2014 finalize immediately \u2014 shortcut: Ctrl+Return"_s},
        {p.split_button(), u"Split Payment"_s,
         u"Pay with multiple tenders (e.g. part cash, part card) \u2014 shortcut: F10"_s},
    };
    for (const auto &b : buttons) {
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_EQ(b.button->toolTip(), b.tooltip);
    }
    // The paid field starts at "0" and not empty, the same text the keypad falls back to when
    // cleared.
    EXPECT_EQ(paid(), u"0"_s);
    EXPECT_EQ(window->pay_by_method(), u"Cash"_s);
    EXPECT_EQ(p.pay_by_combo()->count(), 3);
    EXPECT_EQ(p.overall_discount_input()->maximum(), 100.0);
    EXPECT_EQ(p.overall_discount_input()->decimals(), 2);
    EXPECT_EQ(p.total_payable_label()->text(), u"Total Payable: Rs. 0.00"_s);
    EXPECT_EQ(p.due_value()->text(), u"Rs. 0.00"_s);
    EXPECT_EQ(p.change_value()->text(), u"Rs. 0.00"_s);
}
