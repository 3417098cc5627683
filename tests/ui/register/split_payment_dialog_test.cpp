/*
 * Drives the split payment dialog through its own widgets and checks what it shows, what it
 * refuses and what it hands on. The table-driven test replays lists of steps on a fresh dialog,
 * then compares the status line, the warnings caught by the fixture's prompts object, the dialog
 * result and the tenders with their change. The last test goes further: it opens the dialog
 * through take_split_payment, passes the tenders to record_checkout and counts the rows left in
 * the database. The prompts object is shared by all dialogs of one test, so its recorded calls
 * pile up unless cleared.
 */
#include "ui/register/split_payment_dialog.h"

#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "core/formatting.h"
#include "services/register/checkout.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Compared with the end of the status label's style sheet, so the colour has to stay the last
// declaration there, down to the closing semicolon.
const QString RED = u"color: #b91c1c;"_s;
const QString GREEN = u"color: #15803d;"_s;

// One step done on the dialog's widgets, as the cashier would.
struct Step {
    // SetAmount reads row and amount, TypeAmount and SetMethod read row and text, and RemoveRow
    // reads row alone. AddRow and Confirm use none of the fields, which is why the rest have
    // defaults. In TypeAmount and SetMethod steps the 0 before the text just fills the amount's
    // place.
    enum Kind { SetAmount, TypeAmount, SetMethod, AddRow, RemoveRow, Confirm } kind;
    int row = 0;
    double amount = 0;
    QString text = {};
};

// Looks the row up anew for each step, because AddRow and RemoveRow change the list: an index
// means the position at that moment, not the row first created there.
void run_step(SplitPaymentDialog &d, const Step &step)
{
    switch (step.kind) {
    case Step::SetAmount:
        d.payment_rows().at(step.row).amount->setValue(step.amount);
        break;
    case Step::TypeAmount: {
        QDoubleSpinBox *box = d.payment_rows().at(step.row).amount;
        // The box already holds a number; selecting it lets the typed keys replace it instead of
        // being inserted into it.
        box->selectAll();
        QTest::keyClicks(box, step.text);
        break;
    }
    case Step::SetMethod:
        d.payment_rows().at(step.row).method->setCurrentText(step.text);
        break;
    case Step::AddRow:
        d.add_button()->click();
        break;
    case Step::RemoveRow:
        d.payment_rows().at(step.row).remove->click();
        break;
    case Step::Confirm:
        d.confirm_button()->click();
        break;
    }
}

// Flattens the tenders so that one comparison covers their count, order, methods and amounts. The
// amounts come out in short general form, so 925.30 reads "925.3" and 1000000 reads "1e+06"; no
// tenders give an empty string.
std::string tenders_text(const std::vector<Tender> &tenders)
{
    std::string out;
    for (const Tender &t : tenders)
        out += t.method.toStdString() + " " + fmt_general(t.amount).toStdString() + "; ";
    return out;
}

class SplitPaymentDialogTest : public UiTest {
};

} // namespace

TEST_F(SplitPaymentDialogTest, OpensWithOneRowOfTheWholeAmount)
{
    SplitPaymentDialog d(nullptr, 925.29);
    EXPECT_EQ(d.windowTitle(), u"Take Payment"_s);
    EXPECT_EQ(d.size(), QSize(480, 420));
    const auto *title = d.findChild<QLabel *>(u"pageTitle"_s);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), u"Total Due: Rs. 925.29"_s);
    EXPECT_EQ(title->styleSheet(), u"font-size: 22px;"_s);
    EXPECT_EQ(d.add_button()->text(), u"+ Add Payment Method"_s);
    EXPECT_EQ(d.confirm_button()->text(), u"Confirm Payment"_s);

    ASSERT_EQ(d.payment_rows().size(), 1u);
    const auto &row = d.payment_rows()[0];
    EXPECT_EQ(row.method->currentText(), u"cash"_s);
    QStringList methods;
    for (int i = 0; i < row.method->count(); ++i)
        methods << row.method->itemText(i);
    EXPECT_EQ(methods, (QStringList{u"cash"_s, u"card"_s, u"other"_s}));
    EXPECT_EQ(row.amount->value(), 925.29);
    EXPECT_EQ(row.amount->minimum(), 0);
    EXPECT_EQ(row.amount->maximum(), 1000000);
    EXPECT_EQ(row.amount->decimals(), 2);
    EXPECT_EQ(row.remove->text(), u"\u2715"_s);
    EXPECT_EQ(row.remove->width(), 36);
    EXPECT_EQ(row.remove->styleSheet(), u"background-color: #ef4444;"_s);

    EXPECT_EQ(d.status_label()->text(), u"Exact amount."_s);
    EXPECT_EQ(d.status_label()->styleSheet(),
              u"font-size: 13px; font-weight: 600; margin-top: 8px; color: #15803d;"_s);
}

