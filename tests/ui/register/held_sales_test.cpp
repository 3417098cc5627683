/*
 * Parks carts in the database and brings them back, checking the screen, the stored rows and the
 * dialog text at each stage. Answers to message boxes and dialogs are queued in `prompts` before
 * the click that needs them, because one click runs its whole flow before returning. The
 * round-trip tests scan, hold and resume through the window, and in between they change products
 * or reopen with fewer permissions. The last two tests insert held sales directly, because they
 * need known creation times, and then read the dialog's table.
 */
#include "support/sale_screen_fixture.h"

#include "core/database/mapper.h"
#include "services/register/held_sales.h"
#include "ui/register/hold_sale_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include <ctime>

using namespace Qt::StringLiterals;

namespace
{

// Each test starts with two priced products but no window: a test calls open() itself, after any
// extra products it needs and with the permissions it wants to try.
class HeldSalesTest : public SaleScreenTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that the two products are added on top of the state it
        // prepares.
        SaleScreenTest::SetUp();
        tea = add_product({.name = u"Tea"_s, .barcode = u"T"_s, .price = 10});
        soap = add_product({.name = u"Soap"_s, .barcode = u"S"_s, .price = 4});
    }

    // Answers the hold prompt with a label and presses "Save".
    void hold(const std::optional<QString> &label)
    {
        // The label is queued before the click because the prompt appears while the click is being
        // handled. An empty optional stands for a cancelled prompt, which is not the same as
        // confirming an empty label.
        prompts.texts.push_back(label);
        QTest::mouseClick(window->payment_panel()->save_button(), Qt::LeftButton);
    }

    // Scripts the held-sales dialog: choose a row (or none) and press "Resume Selected".
    void choose_in_dialog(int row)
    {
        // This only queues the handler, which runs later when the dialog opens. By then this
        // method has returned, so `row` is captured by value.
        prompts.dialogs.push_back([row](QDialog &d) {
            // A cast to a reference throws std::bad_cast if some other dialog opened, so the
            // script cannot act on the wrong one.
            auto &dialog = dynamic_cast<ResumeSaleDialog &>(d);
            dialog.table()->setCurrentCell(row, 0);
            dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
            // With no row chosen the button does not accept the dialog, so it is rejected here to
            // leave it finished either way.
            if (dialog.result() != QDialog::Accepted)
                dialog.reject();
        });
    }

    void press_held_sales()
    {
        QTest::mouseClick(window->top_bar()->held_sales_button(), Qt::LeftButton);
    }

    // The table name is joined into the SQL as it stands, so pass fixed names only. COUNT(*)
    // yields one row even for an empty table, which is why the result can be dereferenced without
    // a check.
    int64_t count(const char *table)
    {
        auto s = get_session();
        return *dbmap::scalar<int64_t>(s, std::string("SELECT COUNT(*) FROM ") + table);
    }

    // Ids of the stored products, used to compare held lines and to change a product between
    // holding and resuming.
    int64_t tea = 0;
    int64_t soap = 0;
};

} // namespace

