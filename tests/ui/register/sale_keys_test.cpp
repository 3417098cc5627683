// The register from the keyboard: a sale made from the first key to the recorded sale without a
// click, the keys that clear and split, the tooltips and the F1 list, and no key acting while a
// dialog is open.

#include "support/sale_screen_fixture.h"

#include "core/database/mapper.h"
#include "ui/register/hold_sale_dialog.h"
#include "ui/register/split_payment_dialog.h"
#include "ui/widgets/receipt_preview_dialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include <functional>

using namespace Qt::StringLiterals;

namespace
{

// Drives the sale screen through key events and checks what they leave in the cart, the prompts
// and the database. The tests call open_keyed() first, because key() and type() send to whichever
// widget has the focus and fail when there is none. Answers to prompts and dialogs are queued in
// `prompts` before the key that raises them, as the key press returns only once they have been
// dealt with. The scan tests near the end send events with their own time stamps instead, since
// the pace of the keys decides there whether they count as a scan.
class SaleKeysTest : public SaleScreenTest
{
protected:
    void SetUp() override
    {
        SaleScreenTest::SetUp();
        // Both products exist before a window is opened. Their prices carry the sums checked
        // later: three teas make 37.5, and one rice is paid as 15 + 25.
        add_product({.name = u"Green Tea"_s, .barcode = u"1001"_s, .price = 12.5});
        add_product({.name = u"Rice 5kg"_s, .barcode = u"1002"_s, .price = 40});
    }

    // Opens the screen and makes its window the active one. The activation arrives through the
    // event queue, so the queue is run before returning; otherwise the first key() could find no
    // focus widget.
    SaleWindow &open_keyed()
    {
        SaleWindow &w = open();
        // Each sale gets its own second, so invoice numbers never collide within a test.
        w.set_clock([this] { return QDateTime(QDate(2026, 3, 14), QTime(9, 30, seconds++)); });
        w.activateWindow();
        QApplication::processEvents();
        return w;
    }

    // A key pressed on whichever widget has the focus, as the keyboard would.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *focus = QApplication::focusWidget();
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded and the test goes on to its next line.
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, k, mods);
    }

    // The focus is looked up once, before the first character, so the whole text goes to that
    // widget. A key that moves the focus has to be sent with key() beforehand.
    void type(const QString &text)
    {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, text);
    }

    // Opens a session of its own on each call, apart from any the test holds. The table name is
    // pasted into the statement, as a name cannot be bound like a value, so pass literals only.
    static int64_t count(const char *table)
    {
        auto s = get_session();
        return *dbmap::scalar<int64_t>(s, std::string("SELECT COUNT(*) FROM ") + table);
    }

    // Advanced at each reading of the clock. QTime takes seconds from 0 to 59, so a test has sixty
    // readings before the time becomes invalid.
    int seconds = 0;
};