// Sequences of edits through the widgets, then the status line, the confirmation and the
// payment handed to checkout.
TEST_F(SplitPaymentDialogTest, RowsStatusConfirmationAndPayments)
{
    // The status and colour are those after the last step, while warnings counts refusals over all
    // steps. For a case that is not accepted, tenders and change are never compared.
    struct Case {
        const char *what;
        double due;
        std::vector<Step> steps;
        QString status;
        QString colour;
        int warnings; // refused confirmations
        bool accepted;
        std::string tenders;
        double change;
    };
    // The boxes hold two decimals, which makes the edge cases. A due of 925.2945 is pre-filled as
    // 925.29, leaving 0.0045: over the 0.004 margin, so refused, though it displays as 0.00.
    // Raising the row to 925.30 gives a change of 0.0055, displayed as 0.01. A due of 1500000 is
    // cut to the box's maximum of 1000000, so the first confirmation is refused until a second row
    // brings 500000. In the last case 60 + 40 + 5 loses its middle row, and 65 leaves 35 due.
    const std::vector<Case> cases = {
        {"confirm at once", 925.29, {{Step::Confirm}}, u"Exact amount."_s, GREEN, 0, true,
         "cash 925.29; ", 0},
        {"cash 500 and card 425.29", 925.29,
         {{Step::SetAmount, 0, 500}, {Step::AddRow}, {Step::SetMethod, 1, 0, u"card"_s},
          {Step::TypeAmount, 1, 0, u"425.29"_s}, {Step::Confirm}},
         u"Exact amount."_s, GREEN, 0, true, "cash 500; card 425.29; ", 0},
        {"cash 1000 and card 0: change, the empty card row left out", 925.29,
         {{Step::TypeAmount, 0, 0, u"1000"_s}, {Step::AddRow}, {Step::SetMethod, 1, 0, u"card"_s},
          {Step::Confirm}},
         u"Change due: Rs. 74.71"_s, GREEN, 0, true, "cash 1000; ", 74.71},
        {"two cash rows of 50", 100,
         {{Step::SetAmount, 0, 50}, {Step::AddRow}, {Step::SetAmount, 1, 50}, {Step::Confirm}},
         u"Exact amount."_s, GREEN, 0, true, "cash 50; cash 50; ", 0},
        // A 3.33 item with 10 % tax: the row holds 3.66, 0.003 short, within the margin.
        {"pre-filled amount short by less than 0.004", 3.33 + 3.33 * 0.1, {{Step::Confirm}},
         u"Exact amount."_s, GREEN, 0, true, "cash 3.66; ", 0},
        {"a fraction of a cent over 0.004 is still due", 925.2945, {{Step::Confirm}},
         u"Remaining due: Rs. 0.00"_s, RED, 1, false, "", 0},
        {"then raised to 925.30", 925.2945,
         {{Step::Confirm}, {Step::SetAmount, 0, 925.30}, {Step::Confirm}},
         u"Change due: Rs. 0.01"_s, GREEN, 1, true, "cash 925.3; ", 0.0055},
        {"total of 0", 0, {{Step::Confirm}}, u"Exact amount."_s, GREEN, 0, true, "", 0},
        {"above the largest amount a row holds", 1500000,
         {{Step::Confirm}, {Step::AddRow}, {Step::SetAmount, 1, 500000}, {Step::Confirm}},
         u"Exact amount."_s, GREEN, 1, true, "cash 1e+06; cash 500000; ", 0},
        {"short, then a row removed", 100,
         {{Step::SetAmount, 0, 60}, {Step::AddRow}, {Step::SetAmount, 1, 40}, {Step::AddRow},
          {Step::SetAmount, 2, 5}, {Step::RemoveRow, 1}, {Step::Confirm}},
         u"Remaining due: Rs. 35.00"_s, RED, 1, false, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, warnings from earlier cases would be counted in this one.
        prompts.calls.clear();
        SplitPaymentDialog d(nullptr, c.due);
        for (const Step &step : c.steps)
            run_step(d, step);
        EXPECT_EQ(d.status_label()->text(), c.status);
        EXPECT_TRUE(d.status_label()->styleSheet().endsWith(c.colour))
            << d.status_label()->styleSheet().toStdString();
        const auto warnings = prompts.of_kind(u"warning"_s);
        ASSERT_EQ(warnings.size(), static_cast<size_t>(c.warnings));
        for (const PromptCall &w : warnings) {
            EXPECT_EQ(w.title, u"Insufficient Payment"_s);
            EXPECT_EQ(w.text, u"Total tendered is less than the amount due."_s);
        }
        // The dialog is never executed here; accepting it still sets the result, and a refused
        // confirmation leaves the initial value, which is not Accepted.
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            const SplitPayment pay = d.get_payments();
            EXPECT_EQ(tenders_text(pay.tenders), c.tenders);
            // Compares the unrounded change: 0.0055 has to arrive as such, not as the 0.01 on the
            // status line. The tolerance absorbs floating-point noise in differences such as 1000
            // - 925.29.
            EXPECT_NEAR(pay.change, c.change, 1e-9);
        }
    }
}