// Three scans make two lines, because the second scan of Tea raises the quantity of the first line
// to 2.
TEST_F(HeldSalesTest, HoldingStoresTheCartAndEmptiesIt)
{
    open();
    PaymentPanel *p = window->payment_panel();
    scan(u"T"_s);
    scan(u"T"_s);
    scan(u"S"_s);
    p->overall_discount_input()->setValue(12.5);
    p->comment_input()->setText(u"keep"_s);
    type_paid(u"30"_s);

    hold(u"  Mrs Khan  "_s);
    // The label prompt is looked up by kind because it is no longer the last one: the "Sale Held"
    // message follows it.
    const auto text_prompt = prompts.of_kind(u"get_text"_s).back();
    EXPECT_EQ(text_prompt.title, u"Hold Sale (Only Save)"_s);
    EXPECT_EQ(text_prompt.text, u"Label this held sale (e.g. customer name) \u2014 optional:"_s);
    EXPECT_EQ(prompts.last().kind, u"information"_s);
    EXPECT_EQ(prompts.last().title, u"Sale Held"_s);
    EXPECT_EQ(prompts.last().text, u"Saved. Use 'Held Sales' to bring it back."_s);

    EXPECT_TRUE(window->cart().empty());
    EXPECT_EQ(p->overall_discount_input()->value(), 0.0);
    EXPECT_EQ(window->overall_discount_pct(), 0.0);
    // Holding clears the cart and its discount only; the paid text and the comment stay for the
    // cashier.
    EXPECT_EQ(window->paid_text(), u"30"_s);
    EXPECT_EQ(window->comment(), u"keep"_s);

    auto s = get_session();
    const auto held = dbmap::select<HeldSale>(s);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].label, u"Mrs Khan"_s);
    // The column holds the percentage, not an amount of money: on this cart of 2 * 10 + 4 = 24 the
    // discount would be 3.00, yet 12.5 is stored.
    EXPECT_EQ(held[0].discount_total, 12.5);
    EXPECT_EQ(held[0].cashier_id, user.id);
    // Ordering by id gives the order of insertion, which is the order of the cart lines.
    const auto items = dbmap::select<HeldSaleItem>(s, "ORDER BY id");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].product_id, tea);
    EXPECT_EQ(items[0].qty, 2.0);
    EXPECT_EQ(items[1].product_id, soap);
    EXPECT_EQ(items[1].qty, 1.0);
}

TEST_F(HeldSalesTest, NothingIsHeldFromAnEmptyCartOrACancelledPrompt)
{
    open();
    QTest::mouseClick(window->payment_panel()->save_button(), Qt::LeftButton);
    EXPECT_EQ(prompts.last().title, u"Empty Cart"_s);
    EXPECT_EQ(prompts.last().text, u"Nothing to hold."_s);

    scan(u"T"_s);
    // Cancelling the label prompt cancels the hold: the cart keeps its line and neither table
    // gains a row.
    hold(std::nullopt);
    EXPECT_EQ(window->cart().size(), 1u);
    EXPECT_EQ(count("held_sales"), 0);
    EXPECT_EQ(count("held_sale_items"), 0);
}