// The steps share one window and each builds on the state left by the one before, so they cannot
// be reordered or dropped singly. The quantities run {1}, {1, 2}, {3, 2}, {3}, then an empty cart
// while the sale is held, {3} again, and empty once it is sold.
TEST_F(SaleKeysTest, AWholeSaleFromTheKeyboardWithoutAClick)
{
    open_keyed();
    QTableWidget *cart = window->cart_panel()->table();
    // `before` and `after` may be empty and are then skipped, but `check` is called without a
    // test, so every step needs one; calling an empty std::function throws.
    const struct Step {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::function<void()> before; // scripts the prompt the key brings up
        std::function<void()> after;  // typing that follows the key
        std::function<void()> check;
    } steps[] = {
        {"F3 goes to the barcode field and a scan adds tea", Qt::Key_F3, {}, {},
         [&] {
             type(u"1001"_s);
             key(Qt::Key_Return);
         },
         [&] {
             EXPECT_EQ(QApplication::focusWidget(), window->top_bar()->barcode_input());
             EXPECT_EQ(quantities(), (std::vector<double>{1}));
         }},
        {"F2 goes to the search field", Qt::Key_F2, {}, {}, [&] { type(u"rice"_s); },
         [&] {
             EXPECT_EQ(QApplication::focusWidget(), window->top_bar()->search_input());
             EXPECT_EQ(window->search_text(), u"rice"_s);
         }},
        {"F3 again, and rice is scanned twice", Qt::Key_F3, {}, {},
         [&] {
             // The second scan raises the quantity of the rice line instead of adding a line,
             // which is why two scans give {1, 2} and not {1, 1, 1}.
             for (int i = 0; i < 2; ++i) {
                 type(u"1002"_s);
                 key(Qt::Key_Return);
             }
         },
         [&] { EXPECT_EQ(quantities(), (std::vector<double>{1, 2})); }},
        {"F7 goes to the cart, on its last line", Qt::Key_F7, {}, {}, {},
         [&] {
             EXPECT_EQ(QApplication::focusWidget(), cart);
             EXPECT_EQ(cart->currentRow(), 1);
         }},
        {"Up picks the tea line", Qt::Key_Up, {}, {}, {},
         [&] { EXPECT_EQ(cart->currentRow(), 0); }},
        {"F6 asks the tea's quantity", Qt::Key_F6, {}, [&] { prompts.doubles.push_back(3.0); },
         {},
         [&] {
             // The number entered replaces the quantity and is not added to it: tea goes from 1 to
             // 3, and rice keeps its 2.
             EXPECT_EQ(prompts.last().title, u"Edit Quantity"_s);
             EXPECT_EQ(quantities(), (std::vector<double>{3, 2}));
         }},
        {"Down picks the rice line", Qt::Key_Down, {}, {}, {},
         [&] { EXPECT_EQ(cart->currentRow(), 1); }},
        {"Delete in the cart removes it", Qt::Key_Delete, {}, {}, {},
         [&] {
             ASSERT_EQ(window->cart().size(), 1u);
             EXPECT_EQ(window->cart()[0].product.name, u"Green Tea"_s);
         }},
        {"F8 holds the sale", Qt::Key_F8, {}, [&] { prompts.texts.push_back(u"Ann"_s); }, {},
         [&] {
             // Two prompts belong to this key: the text prompt that takes the queued name, then
             // the message that the sale is held, which is therefore the last one recorded.
             EXPECT_TRUE(window->cart().empty());
             EXPECT_EQ(count("held_sales"), 1);
             EXPECT_EQ(prompts.last().title, u"Sale Held"_s);
         }},
        {"Shift+F8 brings it back", Qt::Key_F8, Qt::ShiftModifier,
         [&] {
             // Runs while the dialog is open. The cast is to a reference, so a dialog of another
             // type throws instead of being quietly accepted. A row has to be current before Open
             // is clicked.
             prompts.dialogs.push_back([](QDialog &d) {
                 auto &held = dynamic_cast<ResumeSaleDialog &>(d);
                 held.table()->setCurrentCell(0, 0);
                 held.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
             });
         },
         {},
         [&] {
             // The edited quantity of 3 survives being held, and the held row is gone, so the same
             // sale cannot be resumed twice.
             EXPECT_EQ(quantities(), (std::vector<double>{3}));
             EXPECT_EQ(count("held_sales"), 0);
         }},
        {"F1 lists the keys", Qt::Key_F1, {}, {}, {},
         [&] {
             EXPECT_EQ(prompts.last().kind, u"information"_s);
             EXPECT_EQ(prompts.last().title, u"Keyboard Shortcuts"_s);
         }},
        {"F4 goes to the paid field, its amount selected", Qt::Key_F4, {}, {},
         [&] { type(u"50"_s); },
         [&] {
             // Reading exactly "50" proves the selection: without it the typed digits would have
             // joined the amount already there instead of replacing it.
             EXPECT_EQ(QApplication::focusWidget(), window->payment_panel()->paid_amount_input());
             EXPECT_EQ(window->paid_text(), u"50"_s);
         }},
        {"F9 completes and previews", Qt::Key_F9, {},
         [&] {
             prompts.dialogs.push_back([](QDialog &d) {
                 auto &preview = dynamic_cast<ReceiptPreviewDialog &>(d);
                 EXPECT_TRUE(preview.text_view()->toPlainText().contains(u"Green Tea"_s));
                 preview.button_box()->button(QDialogButtonBox::Ok)->click();
             });
         },
         {},
         [&] {
             EXPECT_TRUE(window->cart().empty());
             EXPECT_EQ(count("sales"), 1);
         }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before)
            step.before();
        key(step.key, step.mods);
        if (step.after)
            step.after();
        step.check();
        // An answer left over means the key did not bring up its prompt. Checking after every step
        // puts the failure on the right one, before a later prompt can take the stale answer.
        EXPECT_TRUE(prompts.all_used());
    }

    auto s = get_session();
    const Sale sale = dbmap::select<Sale>(s, "ORDER BY id DESC LIMIT 1").front();
    // 3 teas at 12.5 make 37.5. A missing total reads as 0 and fails here, without an empty
    // optional being dereferenced.
    EXPECT_DOUBLE_EQ(sale.grand_total.value_or(0), 37.5);
    const auto items = dbmap::select<SaleItem>(s, "WHERE sale_id = ?", sale.id);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].qty, 3.0);
    const auto payments = dbmap::select<Payment>(s, "WHERE sale_id = ?", sale.id);
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].method, u"cash"_s);
    // The payment row holds the 50 handed over, not the 37.5 owed.
    EXPECT_EQ(payments[0].amount, 50.0);
}