TEST_F(SplitPaymentDialogTest, TheLastRowCannotBeRemoved)
{
    SplitPaymentDialog d(nullptr, 50);
    d.add_button()->click();
    ASSERT_EQ(d.payment_rows().size(), 2u);
    // Removes the pre-filled row, not the added one, so the remaining amount tells which row was
    // kept and the full 50 becomes due again.
    d.payment_rows()[0].remove->click();
    ASSERT_EQ(d.payment_rows().size(), 1u);
    EXPECT_EQ(d.payment_rows()[0].amount->value(), 0); // the added row stayed
    EXPECT_EQ(d.status_label()->text(), u"Remaining due: Rs. 50.00"_s);
    EXPECT_TRUE(prompts.calls.empty());

    d.payment_rows()[0].remove->click();
    ASSERT_EQ(d.payment_rows().size(), 1u);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, u"information"_s);
    EXPECT_EQ(prompts.calls[0].title, u"At Least One Row"_s);
    EXPECT_EQ(prompts.calls[0].text, u"Keep at least one payment method."_s);
}

// The whole split checkout: the dialog run through the prompter, then the sale recorded with
// its tenders; a cancelled dialog records nothing.
TEST_F(SplitPaymentDialogTest, SplitCheckoutRecordsOnePaymentPerTender)
{
    int64_t product_id = 0;
    CheckoutInput in;
    {
        // The block ends this session before the checkout starts; the commit makes the product
        // visible to the sessions opened later.
        auto s = get_session();
        Product p;
        p.sku = u"T1"_s;
        p.name = u"Tea"_s;
        p.sale_price = 925.29;
        p.stock_qty = 4;
        dbmap::insert(s, p);
        s.commit();
        // Read after the insert, which fills in the id; the stock query below depends on it.
        product_id = p.id;
        in.lines.emplace_back(make_snapshot(p, {}), 1);
    }
    in.totals = compute_totals(in.lines, 0);
    in.cashier_id = make_user(u"Amina"_s, u"cashier"_s, {u"sales.create"_s}).id;
    in.cashier_name = u"Amina"_s;

    struct Case {
        const char *what;
        std::function<void(QDialog &)> cashier;
        // Totals in the tables after the case, not what the case added. The cancelled cases
        // therefore have to come before the one that sells, or their zeros and the stock of 4
        // would no longer hold.
        int64_t sales, payments;
        double stock;
    };
    const Case cases[] = {
        {"cancelled",
         [](QDialog &dlg) { static_cast<SplitPaymentDialog &>(dlg).cancel_button()->click(); }, 0,
         0, 4},
        {"escape", [](QDialog &dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }, 0, 0, 4},
        {"cash and card",
         [](QDialog &dlg) {
             auto &d = static_cast<SplitPaymentDialog &>(dlg);
             d.payment_rows()[0].amount->setValue(500);
             d.add_button()->click();
             d.payment_rows()[1].method->setCurrentText(u"card"_s);
             d.payment_rows()[1].amount->setValue(425.29);
             d.confirm_button()->click();
         },
         1, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Queued before the call, because the dialog is run inside take_split_payment and the
        // callback has to be waiting to act on it.
        prompts.dialogs.push_back(c.cashier);
        // A cancelled dialog yields no value, so the checkout is skipped. If the selling case
        // wrongly came back empty, the counts below would catch it.
        if (const auto pay = take_split_payment(nullptr, in.totals.total_payable)) {
            CheckoutInput split = in;
            split.tenders = pay->tenders;
            const CheckoutOutcome out = record_checkout(split, pay->change);
            ASSERT_TRUE(out.recorded());
            EXPECT_TRUE(out.receipt_text.contains(u"\nCash      Rs. 500.00\nCard      Rs. 425.29\n"
                                                  u"Change:   Rs. 0.00\n"_s));
        }
        // The dialog run being the last prompt also shows that no message box followed it, neither
        // on cancelling nor on recording the sale.
        EXPECT_EQ(prompts.last().kind, u"exec"_s);
        EXPECT_EQ(prompts.last().title, u"Take Payment"_s);
        auto s = get_session();
        EXPECT_EQ(*dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales"), c.sales);
        EXPECT_EQ(*dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM payments"), c.payments);
        EXPECT_EQ(
            *dbmap::scalar<double>(s, "SELECT stock_qty FROM products WHERE id = ?", product_id),
            c.stock);
    }
    auto s = get_session();
    // Ordering by id gives the order of insertion, which has to match the order of the dialog's
    // rows: cash first, then card.
    const auto payments = dbmap::select<Payment>(s, "ORDER BY id");
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].method, u"cash"_s);
    EXPECT_EQ(payments[0].amount, 500);
    EXPECT_EQ(payments[1].method, u"card"_s);
    EXPECT_EQ(payments[1].amount, 425.29);
}