TEST_F(HeldSalesTest, ResumingRepricesDropsInactiveAndRestoresThePercentage)
{
    const int64_t gum = add_product({.name = u"Gum"_s, .barcode = u"G"_s, .price = 1});
    open(ALL_SALE_CODES);
    scan(u"T"_s);
    scan(u"G"_s);
    scan(u"S"_s);
    // Row 2 is Soap, the third product scanned. Its quantity becomes 2.5, to show that a fraction
    // survives the round trip.
    window->cart_panel()->table()->setCurrentCell(2, 0);
    prompts.doubles.push_back(2.5);
    window->edit_selected_qty();
    window->payment_panel()->overall_discount_input()->setValue(10);
    hold(u""_s);
    ASSERT_EQ(list_held_sales().size(), 1u);
    EXPECT_FALSE(list_held_sales()[0].label); // an empty label is stored as null
    // The first window is destroyed, so what comes back can only have been read from the database.
    window.reset();

    update_product(tea, 12, true); // new price
    update_product(gum, 1, false); // switched off

    // A user who may not change the discount still gets the held percentage back.
    open({u"sales.create"_s});
    // If the field were enabled for this user, the checks on the restored percentage below would
    // prove nothing about the restriction.
    ASSERT_FALSE(window->payment_panel()->overall_discount_input()->isEnabled());
    choose_in_dialog(0);
    press_held_sales();
    // Gum is dropped because it was switched off, so Soap moves up from index 2 to index 1.
    ASSERT_EQ(window->cart().size(), 2u);
    EXPECT_EQ(window->cart()[0].product.name, u"Tea"_s);
    EXPECT_EQ(window->cart()[0].product.sale_price, 12.0);
    EXPECT_EQ(window->cart()[0].qty, 1.0);
    EXPECT_EQ(window->cart()[1].product.name, u"Soap"_s);
    EXPECT_EQ(window->cart()[1].qty, 2.5);
    EXPECT_EQ(window->overall_discount_pct(), 10.0);
    EXPECT_EQ(window->payment_panel()->overall_discount_input()->value(), 10.0);
    // (12 + 4 * 2.5) less 10 %
    EXPECT_EQ(window->cart_panel()->total_payable_value()->text(), u"Rs. 19.80"_s);
    // Resuming uses the held sale up: its header and all its lines are deleted, including the line
    // of the dropped product.
    EXPECT_EQ(count("held_sales"), 0);
    EXPECT_EQ(count("held_sale_items"), 0);
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(HeldSalesTest, AHeldSaleOfInactiveProductsResumesEmptyWithItsPercentage)
{
    open();
    scan(u"S"_s);
    window->payment_panel()->overall_discount_input()->setValue(7.5);
    hold(u"x"_s);
    update_product(soap, 4, false);
    choose_in_dialog(0);
    press_held_sales();
    // A resume that yields no lines still counts as one, so the percentage is set and the held
    // sale is removed.
    EXPECT_TRUE(window->cart().empty());
    EXPECT_EQ(window->overall_discount_pct(), 7.5);
    EXPECT_EQ(count("held_sales"), 0);
}

TEST_F(HeldSalesTest, ResumingIntoAFullCartAsksFirst)
{
    open();
    scan(u"T"_s);
    hold(u"first"_s);
    scan(u"S"_s);

    // Only the question is answered here and no dialog is scripted, since a refusal must end the
    // flow before the dialog opens.
    prompts.questions.push_back(false);
    press_held_sales();
    EXPECT_EQ(prompts.last().kind, u"question"_s);
    EXPECT_EQ(prompts.last().title, u"Cart Not Empty"_s);
    EXPECT_EQ(prompts.last().text,
              u"Resuming a held sale will replace your current cart. Continue?"_s);
    EXPECT_EQ(window->cart()[0].product.name, u"Soap"_s);
    EXPECT_EQ(count("held_sales"), 1);

    // Cancelling the dialog changes nothing either.
    prompts.questions.push_back(true);
    prompts.dialogs.push_back([](QDialog &d) { d.reject(); });
    press_held_sales();
    EXPECT_EQ(window->cart()[0].product.name, u"Soap"_s);
    EXPECT_EQ(count("held_sales"), 1);

    // With both steps confirmed the held cart replaces the current one instead of being added to
    // it: one line, Tea, and no Soap.
    prompts.questions.push_back(true);
    choose_in_dialog(0);
    press_held_sales();
    ASSERT_EQ(window->cart().size(), 1u);
    EXPECT_EQ(window->cart()[0].product.name, u"Tea"_s);
    EXPECT_EQ(count("held_sales"), 0);
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(HeldSalesTest, DialogListsNewestFirstAndDeletesAfterAsking)
{
    const User bob = make_user(u"Bob"_s, u"cashier"_s, {u"sales.create"_s});
    {
        // Two held sales with known times, one of another cashier.
        auto s = get_session();
        // The older sale is inserted first, so the expected order cannot come from insertion. The
        // second sale names a cashier this test does not create, for which the cashier cell is
        // expected to be blank.
        const struct {
            OptInt cashier;
            OptText label;
            QString at;
            int lines;
        } rows[] = {{bob.id, u"older"_s, u"2025-03-14 09:30:05.123456"_s, 1},
                    {int64_t(999), std::nullopt, u"2025-03-15 18:02:59.000001"_s, 2}};
        for (const auto &r : rows) {
            HeldSale h;
            h.cashier_id = r.cashier;
            h.label = r.label;
            h.created_at = r.at;
            // The header goes in before its lines because they need the id that the insert fills
            // in.
            dbmap::insert(s, h);
            for (int i = 0; i < r.lines; ++i) {
                HeldSaleItem item;
                item.held_sale_id = h.id;
                item.product_id = i ? soap : tea;
                item.qty = 3;
                dbmap::insert(s, item);
            }
        }
        // Committed before the dialog is built, which reads the sales on its own.
        s.commit();
    }
    ResumeSaleDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Held Sales"_s);
    QTableWidget *t = dialog.table();
    ASSERT_EQ(t->rowCount(), 2);
    // The last column counts lines, not pieces: the newer sale has two lines of 3 each and shows
    // "2". Times are cut to the minute.
    const QStringList expected[] = {{u"(no label)"_s, u""_s, u"2025-03-15 18:02"_s, u"2"_s},
                                    {u"older"_s, u"Bob"_s, u"2025-03-14 09:30"_s, u"1"_s}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t->item(r, c)->text(), expected[r][c]) << r << "," << c;

    auto *resume = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
    EXPECT_EQ(resume->text(), u"Resume Selected"_s);
    // Cell (-1, -1) leaves the table without a current row, the state in which both buttons must
    // do nothing to the sales.
    t->setCurrentCell(-1, -1);
    resume->click();
    EXPECT_EQ(prompts.last().title, u"Select a Sale"_s);
    EXPECT_EQ(prompts.last().text, u"Select a held sale first."_s);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(dialog.selected_held_sale_id);

    QPushButton *remove = nullptr;
    for (auto *b : dialog.findChildren<QPushButton *>())
        if (b->text() == u"Delete Selected"_s)
            remove = b;
    ASSERT_TRUE(remove);
    const std::size_t before = prompts.calls.size();
    remove->click(); // no current row: nothing at all
    EXPECT_EQ(prompts.calls.size(), before);

    t->setCurrentCell(0, 0);
    prompts.questions.push_back(false);
    remove->click();
    EXPECT_EQ(prompts.last().title, u"Delete Held Sale"_s);
    EXPECT_EQ(prompts.last().text, u"Discard this held sale permanently?"_s);
    EXPECT_EQ(t->rowCount(), 2);

    prompts.questions.push_back(true);
    remove->click();
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 0)->text(), u"older"_s);
    // The deleted sale had two of the three stored lines, so the single line of "older" remains.
    EXPECT_EQ(count("held_sale_items"), 1);

    t->setCurrentCell(0, 1); // as the double-click's first press does
    // Emitting the signal does not move the current cell, so the line above has to select it
    // first.
    Q_EMIT t->cellDoubleClicked(0, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.selected_held_sale_id);
    EXPECT_EQ(list_held_sales().at(0).id, *dialog.selected_held_sale_id);
}