TEST_F(SaleKeysTest, CtrlDeleteClearsFromAnyFieldAndF10SplitsThePayment)
{
    open_keyed();
    key(Qt::Key_F3);
    type(u"1001"_s);
    key(Qt::Key_Return);

    // From the paid field, where Ctrl+Delete would otherwise delete a word.
    key(Qt::Key_F4);
    prompts.questions.push_back(false);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(prompts.last().title, u"Clear Cart"_s);
    EXPECT_EQ(window->cart().size(), 1u) << "No keeps the cart";
    prompts.questions.push_back(true);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(window->cart().empty());

    key(Qt::Key_F3);
    type(u"1002"_s);
    key(Qt::Key_Return);
    // Splits the 40 due into 15 on the first row, whose method is left as it stands and is
    // recorded as cash, and 25 by card. Row 1 exists only after the add button is clicked, so the
    // rows are asked for again from then on.
    prompts.dialogs.push_back([](QDialog &d) {
        auto &split = dynamic_cast<SplitPaymentDialog &>(d);
        EXPECT_EQ(split.grand_total(), 40.0);
        split.payment_rows().at(0).amount->setValue(15);
        split.add_button()->click();
        split.payment_rows().at(1).method->setCurrentText(u"card"_s);
        split.payment_rows().at(1).amount->setValue(25);
        split.confirm_button()->click();
    });
    prompts.dialogs.push_back([](QDialog &d) { d.accept(); }); // the receipt preview
    key(Qt::Key_F10);
    // Both dialogs were opened, in the order queued: the split was accepted and the sale went on
    // to its receipt.
    EXPECT_TRUE(prompts.all_used());
    auto s = get_session();
    // No filter by sale is needed: the first cart was cleared, not sold, so the two parts of this
    // sale are the only payments. Ordering by id gives them in the order they were stored.
    const auto payments = dbmap::select<Payment>(s, "ORDER BY id");
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].method, u"cash"_s);
    EXPECT_EQ(payments[1].method, u"card"_s);
    EXPECT_EQ(payments[1].amount, 25.0);
}

// A tea line is put in the cart first so that the keys for quantity, removal, holding and payment
// have something to act on; with an empty cart their silence would prove little.
TEST_F(SaleKeysTest, NoKeyActsWhileADialogIsOpen)
{
    open_keyed();
    key(Qt::Key_F3);
    type(u"1001"_s);
    key(Qt::Key_Return);

    QDialog dialog(window.get());
    // Shown with show() and not exec(), which would not return until the dialog closed and so
    // leave no chance to send keys from here.
    dialog.setModal(true);
    dialog.show();
    QApplication::processEvents();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);

    for (const auto &k : window->key_actions()) {
        SCOPED_TRACE(k.caption.toStdString());
        // Whether the key reaches the screen or its shortcut is set off some other way.
        QTest::keySequence(window.get(), k.keys);
        // Qt itself holds back the shortcuts of a window blocked by a modal dialog. Emitting the
        // signal steps round that, so the screen's own handler must refuse to act.
        Q_EMIT k.shortcut->activated();
    }
    // The streamed text is evaluated only when the check fails, and then there is at least one
    // recorded call for last() to return.
    EXPECT_TRUE(prompts.calls.empty()) << prompts.last().title.toStdString();
    EXPECT_EQ(quantities(), (std::vector<double>{1}));
    EXPECT_EQ(count("held_sales"), 0);
    dialog.close();
    QApplication::processEvents();

    // Closed again, the same key works.
    prompts.doubles.push_back(2.0);
    window->cart_panel()->table()->setCurrentCell(0, 0);
    // The action is picked by its position in the list, so the caption is checked first: a key
    // added before F6 fails here and not in a puzzling way below.
    ASSERT_EQ(window->key_actions()[4].caption, u"F6"_s);
    Q_EMIT window->key_actions()[4].shortcut->activated();
    EXPECT_EQ(quantities(), (std::vector<double>{2}));
}