// "Held At" shows the stored UTC time as it stands, also for a time in the hour that the local
// clock skips in spring (02:00 to 03:00 on 30 March 2025 in Berlin), which does not exist as a
// local time.
TEST_F(HeldSalesTest, HeldAtIsTheStoredUtcTimeUnderDaylightSaving)
{
    const QByteArray old_tz = qgetenv("TZ");
    // Kept apart from the value because qgetenv() returns an empty array both for an unset
    // variable and for an empty one.
    const bool had_tz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ; it is called again after the old value is back.
    tzset();
    // The three times lie in the skipped hour, in the hour repeated in autumn, and just before the
    // spring change at 01:00 UTC. Converted to Berlin time the first would read 04:30 instead of
    // 02:30.
    const QString stored[] = {u"2025-03-30 02:30:15.123456"_s, u"2025-10-26 02:30:00.000001"_s,
                              u"2025-03-30 00:59:59.999999"_s};
    const QString shown[] = {u"2025-03-30 02:30"_s, u"2025-10-26 02:30"_s,
                             u"2025-03-30 00:59"_s};
    {
        auto s = get_session();
        for (const QString &at : stored) {
            HeldSale h;
            h.created_at = at;
            dbmap::insert(s, h);
        }
        s.commit();
    }
    QStringList cells;
    {
        ResumeSaleDialog dialog;
        for (int r = 0; r < dialog.table()->rowCount(); ++r)
            cells << dialog.table()->item(r, 2)->text();
    }
    if (had_tz)
        qputenv("TZ", old_tz);
    else
        qunsetenv("TZ");
    tzset();
    // Newest first.
    EXPECT_EQ(cells, (QStringList{shown[1], shown[0], shown[2]}));
    // The formatter is also checked directly, now under the restored time zone. 00:59:59.999999
    // shows as 00:59, so seconds are cut off and not rounded.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(held_at_text(stored[i]), shown[i]);
}