TEST_F(SaleKeysTest, EveryKeyIsShownInItsTooltipAndInTheList)
{
    open_keyed();
    PaymentPanel *p = window->payment_panel();
    CartPanel *c = window->cart_panel();
    SaleTopBar *t = window->top_bar();
    const struct {
        QWidget *widget;
        QString tooltip;
    } cases[] = {
        {t->search_input(), u"Search products by name \u2014 shortcut: F2"_s},
        {t->barcode_input(), u"Scan or type a barcode or SKU \u2014 shortcut: F3"_s},
        {p->paid_amount_input(), u"Amount paid \u2014 shortcut: F4"_s},
        {c->edit_qty_button(), u"Change the quantity of the selected line \u2014 shortcut: F6"_s},
        {c->table(), u"The cart: the arrow keys pick a line \u2014 shortcut: F7"_s},
        {c->remove_button(), u"Remove the selected line \u2014 shortcut: Delete in the cart"_s},
        {p->save_button(), u"Hold this sale for later (Only Save) \u2014 shortcut: F8"_s},
        {t->held_sales_button(), u"Resume or discard a held sale \u2014 shortcut: Shift+F8"_s},
        {p->complete_button(), u"Complete and Preview receipt \u2014 shortcut: F9"_s},
        {p->print_button(),
         u"Print + Enter \u2014 finalize immediately \u2014 shortcut: Ctrl+Return"_s},
        {p->split_button(),
         u"Pay with multiple tenders (e.g. part cash, part card) \u2014 shortcut: F10"_s},
        {p->clear_button(), u"Clear Cart \u2014 shortcut: Ctrl+Delete"_s},
    };
    // Within this loop `c` is the case and hides the cart panel pointer of the same name.
    for (const auto &c : cases)
        EXPECT_EQ(c.widget->toolTip(), c.tooltip);

    const QStringList list = window->shortcut_list_text().split(u'\n');
    const QStringList keys = {u"F1"_s,     u"F2"_s,          u"F3"_s,          u"F4"_s,
                              u"F6"_s,     u"F7"_s,          u"Delete"_s,      u"F8"_s,
                              u"Shift+F8"_s, u"F9"_s,        u"Ctrl+Return"_s, u"F10"_s,
                              u"Ctrl+Delete"_s, u"Tab / Shift+Tab"_s};
    // F1 and Tab have no widget in the table above and appear only in this list. Equal sizes are
    // asserted before indexing, and a trailing line break in the text would fail here, as split()
    // would yield one more, empty entry.
    ASSERT_EQ(list.size(), keys.size());
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_TRUE(list[i].startsWith(keys[i] + u"  \u2014  "_s)) << list[i].toStdString();
    // The described keys keep their meaning: F9 completes, Ctrl+Return prints.
    EXPECT_EQ(window->complete_shortcut()->key(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(window->print_shortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_Return));
}

} // namespace

namespace
{

// A key press and release carrying the time stamp a real keyboard or scanner gives them.
void timed_key(QWidget *target, int key, const QString &text, ulong ms)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // Press and release carry the same stamp, so the time from one key to the next is exactly the
    // caller's gap. sendEvent() returns after the event is handled and does not take ownership, so
    // both events can live on the stack.
    press.setTimestamp(ms);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    release.setTimestamp(ms);
    QApplication::sendEvent(target, &release);
}

// Types the characters, then Return, `gap` ms apart from a start well after any earlier key.
void timed_typing(QWidget *target, const QString &chars, ulong gap, ulong start = 100000)
{
    ulong at = start;
    for (const QChar c : chars) {
        // Qt's digit keys are consecutive, so '4' becomes Key_0 + 4. Latin letters have the code
        // of their capital, hence toUpper(); the text sent along keeps the case as given.
        const int key = c.isDigit() ? Qt::Key_0 + c.digitValue() : c.toUpper().unicode();
        timed_key(target, key, QString(c), at);
        at += gap;
    }
    timed_key(target, Qt::Key_Return, u"\r"_s, at);
}

} // namespace

// A scanner typing into the paid field (where the focus rests after a sale) or any other field of
// the screen adds the product and leaves the field as it was; the same keys typed by hand stay in
// the field.
TEST_F(SaleKeysTest, AScanIntoAnyFieldGoesToTheCartAndTypingStaysInTheField)
{
    add_product({.name = u"Biscuits"_s, .barcode = u"4000000000013"_s, .price = 42});
    open_keyed();
    PaymentPanel *panel = window->payment_panel();
    // Known contents in each field, so that a stray digit or a cleared field shows up when the
    // value is compared after the scan.
    panel->paid_amount_input()->setText(u"50"_s);
    panel->comment_input()->setText(u"gift"_s);
    panel->overall_discount_input()->setValue(5);

    struct Field {
        const char *what;
        QWidget *widget;
        std::function<QString()> value;
    };
    const Field fields[] = {
        {"paid", panel->paid_amount_input(), [&] { return panel->paid_amount_input()->text(); }},
        {"search", window->top_bar()->search_input(),
         [&] { return window->top_bar()->search_input()->text(); }},
        {"comment", panel->comment_input(), [&] { return panel->comment_input()->text(); }},
        {"discount", panel->overall_discount_input(),
         [&] { return panel->overall_discount_input()->text(); }},
    };
    ulong start = 100000;
    double in_cart = 0;
    for (const Field &f : fields) {
        SCOPED_TRACE(f.what);
        f.widget->setFocus();
        const QString before = f.value();
        // Scans begin 10 seconds apart, at 110000, 120000 and so on, so none runs into the one
        // before. With 13 digits 5 ms apart, the first has its last digit at 110060 and Return at
        // 110065.
        timed_typing(f.widget, u"4000000000013"_s, 5, start += 10000);
        // The same product is scanned each time, so its single line counts up from 1 to 4 over the
        // four fields.
        EXPECT_EQ(quantities(), (std::vector<double>{++in_cart}));
        EXPECT_EQ(f.value(), before);
        EXPECT_TRUE(prompts.calls.empty()) << prompts.last().title.toStdString();
    }
    EXPECT_EQ(panel->paid_amount_input()->text(), u"50"_s);

    // Not scans: typed by hand (80 ms apart), too short, or without time stamps.
    struct Typing {
        const char *what;
        QString chars;
        ulong gap;
        ulong start;
    };
    const Typing typings[] = {
        {"by hand", u"4000000000013"_s, 80, start + 10000},
        {"three quick characters", u"400"_s, 5, start + 20000},
        {"no time stamps", u"4000000000013"_s, 0, 0},
    };
    for (const Typing &t : typings) {
        SCOPED_TRACE(t.what);
        QLineEdit *comment = panel->comment_input();
        comment->setFocus();
        comment->clear();
        // A start of 0 is a marker, not a time: it sends this case through QTest, whose key events
        // are not stamped here.
        if (t.start == 0) {
            QTest::keyClicks(comment, t.chars);
            QTest::keyClick(comment, Qt::Key_Return);
        } else {
            timed_typing(comment, t.chars, t.gap, t.start);
        }
        // The cart still holds the 4 from the scans above: neither the digits nor the Return that
        // follows them added anything.
        EXPECT_EQ(comment->text(), t.chars);
        EXPECT_EQ(quantities(), (std::vector<double>{in_cart}));
    }
}

// Where the focus lands: the paid field when the sale screen opens, the first amount of Split
// Payment.
TEST_F(SaleKeysTest, TheFocusStartsInThePaidFieldAndTheFirstSplitAmount)
{
    open_keyed();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), window->payment_panel()->paid_amount_input());

    key(Qt::Key_F3);
    type(u"1002"_s);
    key(Qt::Key_Return);
    // Stays null if F10 opens no dialog. The handler would then never run its own check, so the
    // last line of the test catches that.
    QWidget *focused = nullptr;
    // The dialog is shown and activated by hand, since its focus settles only then. It is left by
    // reject(), so no payment is confirmed.
    prompts.dialogs.push_back([&](QDialog &d) {
        d.show();
        d.activateWindow();
        QApplication::processEvents();
        focused = d.focusWidget();
        EXPECT_EQ(focused, dynamic_cast<SplitPaymentDialog &>(d).payment_rows().at(0).amount);
        d.reject();
    });
    key(Qt::Key_F10);
    EXPECT_NE(focused, nullptr);
}
