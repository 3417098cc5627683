// Checkout on the real sale screen and database: Complete (F9), Print (Ctrl+Return) and Split
// Payment, their refusals and failures, the receipt file and the preview.

#include "support/pdf_tools.h"
#include "support/sale_screen_fixture.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "core/database/shared_changes.h"
#include "core/formatting.h"
#include "services/files/print_service.h"
#include "services/register/checkout.h"
#include "ui/register/split_payment_dialog.h"
#include "ui/widgets/receipt_preview_dialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

#include <map>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// Drives the sale screen through its keys and buttons, then compares what the screen shows with
// what the database, the receipt folder and the PDF printer hold. A typical test queues handlers
// for the dialogs it expects, fills the cart and payment fields, presses a trigger and reads back
// the newest sale with its lines, payments and stock moves. The dialogs run inside the press, so
// their handlers must be queued before it, in the order the dialogs open. Invoice numbers come
// from the second of the sale, so tests recording several sales wait for a new second or move the
// screen's clock.
enum class Trigger { F9, CompleteButton, CtrlReturn, PrintButton, SplitButton };

// The parts of a sale line that the tests compare. Equality is member by member, so the doubles
// must match exactly. unit_price is the list price even where a tier applies: 12 Flour are stored
// with unit 100 and total 1080, the total coming from the tier price of 90.
struct ItemRow {
    int64_t product_id;
    double qty, unit_price, tax_amount, line_total;
    bool operator==(const ItemRow &) const = default;
};

// Serves both as a payment read back from the database and as a row to enter in the split dialog.
// The method is in lower case in both roles, whereas the Pay By box shows it capitalised: "Cash"
// there is stored as "cash".
struct PaymentRow {
    QString method;
    double amount;
    bool operator==(const PaymentRow &) const = default;
};

// GoogleTest prints a failed comparison through this operator. It finds it by argument-dependent
// lookup, so the operator has to stay in the same namespace as the type.
std::ostream &operator<<(std::ostream &os, const ItemRow &r)
{
    return os << "{product " << r.product_id << ", qty " << r.qty << ", unit " << r.unit_price
              << ", tax " << r.tax_amount << ", total " << r.line_total << "}";
}

std::ostream &operator<<(std::ostream &os, const PaymentRow &r)
{
    return os << "{" << r.method.toStdString() << " " << r.amount << "}";
}




// Adds a small stocked catalogue and one named customer to the sale screen fixture, together with
// helpers that fill the screen, script its dialogs and take snapshots. The snapshots are plain
// strings, so a test proves that nothing changed by comparing the one from before the press with
// the one from after it.
class SaleCheckout : public SaleScreenTest
{
protected:
    // Runs before the test body, which is why the case tables in the tests can use the ids
    // directly. The prices are picked so that tax, item discount, tier price and low stock each
    // show up in a different product.
    void SetUp() override
    {
        SaleScreenTest::SetUp();
        // With 8 % tax one tea costs 12.50 + 1.00 = 13.50, the total that many of the cases below
        // are built on.
        tea = add_stocked({.name = u"Green Tea"_s, .barcode = u"1001"_s, .price = 12.5, .tax = 8});
        rice = add_stocked({.name = u"Rice 5kg"_s, .barcode = u"1002"_s, .price = 925.29});
        // The tier sets in at 12 pieces: twelve cost 12 x 90 = 1080, while two still cost 2 x 100
        // = 200.
        flour = add_stocked({.name = u"Flour"_s,
                             .barcode = u"1003"_s,
                             .price = 100,
                             .stock = 50,
                             .tiers = {{12, 90}}});
        // A stock of 1 lets a sale of two or three pieces take it below zero.
        soap = add_stocked({.name = u"Soap"_s, .barcode = u"1004"_s, .price = 20, .stock = 1});
        // The item's own 10 % discount brings the line to 36, while its unit price stays 40.
        biscuits =
            add_stocked({.name = u"Biscuits"_s, .barcode = u"1005"_s, .price = 40, .discount = 10});
        auto s = get_session();
        Customer c;
        c.name = u"Bob"_s;
        dbmap::insert(s, c);
        s.commit();
        // The insert has filled in the id, which the tests later pass to the customer picker and
        // expect in the sale.
        bob = c.id;
    }

    // A product whose opening stock came in through the ledger, so that stock and ledger agree.
    static int64_t add_stocked(const ProductData &product)
    {
        const int64_t id = add_product(product);
        auto s = get_session();
        InventoryLedger opening;
        opening.product_id = id;
        opening.change_qty = product.stock;
        // A reason other than "sale" keeps this opening row out of what sale_moves_of() returns.
        opening.reason = u"adjustment"_s;
        dbmap::insert(s, opening);
        s.commit();
        return id;
    }

    // Keys go to the widget that has the focus, as they would for a cashier, so a test must leave
    // the focus somewhere in the window; fill() leaves it in the paid field. A failed assertion
    // here ends only this function, not the test that called it, so callers check the outcome
    // themselves.
    void press(Trigger trigger)
    {
        PaymentPanel *p = window->payment_panel();
        QWidget *focus = QApplication::focusWidget();
        switch (trigger) {
        case Trigger::F9:
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_F9);
            break;
        case Trigger::CtrlReturn:
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_Return, Qt::ControlModifier);
            break;
        case Trigger::CompleteButton:
            QTest::mouseClick(p->complete_button(), Qt::LeftButton);
            break;
        case Trigger::PrintButton:
            QTest::mouseClick(p->print_button(), Qt::LeftButton);
            break;
        case Trigger::SplitButton:
            QTest::mouseClick(p->split_button(), Qt::LeftButton);
            break;
        }
    }

    // Fills the screen for a sale, ending with the paid amount typed into its field, which keeps
    // the focus.
    void fill(const QStringList &codes, double discount_pct, const QString &pay_by,
              std::optional<int64_t> customer, const QString &comment, const QString &paid)
    {
        // Scans add to whatever the cart already holds; a test that needs an empty cart has to
        // reset the screen first. Repeating a code raises the quantity of one line instead of
        // adding another.
        for (const QString &code : codes)
            scan(code);
        PaymentPanel *p = window->payment_panel();
        p->overall_discount_input()->setValue(discount_pct);
        p->pay_by_combo()->setCurrentText(pay_by);
        // Entry 0 is the walk-in customer. The other entries carry the customer's id as their
        // data, and it is looked up as a qlonglong, Qt's 64-bit integer type.
        p->customer_combo()->setCurrentIndex(
            customer ? p->customer_combo()->findData(qlonglong(*customer)) : 0);
        // The box is cleared first because typing would otherwise add to a comment kept from a
        // refused checkout.
        p->comment_input()->clear();
        QTest::keyClicks(p->comment_input(), comment);
        // The paid amount comes last so that F9 and Ctrl+Return are sent from this field.
        p->paid_amount_input()->setFocus();
        type_paid(paid);
    }

    // The receipt preview, run through the prompter: keeps its text and closes it with OK.
    void expect_preview(QString &shown)
    {
        // The handler keeps a reference to the caller's string, which must therefore live until
        // the press that opens the preview has returned.
        prompts.dialogs.push_back([&shown](QDialog &d) {
            auto *preview = qobject_cast<ReceiptPreviewDialog *>(&d);
            ASSERT_NE(preview, nullptr) << d.windowTitle().toStdString();
            // The text is copied before OK is clicked, while the dialog is still open.
            shown = preview->text_view()->toPlainText();
            preview->button_box()->button(QDialogButtonBox::Ok)->click();
        });
    }

    // The split payment dialog: fills one row per tender, then confirms or cancels.
    void script_split(const std::vector<PaymentRow> &rows, bool confirm,
                      double *amount_due = nullptr)
    {
        // The rows are copied into the handler because callers pass a temporary list that is gone
        // by the time the dialog opens. amount_due is kept as a pointer, so its target must
        // outlive the press.
        prompts.dialogs.push_back([rows, confirm, amount_due](QDialog &d) {
            auto *split = qobject_cast<SplitPaymentDialog *>(&d);
            ASSERT_NE(split, nullptr) << d.windowTitle().toStdString();
            // Read before any row is filled in, so this is the amount the dialog opened with.
            if (amount_due)
                *amount_due = split->grand_total();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                // The dialog starts with one row, so the add button is clicked only from the
                // second tender on.
                if (i > 0)
                    split->add_button()->click();
                // The rows are fetched again on each round, after a possible click on the add
                // button, so that the new row is among them.
                const auto &row = split->payment_rows().at(i);
                row.method->setCurrentText(rows[i].method);
                row.amount->setValue(rows[i].amount);
            }
            (confirm ? split->confirm_button() : split->cancel_button())->click();
        });
    }

    // Leaves exactly one settings row. The old one is deleted first, so a test can call this
    // repeatedly to change printers while the screen is open.
    void configure_printer(const QString &name)
    {
        auto s = get_session();
        s.exec("DELETE FROM store_settings");
        StoreSettings row;
        row.id = 1;
        row.receipt_printer_name = name;
        dbmap::insert(s, row);
        s.commit();
    }

    // Invoice numbers have a resolution of one second: the next sale waits for a new one.
    static void wait_for_new_invoice_no()
    {
        // The session is confined to the inner block, so it is closed before the wait begins
        // instead of staying open through it.
        std::optional<QString> last;
        {
            auto s = get_session();
            // The numbers are "INV-" followed by a date and time of fixed width, so the greatest
            // text is also the latest time.
            last = dbmap::scalar<QString>(s, "SELECT MAX(invoice_no) FROM sales");
        }
        QElapsedTimer clock;
        clock.start();
        // Waits until the number for the present moment sorts after the last one used, which
        // normally takes a second at most. The five-second limit keeps a number dated in the
        // future from hanging the test; with no earlier number the loop ends at once.
        while (last && make_invoice_no() <= *last && clock.elapsed() < 5000)
            QThread::msleep(20);
    }

    // Newest means the highest id, not the latest invoice number, so sales with made-up numbers or
    // dates do not disturb it. With no sales at all it returns nothing, which the failure test
    // relies on.
    static std::optional<Sale> newest_sale()
    {
        auto s = get_session();
        const auto rows = dbmap::select<Sale>(s, "ORDER BY id DESC LIMIT 1");
        return rows.empty() ? std::nullopt : std::optional<Sale>(rows.front());
    }

    // Returns the lines in the order they were written. A missing product id is read as 0 and
    // missing tax as -1, values that no expected row contains, so a NULL in the database fails the
    // comparison.
    static std::vector<ItemRow> items_of(int64_t sale_id)
    {
        auto s = get_session();
        std::vector<ItemRow> out;
        for (const SaleItem &i :
             dbmap::select<SaleItem>(s, "WHERE sale_id = ? ORDER BY id", sale_id))
            out.push_back({i.product_id.value_or(0), i.qty, i.unit_price, i.tax_amount.value_or(-1),
                           i.line_total});
        return out;
    }

    // Ordering by id gives the payments in the order they were written, so split tenders are
    // compared in the order they were entered.
    static std::vector<PaymentRow> payments_of(int64_t sale_id)
    {
        auto s = get_session();
        std::vector<PaymentRow> out;
        for (const Payment &p : dbmap::select<Payment>(s, "WHERE sale_id = ? ORDER BY id", sale_id))
            out.push_back({p.method, p.amount});
        return out;
    }

    // The filter on the reason matters as much as the one on the reference: other kinds of ledger
    // rows, such as the opening stock, do not belong to a sale.
    static std::vector<InventoryLedger> sale_moves_of(int64_t sale_id)
    {
        auto s = get_session();
        return dbmap::select<InventoryLedger>(
            s, "WHERE reason = 'sale' AND reference_id = ? ORDER BY id", sale_id);
    }

    // The product must exist, since the result of the lookup is used unchecked. A stock of NULL
    // reads as -999, which no test expects.
    static double stock_of(int64_t product_id)
    {
        auto s = get_session();
        return dbmap::find<Product>(s, product_id)->stock_qty.value_or(-999);
    }

    // A file that cannot be opened reads as "(missing)", so comparing it with a preview fails
    // visibly, even when the preview was never shown and its text is empty.
    static QString receipt_file(const QString &invoice_no)
    {
        QFile f(app_path(QStringList{u"receipts"_s, invoice_no + u".txt"_s}));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"(missing)"_s;
    }

    // Everything a checkout may write: row counts, every product's stock and the receipt files.
    static std::string database_state()
    {
        auto s = get_session();
        std::ostringstream out;
        for (const char *table : {"sales", "sale_items", "payments", "inventory_ledger"})
            out << table << " "
                << *dbmap::scalar<int64_t>(s, std::string("SELECT COUNT(*) FROM ") + table) << "; ";
        // The stock is included because a checkout that undid its rows but not its stock change
        // would leave the row counts unchanged.
        for (const Product &p : dbmap::select<Product>(s, "ORDER BY id"))
            out << p.name.toStdString() << " " << p.stock_qty.value_or(-999) << "; ";
        // File names are enough here: a refused checkout must not add a receipt, and its content
        // would be of no interest.
        out << "receipts: "
            << QDir(app_path(u"receipts"_s)).entryList(QDir::Files).join(u',').toStdString();
        return out.str();
    }

    // What the screen holds for the next checkout.
    std::string screen_state() const
    {
        // Cart lines come first, so a screen with an empty cart gives a text that starts with
        // "paid"; expect_reset() compares with exactly that form.
        std::ostringstream out;
        for (const CartLine &l : window->cart())
            out << l.product.name.toStdString() << " x" << l.qty << "; ";
        const CustomerChoice c = window->_current_customer();
        out << "paid '" << window->paid_text().toStdString() << "'; discount "
            << window->overall_discount_pct() << "; customer "
            << (c.id ? std::to_string(*c.id) : std::string("none")) << " " << c.name.toStdString()
            << "; pay by " << window->pay_by_method().toStdString() << "; comment '"
            << window->comment().toStdString() << "'";
        return out.str();
    }

    // The screen as a recorded sale leaves it: ready for the next customer, Pay By kept.
    void expect_reset(const QString &pay_by)
    {
        // Pay By is the one field that keeps its value, so the caller passes in the method it had
        // chosen.
        EXPECT_EQ(screen_state(), "paid '0'; discount 0; customer none Walk-in Customer; pay by " +
                                      pay_by.toStdString() + "; comment ''");
        // The discount box is checked as well as the window's own figure, so that the visible
        // field cannot lag behind it.
        EXPECT_EQ(window->payment_panel()->overall_discount_input()->value(), 0.0);
        EXPECT_EQ(window->cart_panel()->table()->rowCount(), 0);
        // The focus is back in the paid field, ready for the next sale. The window is asked for
        // its own focus widget, which it knows even while it is not the active window.
        EXPECT_EQ(window->focusWidget(), window->payment_panel()->paid_amount_input());
        // The label must agree with a fresh count from the database: after the third recorded sale
        // it shows 4.
        auto s = get_session();
        EXPECT_EQ(window->cart_panel()->next_invoice_label()->text(),
                  u"Next Invoice #: %1"_s.arg(
                      *dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales") + 1));
    }

    // The stock shown on the product's tile, or "(no tile)".
    QString tile_stock(int64_t product_id) const
    {
        // Searches only the tiles the grid reports as visible, so a product that is filtered out
        // gives "(no tile)".
        for (const ProductTile *tile : window->product_grid()->visible_tiles())
            if (tile->product_id() == product_id)
                return tile->stock_label()->text();
        return u"(no tile)"_s;
    }

    // Ids of the rows added by SetUp(); they are 0 until it has run.
    int64_t tea = 0, rice = 0, flour = 0, soap = 0, biscuits = 0, bob = 0;
};

} // namespace

// Scan into the barcode field with Enter, type the paid amount, F9 (or the button): exactly the
// rows of the sale, its receipt file, and a preview showing the same text; the screen is reset.
TEST_F(SaleCheckout, SingleTenderSaleWritesItsRowsReceiptAndPreview)
{
    struct Case {
        const char *what;
        QStringList codes;
        double discount_pct;
        QString pay_by;
        std::optional<int64_t> customer;
        QString comment;
        QString paid;
        Trigger trigger;
        // sales row: subtotal, tax_total, discount_total, grand_total
        double subtotal, tax, discount, grand;
        QString customer_name;
        OptText notes;
        std::vector<ItemRow> items;
        std::vector<PaymentRow> payments;
        QStringList receipt_lines; // among the receipt's lines
    };
    open();
    // In each case the grand total is subtotal plus tax minus discount. With the 100 % discount
    // that is 52.50 + 1.00 - 53.50 = 0: the subtotal takes Biscuits at 40, and the discount adds
    // the item's own 4.00 to the 49.50 left over. The tier price is no discount: twelve Flour
    // enter the subtotal at 1080 and the discount stays 0.
    const Case cases[] = {
        {"paid exactly the total", {u"1001"_s}, 0, u"Cash"_s, {}, {}, u"13.5"_s, Trigger::F9,
         12.5, 1, 0, 13.5, u"Walk-in Customer"_s, {}, {{tea, 1, 12.5, 1, 13.5}},
         {{u"cash"_s, 13.5}}, {u"Cash      Rs. 13.50"_s, u"Change:   Rs. 0.00"_s}},
        {"1000 for 925.29: the change is only on the receipt", {u"1002"_s}, 0, u"Cash"_s, {},
         u"   "_s, u"1000"_s, Trigger::CompleteButton, 925.29, 0, 0, 925.29,
         u"Walk-in Customer"_s, {}, {{rice, 1, 925.29, 0, 925.29}}, {{u"cash"_s, 1000}},
         {u"Cash      Rs. 1,000.00"_s, u"Change:   Rs. 74.71"_s}},
        {"tier-priced line paid by card",
         QStringList(12, u"1003"_s), 0, u"Card"_s, {}, {}, u"1080"_s, Trigger::F9, 1080, 0, 0,
         1080, u"Walk-in Customer"_s, {}, {{flour, 12, 100, 0, 1080}}, {{u"card"_s, 1080}},
         {u"1  Flour"_s + QString(11, u' ') + u"12 Rs. 1,080.00"_s, u"Card      Rs. 1,080.00"_s}},
        {"100 % overall discount paid with 0, for a customer with a comment",
         {u"1005"_s, u"1001"_s}, 100, u"Other"_s, bob, u"  gift wrap  "_s, u"0"_s, Trigger::F9,
         52.5, 1, 53.5, 0, u"Bob"_s, u"gift wrap"_s,
         {{biscuits, 1, 40, 0, 36}, {tea, 1, 12.5, 1, 13.5}}, {{u"other"_s, 0}},
         {u"Customer: Bob"_s, u"Discount: Rs. 53.50"_s, u"Total:    Rs. 0.00"_s,
          u"Other     Rs. 0.00"_s}},
        {"more than the stock: it goes below zero", {u"1004"_s, u"1004"_s, u"1004"_s}, 0,
         u"Cash"_s, {}, {}, u"60"_s, Trigger::F9, 60, 0, 0, 60, u"Walk-in Customer"_s, {},
         {{soap, 3, 20, 0, 60}}, {{u"cash"_s, 60}}, {u"Change:   Rs. 0.00"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, two cases in the same second would get the same invoice number, and the
        // second sale would be refused.
        wait_for_new_invoice_no();
        fill(c.codes, c.discount_pct, c.pay_by, c.customer, c.comment, c.paid);
        // Stock is read afresh for each case because the cases share products: tea is sold in the
        // first and again in the fourth.
        std::map<int64_t, double> stock_before;
        for (const ItemRow &i : c.items)
            stock_before[i.product_id] = stock_of(i.product_id);
        // The list of prompts grows through all cases, so each case counts from where it started.
        const std::size_t calls_before = prompts.calls.size();
        QString shown;
        expect_preview(shown);

        press(c.trigger);

        // One prompt and no more: a warning ahead of the preview would also fail here. It is a
        // fatal check because the next lines read the last prompt.
        ASSERT_EQ(prompts.calls.size(), calls_before + 1);
        EXPECT_EQ(prompts.last().kind, u"exec"_s);
        EXPECT_EQ(prompts.last().title, u"Receipt Preview"_s);
        const auto sale = newest_sale();
        ASSERT_TRUE(sale);
        // Fourteen digits are the date and time down to the second.
        EXPECT_TRUE(QRegularExpression(u"^INV-\\d{14}$"_s).match(sale->invoice_no).hasMatch());
        EXPECT_EQ(sale->cashier_id, user.id);
        EXPECT_EQ(sale->shift_id, std::nullopt);
        EXPECT_DOUBLE_EQ(sale->subtotal.value_or(-1), c.subtotal);
        EXPECT_DOUBLE_EQ(sale->tax_total.value_or(-1), c.tax);
        EXPECT_DOUBLE_EQ(sale->discount_total.value_or(-1), c.discount);
        EXPECT_DOUBLE_EQ(sale->grand_total.value_or(-1), c.grand);
        EXPECT_EQ(sale->payment_status, OptText(u"paid"_s));
        EXPECT_EQ(sale->customer_id, c.customer);
        EXPECT_EQ(sale->customer_name, OptText(c.customer_name));
        EXPECT_EQ(sale->notes, c.notes);
        EXPECT_TRUE(sale->created_at);
        // For the 1000 paid on 925.29 the payment is stored as 1000, the amount handed over; the
        // change of 74.71 is not taken off.
        EXPECT_EQ(items_of(sale->id), c.items);
        EXPECT_EQ(payments_of(sale->id), c.payments);

        // Expects one stock move per sale line, in the same order, so that index i means the same
        // product in both lists. The change is negative because the goods leave the stock.
        const auto moves = sale_moves_of(sale->id);
        ASSERT_EQ(moves.size(), c.items.size());
        for (std::size_t i = 0; i < moves.size(); ++i) {
            EXPECT_EQ(moves[i].product_id, c.items[i].product_id);
            EXPECT_EQ(moves[i].change_qty, -c.items[i].qty);
            EXPECT_EQ(moves[i].notes, std::nullopt);
            EXPECT_TRUE(moves[i].created_at);
            // This holds because no product appears on two lines of one case; three scans of Soap
            // make one line of quantity 3.
            EXPECT_DOUBLE_EQ(stock_of(c.items[i].product_id),
                             stock_before[c.items[i].product_id] - c.items[i].qty);
            // The tile must already show the new stock when the press returns, without the screen
            // being opened again.
            EXPECT_EQ(tile_stock(c.items[i].product_id),
                      QString(u"Stock: "_s + fmt_general(stock_of(c.items[i].product_id))));
        }

        // The preview and the file must agree to the last character, not merely contain the same
        // figures.
        EXPECT_EQ(receipt_file(sale->invoice_no), shown);
        const QStringList lines = shown.split(u'\n');
        EXPECT_TRUE(lines.contains(u"Invoice: "_s + sale->invoice_no));
        EXPECT_TRUE(lines.contains(u"Cashier: Alice"_s));
        for (const QString &line : c.receipt_lines)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << shown.toStdString();
        expect_reset(c.pay_by);
    }
    // One in stock minus three sold gives -2, in the database and on the tile alike.
    EXPECT_EQ(stock_of(soap), -2);
    EXPECT_EQ(tile_stock(soap), u"Stock: -2"_s);
    // A scripted dialog left over would mean that a sale did not open its preview.
    EXPECT_TRUE(prompts.all_used());
}

// A name half-typed into the customer picker is no customer: the sale records the customer
// chosen before (or the walk-in one), whether the checkout comes by F9 with the typing still
// open or by the button; a name typed in full records its customer.
TEST_F(SaleCheckout, HalfTypedCustomerNameRecordsTheChosenCustomer)
{
    open();
    QComboBox *picker = window->payment_panel()->customer_combo();
    QLineEdit *edit = picker->lineEdit();
    ASSERT_TRUE(edit);
    const struct {
        const char *what;
        std::optional<int64_t> chosen;
        QString typed;
        Trigger trigger;
        std::optional<int64_t> recorded;
        QString name;
    } cases[] = {
        {"half a name after choosing Bob, F9", bob, u"Bo"_s, Trigger::F9, bob, u"Bob"_s},
        {"half a name after choosing Bob, button", bob, u"B"_s, Trigger::CompleteButton, bob,
         u"Bob"_s},
        {"nobody's name, walk-in chosen", {}, u"Bobby"_s, Trigger::F9, {},
         u"Walk-in Customer"_s},
        {"Bob typed in full", {}, u"Bob"_s, Trigger::F9, bob, u"Bob"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        wait_for_new_invoice_no();
        fill({u"1001"_s}, 0, u"Cash"_s, c.chosen, {}, u"20"_s);
        // The typing happens after fill(), so the picker has the focus and F9 is sent from there,
        // not from the paid field. Selecting the old text first makes the new text replace it.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        ASSERT_EQ(edit->text(), c.typed);
        // Escape closes the list of suggestions without picking one, so the text in the field is
        // still only what was typed.
        if (QWidget *list = picker->completer()->popup(); list->isVisible())
            QTest::keyClick(list, Qt::Key_Escape);
        QString shown;
        expect_preview(shown);

        press(c.trigger);

        const auto sale = newest_sale();
        ASSERT_TRUE(sale);
        EXPECT_EQ(sale->customer_id, c.recorded);
        EXPECT_EQ(sale->customer_name, OptText(c.name));
        // The receipt is checked only for a named customer; for a walk-in sale the stored name
        // above is the proof.
        EXPECT_TRUE(shown.contains(u"Customer: "_s + c.name) || !c.recorded) << shown.toStdString();
        expect_reset(u"Cash"_s);
    }
    EXPECT_TRUE(prompts.all_used());
}

// Nothing is written and the screen keeps everything when a checkout is refused or cancelled.
TEST_F(SaleCheckout, RefusedOrCancelledCheckoutLeavesNoTrace)
{
    struct Case {
        const char *what;
        QStringList codes;
        QString paid;
        Trigger trigger;
        QString kind, title, text; // the one prompt shown
        bool split_dialog = false; // cancelled before anything is written
    };
    const QString empty = u"Scan or tap items before checking out."_s;
    // A 10 % discount applies to these cases. Tea comes to 13.50 x 0.9 = 12.15, so 12.14 is one
    // cent short; rice and tea come to 938.79 x 0.9 = 844.911, reported as 844.91. The split
    // payment opens its dialog although the paid field holds only 5, since that field does not
    // count there.
    const Case cases[] = {
        {"empty cart, F9", {}, u"50"_s, Trigger::F9, u"information"_s, u"Empty Cart"_s, empty},
        {"empty cart, Print", {}, u"50"_s, Trigger::PrintButton, u"information"_s,
         u"Empty Cart"_s, empty},
        {"empty cart, Split Payment", {}, u"50"_s, Trigger::SplitButton, u"information"_s,
         u"Empty Cart"_s, empty},
        {"a cent short, F9", {u"1001"_s}, u"12.14"_s, Trigger::F9, u"warning"_s,
         u"Insufficient Payment"_s,
         u"Paid amount (Rs. 12.14) is less than Total Payable (Rs. 12.15)."_s},
        {"nothing paid, Ctrl+Return", {u"1002"_s, u"1001"_s}, u""_s, Trigger::CtrlReturn,
         u"warning"_s, u"Insufficient Payment"_s,
         u"Paid amount (Rs. 0.00) is less than Total Payable (Rs. 844.91)."_s},
        {"split payment cancelled", {u"1001"_s}, u"5"_s, Trigger::SplitButton, u"exec"_s,
         u"Take Payment"_s, {}, true},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A refused checkout keeps its cart, so without this reset the items of one case would be
        // added to the next.
        window->_finish_and_reset();
        fill(c.codes, 10, u"Card"_s, bob, u"note"_s, c.paid);
        // The 100 entered would cover the 12.15 due, so cancelling is the only thing that stops
        // this sale.
        if (c.split_dialog)
            script_split({{u"cash"_s, 100}}, false);
        // Both snapshots are taken after filling the screen and right before the press, so a
        // difference can only come from the checkout.
        const std::string db_before = database_state();
        const std::string screen_before = screen_state();
        const std::size_t calls_before = prompts.calls.size();

        press(c.trigger);

        // For the cancelled split this one prompt is the dialog itself: cancelling brings no
        // further message.
        ASSERT_EQ(prompts.calls.size(), calls_before + 1);
        EXPECT_EQ(prompts.last().kind, c.kind);
        EXPECT_EQ(prompts.last().title, c.title);
        EXPECT_EQ(prompts.last().text, c.text);
        EXPECT_EQ(database_state(), db_before);
        EXPECT_EQ(screen_state(), screen_before);
    }
    EXPECT_TRUE(prompts.all_used());
}

// A second checkout within the same second is refused by the unique invoice number; the cart
// and the payment fields stay, so the checkout can simply be repeated a second later.
TEST_F(SaleCheckout, SameSecondCheckoutIsRefusedAndCanBeRepeated)
{
    open();
    fill({u"1001"_s, u"1002"_s}, 0, u"Cash"_s, bob, u"deliver"_s, u"1000"_s);
    // Sales already holding the invoice numbers of the next few seconds.
    std::vector<int64_t> blockers;
    {
        auto s = get_session();
        const QDateTime now = QDateTime::currentDateTime();
        // Reserves the present second and the five after it, so that F9 meets a taken number even
        // if the clock moves on before it is pressed.
        for (int second = 0; second < 6; ++second) {
            Sale taken;
            taken.invoice_no = make_invoice_no(now.addSecs(second));
            dbmap::insert(s, taken);
            blockers.push_back(taken.id);
        }
        s.commit();
    }
    // Taken after the blocking sales are stored, so they are part of the state that must stay the
    // same.
    const std::string db_before = database_state();
    const std::string screen_before = screen_state();

    press(Trigger::F9);
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text,
              u"Failed to save sale: UNIQUE constraint failed: sales.invoice_no"_s);
    EXPECT_EQ(database_state(), db_before);
    EXPECT_EQ(screen_state(), screen_before);

    {
        // Removing the blocking sales frees their numbers at once, so the repeat need not wait for
        // them to pass. It also leaves the repeated sale as the only one in the table.
        auto s = get_session();
        for (int64_t id : blockers)
            dbmap::remove<Sale>(s, id);
        s.commit();
    }
    QString shown;
    expect_preview(shown);
    // Nothing is scanned or typed again: the sale must come entirely from what the refused
    // checkout left on the screen.
    press(Trigger::F9);
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.last().title, u"Receipt Preview"_s);
    const auto sale = newest_sale();
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->customer_id, OptInt(bob));
    EXPECT_EQ(sale->notes, OptText(u"deliver"_s));
    EXPECT_EQ(payments_of(sale->id), (std::vector<PaymentRow>{{u"cash"_s, 1000}}));
    EXPECT_EQ(items_of(sale->id).size(), 2u);
    EXPECT_EQ(receipt_file(sale->invoice_no), shown);
    expect_reset(u"Cash"_s);
}

// A failure while the payments are written, after the sale, its lines and its stock movements:
// nothing of the sale stays, the stock is as it was, and the failure is reported with the
// database's own text. The screen keeps everything, for Complete and for a split payment alike.
TEST_F(SaleCheckout, FailureWritingAPaymentLeavesNothingOfTheSale)
{
    {
        // A database trigger makes each insert into payments fail with a text of its own.
        // RAISE(ABORT) undoes only the failing statement, so the sale, lines and stock moves
        // written before it disappear only if the checkout rolls back its whole transaction.
        auto s = get_session();
        s.exec("CREATE TRIGGER refuse_payments BEFORE INSERT ON payments "
               "BEGIN SELECT RAISE(ABORT, 'payments are locked'); END");
        s.commit();
    }
    open();
    for (const Trigger trigger : {Trigger::F9, Trigger::SplitButton}) {
        SCOPED_TRACE(trigger == Trigger::F9 ? "Complete" : "Split Payment");
        // The first pass leaves its cart on the screen on purpose, so the second has to begin with
        // a reset. No wait for a new second is needed, as neither pass records a sale.
        window->_finish_and_reset();
        fill({u"1001"_s, u"1003"_s, u"1003"_s}, 0, u"Cash"_s, bob, u"note"_s, u"500"_s);
        // The total is 13.50 + 2 x 100 = 213.50, which both the 500 paid and the 200 + 100 split
        // cover. The payment is thus accepted, and only storing it fails.
        if (trigger == Trigger::SplitButton)
            script_split({{u"cash"_s, 200}, {u"card"_s, 100}}, true);
        const std::string db_before = database_state();
        const std::string screen_before = screen_state();
        const std::size_t calls_before = prompts.calls.size();

        press(trigger);

        ASSERT_FALSE(prompts.calls.empty());
        EXPECT_EQ(prompts.last().kind, u"critical"_s);
        EXPECT_EQ(prompts.last().title, u"Error"_s);
        EXPECT_EQ(prompts.last().text, u"Failed to save sale: payments are locked"_s);
        // The split payment shows its own dialog before the error, hence two prompts instead of
        // one.
        EXPECT_EQ(prompts.calls.size(),
                  calls_before + (trigger == Trigger::SplitButton ? 2u : 1u));
        EXPECT_EQ(database_state(), db_before);
        EXPECT_EQ(screen_state(), screen_before);
        EXPECT_FALSE(newest_sale());
    }
    // Checks the two stocks against their opening values too, independently of the snapshots.
    EXPECT_EQ(stock_of(tea), 10);
    EXPECT_EQ(stock_of(flour), 50);
    EXPECT_TRUE(prompts.all_used());
}

// The split dialog opens with the total payable; one payment per tender above 0; the paid field
// and Pay By play no part.
TEST_F(SaleCheckout, SplitPaymentWritesOnePaymentPerTender)
{
    struct Case {
        const char *what;
        QStringList codes;
        double discount_pct;
        std::vector<PaymentRow> rows;
        double amount_due;
        std::vector<PaymentRow> payments;
        QStringList tender_lines; // the receipt's lines between "Total:" and "Change:"
        QString change_line;
    };
    // With nothing due, a split payment records no payment at all, whereas Complete with 0 paid
    // records one of 0. In the second case the 1000 in cash exceeds the 925.29 due, so the receipt
    // shows 74.71 as change.
    const Case cases[] = {
        {"cash and card", {u"1002"_s}, 0, {{u"cash"_s, 500}, {u"card"_s, 425.29}}, 925.29,
         {{u"cash"_s, 500}, {u"card"_s, 425.29}},
         {u"Cash      Rs. 500.00"_s, u"Card      Rs. 425.29"_s}, u"Change:   Rs. 0.00"_s},
        {"a row of 0 is left out", {u"1002"_s}, 0, {{u"cash"_s, 1000}, {u"card"_s, 0}}, 925.29,
         {{u"cash"_s, 1000}}, {u"Cash      Rs. 1,000.00"_s}, u"Change:   Rs. 74.71"_s},
        {"100 % overall discount, all rows 0", {u"1001"_s, u"1005"_s}, 100, {{u"cash"_s, 0}}, 0,
         {}, {}, u"Change:   Rs. 0.00"_s},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        wait_for_new_invoice_no();
        // The paid field holds 5 and Pay By is Card; neither may show up in the payments or on the
        // receipt.
        fill(c.codes, c.discount_pct, u"Card"_s, {}, {}, u"5"_s);
        // Starts at a value that cannot be due, so a dialog that never ran would be noticed.
        double amount_due = -1;
        // The split handler is queued ahead of the preview handler because the dialogs open in
        // that order.
        script_split(c.rows, true, &amount_due);
        QString shown;
        expect_preview(shown);
        const std::size_t calls_before = prompts.calls.size();

        press(Trigger::SplitButton);

        ASSERT_EQ(prompts.calls.size(), calls_before + 2);
        EXPECT_EQ(prompts.calls[calls_before].title, u"Take Payment"_s);
        EXPECT_EQ(prompts.last().title, u"Receipt Preview"_s);
        EXPECT_DOUBLE_EQ(amount_due, c.amount_due);
        const auto sale = newest_sale();
        ASSERT_TRUE(sale);
        EXPECT_DOUBLE_EQ(sale->grand_total.value_or(-1), c.amount_due);
        EXPECT_EQ(payments_of(sale->id), c.payments);
        // Works because no case repeats a code; repeated scans would share one line and the
        // numbers would differ.
        EXPECT_EQ(items_of(sale->id).size(), std::size_t(c.codes.size()));
        EXPECT_EQ(receipt_file(sale->invoice_no), shown);
        const QStringList lines = shown.split(u'\n');
        const auto total = std::find_if(lines.begin(), lines.end(), [](const QString &l) {
            return l.startsWith(u"Total:"_s);
        });
        ASSERT_NE(total, lines.end());
        const qsizetype at = total - lines.begin();
        // The change line must follow directly after the expected tenders, so an extra line, such
        // as one for the tender of 0, would push it down and fail the next check. With no tenders
        // both lists are empty.
        EXPECT_EQ(lines.mid(at + 1, c.tender_lines.size()), c.tender_lines);
        EXPECT_EQ(lines.value(at + 1 + c.tender_lines.size()), c.change_line);
        expect_reset(u"Card"_s);
    }
    EXPECT_TRUE(prompts.all_used());
}

// Ctrl+Return prints on the store's receipt printer (the CUPS-PDF queue "PDF") and reports the
// change; a printer that is not installed fails the print but the sale stays recorded.
TEST_F(SaleCheckout, PrintAndEnterOnTheStoreReceiptPrinter)
{
    // Needs the printer queue on the machine that runs the test; without it the test stops here
    // with a hint instead of failing later while waiting for a PDF.
    ASSERT_TRUE(list_available_printers().contains(u"PDF"_s))
        << "the CUPS-PDF queue is missing: run scripts/start-test-printer";
    struct Case {
        const char *what;
        QString printer;
        Trigger trigger;
        QString kind, title, text; // %1: the invoice number
        bool printed;
    };
    // Tea costs 13.50 and 20 is paid, so both messages must name 6.50 as change. The failed print
    // must still tell the cashier what to hand back, since the sale stands.
    const Case cases[] = {
        {"CUPS-PDF queue", u"PDF"_s, Trigger::CtrlReturn, u"information"_s, u"Sale Complete"_s,
         u"Invoice %1 saved and printed.\nChange due: Rs. 6.50"_s, true},
        {"printer not installed", u"Till Printer 9"_s, Trigger::PrintButton, u"warning"_s,
         u"Sale Saved \u2014 Print Failed"_s,
         u"Invoice %1 was saved, but printing failed:\nPrinter 'Till Printer 9' is not "
         u"installed or is offline.\n\nChange due: Rs. 6.50"_s,
         false},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The printer changes while the screen stays open, so the second case passes only if the
        // new name is picked up without reopening it.
        configure_printer(c.printer);
        wait_for_new_invoice_no();
        fill({u"1001"_s}, 0, u"Cash"_s, {}, {}, u"20"_s);
        const std::size_t calls_before = prompts.calls.size();

        press(c.trigger);

        const auto sale = newest_sale();
        ASSERT_TRUE(sale);
        ASSERT_EQ(prompts.calls.size(), calls_before + 1);
        EXPECT_EQ(prompts.last().kind, c.kind);
        EXPECT_EQ(prompts.last().title, c.title);
        EXPECT_EQ(prompts.last().text, c.text.arg(sale->invoice_no));
        EXPECT_EQ(payments_of(sale->id), (std::vector<PaymentRow>{{u"cash"_s, 20}}));
        const QString receipt = receipt_file(sale->invoice_no);
        // The receipt is filed whether or not it could be printed, with the name of the store as
        // its first line.
        EXPECT_TRUE(receipt.startsWith(get_store_name() + u'\n'));
        expect_reset(u"Cash"_s);
        if (!c.printed)
            continue;
        // The print job is titled with the invoice number; its page shows every receipt line.
        const QString pdf = wait_for_cups_pdf(sale->invoice_no);
        ASSERT_FALSE(pdf.isEmpty());
        // The PDF is judged by the ink on its page, not by its text. A receipt with n line breaks
        // has n + 1 lines, and one band of ink is expected for each; a second page would fail the
        // check on the page count.
        const auto pages = page_ink(pdf);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].bands, int(receipt.count(u'\n')) + 1);
        QFile::remove(pdf);
    }
}

// A receipt file that cannot be written after the sale is committed: the sale stays, the screen
// is still reset (the same cart cannot go through twice), a warning names the problem, and the
// preview or printing still follows.
TEST_F(SaleCheckout, ReceiptFileFailureKeepsTheSaleAndResets)
{
    struct Case {
        const char *what;
        Trigger trigger;
        QStringList titles; // the prompts, in order
    };
    // Print shows no preview: its second prompt is the failed print, because the printer
    // configured below is not installed.
    const Case cases[] = {
        {"Complete", Trigger::F9, {u"Receipt File Not Saved"_s, u"Receipt Preview"_s}},
        {"Split Payment",
         Trigger::SplitButton,
         {u"Take Payment"_s, u"Receipt File Not Saved"_s, u"Receipt Preview"_s}},
        {"Print", Trigger::CtrlReturn,
         {u"Receipt File Not Saved"_s, u"Sale Saved \u2014 Print Failed"_s}},
    };
    // A file stands where the receipts folder should be.
    const QString folder = app_path(u"receipts"_s);
    {
        // With a plain file of that name in place the folder cannot be created, so writing the
        // receipt fails each time while the database keeps working.
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    configure_printer(u"Till Printer 9"_s);
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        wait_for_new_invoice_no();
        fill({u"1002"_s}, 0, u"Cash"_s, bob, u"x"_s, u"925.29"_s);
        if (c.trigger == Trigger::SplitButton)
            script_split({{u"cash"_s, 925.29}}, true);
        QString shown;
        if (c.trigger != Trigger::CtrlReturn)
            expect_preview(shown);
        const std::size_t calls_before = prompts.calls.size();

        press(c.trigger);

        const auto sale = newest_sale();
        ASSERT_TRUE(sale);
        QStringList titles;
        // Collects only the prompts of this pass, so their order can be compared as a whole.
        for (std::size_t i = calls_before; i < prompts.calls.size(); ++i)
            titles << prompts.calls[i].title;
        EXPECT_EQ(titles, c.titles);
        // The search starts at this pass's first prompt; otherwise it would find the warning of an
        // earlier sale, with another invoice number.
        const auto warning = std::find_if(prompts.calls.begin() + calls_before, prompts.calls.end(),
                                          [](const PromptCall &p) {
                                              return p.title == u"Receipt File Not Saved"_s;
                                          });
        ASSERT_NE(warning, prompts.calls.end());
        EXPECT_EQ(warning->kind, u"warning"_s);
        EXPECT_EQ(warning->text,
                  u"Invoice %1 was saved, but its receipt file could not be written:\n"
                  u"Could not create the folder '%2'."_s.arg(sale->invoice_no,
                                                            QDir::toNativeSeparators(folder)));
        EXPECT_EQ(payments_of(sale->id), (std::vector<PaymentRow>{{u"cash"_s, 925.29}}));
        EXPECT_EQ(sale->customer_name, OptText(u"Bob"_s));
        // The preview has the full receipt even though no file was written, so its text cannot
        // have been read back from the file.
        if (c.trigger != Trigger::CtrlReturn) {
            EXPECT_TRUE(shown.split(u'\n').contains(u"Invoice: "_s + sale->invoice_no));
        }
        expect_reset(u"Cash"_s);
    }
    // The blocking file must still be there: had the checkout replaced it with a folder, the
    // failure would not have been tested.
    EXPECT_TRUE(QFileInfo(folder).isFile());
    EXPECT_TRUE(prompts.all_used());
}

// After a series of sales, refused and failed checkouts among them, every product's stored stock
// equals the sum of its ledger.
TEST_F(SaleCheckout, StockEqualsTheLedgerAfterASeriesOfSales)
{
    configure_printer(u"Till Printer 9"_s);
    open();
    struct Step {
        QStringList codes; // scanned onto what the cart still holds
        QString paid;
        Trigger trigger;
        std::vector<PaymentRow> split; // for Split Payment
        bool previewed;
    };
    // The second step owes 2 x 100 + 36 = 236 and pays 1, so it is refused and its cart stays. The
    // third step scans nothing and sells that cart with a split of 300. The fourth is recorded
    // although its print fails, which makes four sales out of five steps.
    const Step steps[] = {
        {{u"1001"_s, u"1001"_s, u"1004"_s}, u"100"_s, Trigger::F9, {}, true},
        {{u"1003"_s, u"1003"_s, u"1005"_s}, u"1"_s, Trigger::F9, {}, false}, // too little paid
        {{}, u"1"_s, Trigger::SplitButton, {{u"cash"_s, 200}, {u"card"_s, 100}}, true},
        {{u"1004"_s, u"1002"_s}, u"2000"_s, Trigger::CtrlReturn, {}, false}, // print fails
        {{u"1001"_s}, u"20"_s, Trigger::CompleteButton, {}, true},
    };
    for (const Step &step : steps) {
        wait_for_new_invoice_no();
        for (const QString &code : step.codes)
            scan(code);
        type_paid(step.paid);
        if (!step.split.empty())
            script_split(step.split, true);
        QString shown;
        if (step.previewed)
            expect_preview(shown);
        press(step.trigger);
    }
    EXPECT_TRUE(prompts.all_used());
    auto s = get_session();
    EXPECT_EQ(*dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales"), 4);
    // The left join keeps products without ledger rows, and COALESCE turns their missing sum into
    // 0. The opening rows written by add_stocked() are part of the sum; without them the ledger
    // would hold only the sales.
    auto st =
        s.prepare("SELECT p.name, p.stock_qty, COALESCE(SUM(l.change_qty), 0) FROM products p "
                  "LEFT JOIN inventory_ledger l ON l.product_id = p.id GROUP BY p.id");
    while (st.executeStep())
        EXPECT_DOUBLE_EQ(st.getColumn(1).getDouble(), st.getColumn(2).getDouble())
            << st.getColumn(0).getString();
    // Guards against stock and ledger being wrong by the same amount. Tea goes from 10 to 7 by
    // sales of two and one, soap from 1 to -1 by two sales of one, and flour from 50 to 48.
    const std::pair<int64_t, double> expected[] = {
        {tea, 7}, {rice, 9}, {flour, 48}, {soap, -1}, {biscuits, 9}};
    for (const auto &[id, stock] : expected)
        EXPECT_DOUBLE_EQ(stock_of(id), stock) << id;
}

// The window context lets a shortcut work whichever widget of the window has the focus, so the
// cashier need not leave the field in use.
TEST_F(SaleCheckout, ShortcutsAreF9AndCtrlReturn)
{
    open();
    EXPECT_EQ(window->complete_shortcut()->key(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(window->print_shortcut()->key(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(window->complete_shortcut()->context(), Qt::WindowShortcut);
    EXPECT_EQ(window->print_shortcut()->context(), Qt::WindowShortcut);
}

// The screen's clock dates the invoice number and the receipt of a sale alike.
TEST_F(SaleCheckout, TheScreensClockDatesInvoiceAndReceipt)
{
    open();
    // A date far from today shows that both texts use this clock and not the system's.
    window->set_clock([] { return QDateTime(QDate(2031, 7, 4), QTime(18, 5, 9)); });
    fill({u"1001"_s}, 0, u"Cash"_s, {}, {}, u"20"_s);
    QString shown;
    expect_preview(shown);
    press(Trigger::F9);
    const auto sale = newest_sale();
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->invoice_no, u"INV-20310704180509"_s);
    // The receipt gives the time to the minute, so the 9 seconds appear only in the invoice
    // number.
    EXPECT_TRUE(shown.split(u'\n').contains(u"Date: 2031-07-04 18:05"_s)) << shown.toStdString();
    EXPECT_EQ(receipt_file(u"INV-20310704180509"_s), shown);
    EXPECT_TRUE(prompts.all_used());
}

// Sale after sale, the preview shows that sale's receipt, the one filed for it, and prints
// under its invoice number.
TEST_F(SaleCheckout, EachSalesPreviewShowsItsOwnReceipt)
{
    open();
    const struct {
        QTime at;
        QString code, paid;
        Trigger trigger;
    } sales[] = {{QTime(9, 0, 1), u"1001"_s, u"1000"_s, Trigger::F9},
                 {QTime(9, 0, 2), u"1004"_s, u"1000"_s, Trigger::CompleteButton},
                 {QTime(9, 0, 3), u"1002"_s, u"1000"_s, Trigger::F9}};
    for (const auto &sale : sales) {
        // The times lie one second apart, which gives each sale its own number without any
        // waiting.
        window->set_clock([at = sale.at] { return QDateTime(QDate(2031, 7, 4), at); });
        fill({sale.code}, 0, u"Cash"_s, {}, {}, sale.paid);
        QString shown;
        QString job;
        prompts.dialogs.push_back([&](QDialog &d) {
            auto *preview = qobject_cast<ReceiptPreviewDialog *>(&d);
            ASSERT_NE(preview, nullptr);
            shown = preview->text_view()->toPlainText();
            job = preview->windowTitle();
            preview->button_box()->button(QDialogButtonBox::Ok)->click();
        });
        press(sale.trigger);
        const QString invoice = u"INV-20310704"_s + sale.at.toString(u"HHmmss"_s);
        SCOPED_TRACE(invoice.toStdString());
        ASSERT_FALSE(shown.isEmpty());
        // The number is built from the clock's time, not read from the sale, so a preview still
        // holding the previous receipt would not match this file.
        EXPECT_EQ(receipt_file(invoice), shown);
        EXPECT_EQ(job, u"Receipt Preview"_s);
    }
    EXPECT_TRUE(prompts.all_used());
}

// The paid field holds the amount meant: "Cash" writes the total, quick cash the sum, with two
// decimals at most and never in exponent form; typed text stays within 0 to 100,000,000 and has
// no exponent. Complete then records exactly the amount the field shows.
TEST_F(SaleCheckout, PaidFieldHoldsTheAmountMeant)
{
    struct Case {
        const char *what;
        double price;                   // of the one item sold
        QString typed;                  // typed into the paid field first
        std::vector<int> quick_cash;    // then these quick-cash buttons
        bool exact_cash;                // or the "Cash" button
        QString shown;                  // the paid field afterwards
        double recorded;                // the cash payment Complete records
    };
    // Cash rounds a fraction of a cent up: 925.2945 becomes 925.30, shown as 925.3, since 925.29
    // would not cover the total. Whole cents such as 23,456.74 must not gain one. A rejected key
    // is dropped and the rest kept: "1e9" leaves 19, and the last digit of 100000001 is refused
    // because it would pass the limit, leaving 10000000. Likewise 99999999.5 + 1 would exceed
    // 100,000,000, so the button changes nothing.
    const Case cases[] = {
        {"Cash on 23,456.74", 23456.74, {}, {}, true, u"23456.74"_s, 23456.74},
        {"Cash on 23,456.79", 23456.79, {}, {}, true, u"23456.79"_s, 23456.79},
        {"Cash on 234,567.89", 234567.89, {}, {}, true, u"234567.89"_s, 234567.89},
        {"Cash on one million", 1000000, {}, {}, true, u"1000000"_s, 1000000},
        {"Cash on 50.50", 50.5, {}, {}, true, u"50.5"_s, 50.5},
        {"Cash on a total a fraction of a cent past 925.29", 925.2945, {}, {}, true,
         u"925.3"_s, 925.3},
        {"999,999 + 1", 1000000, u"999999"_s, {1}, false, u"1000000"_s, 1000000},
        {"1,234,567 + 1", 1000000, u"1234567"_s, {1}, false, u"1234568"_s, 1234568},
        {"0.5 + 50 + 2", 50, u"0.5"_s, {50, 2}, false, u"52.5"_s, 52.5},
        {"a sum past the field's range is not added", 1000000, u"99999999.5"_s, {1}, false,
         u"99999999.5"_s, 99999999.5},
        {"typed 1e9: no exponent", 10, u"1e9"_s, {}, false, u"19"_s, 19},
        {"typed 1e308: no exponent", 10, u"1e308"_s, {}, false, u"1308"_s, 1308},
        {"typed the largest amount", 10, u"100000000"_s, {}, false, u"100000000"_s, 1e8},
        {"typed past the largest amount", 10, u"100000001"_s, {}, false, u"10000000"_s, 1e7},
        {"typed a third decimal", 10, u"12.345"_s, {}, false, u"12.34"_s, 12.34},
        {"typed a minus sign", 10, u"-15"_s, {}, false, u"15"_s, 15},
    };
    open();
    int second = 0;
    // Each reading of the clock moves it on by one second, so sales in quick succession still get
    // different invoice numbers. The counter is held by reference and has to outlive the sales
    // made here.
    window->set_clock([&second] {
        return QDateTime(QDate(2030, 1, 2), QTime(10, 0, 0)).addSecs(second++);
    });
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sells a product of its own, so the code has to be new each time; the counter
        // makes it so.
        const QString code = u"77%1"_s.arg(n++);
        add_product({.name = u"Item "_s + code, .barcode = code, .price = c.price});
        window->_finish_and_reset();
        fill({code}, 0, u"Card"_s, {}, {}, c.typed);
        for (int amount : c.quick_cash)
            QTest::mouseClick(window->payment_panel()->quick_cash_button(amount), Qt::LeftButton);
        if (c.exact_cash)
            QTest::mouseClick(window->payment_panel()->cash_button(), Qt::LeftButton);
        EXPECT_EQ(window->paid_text(), c.shown);
        QString shown;
        expect_preview(shown);
        const std::size_t calls_before = prompts.calls.size();

        press(Trigger::CompleteButton);

        ASSERT_EQ(prompts.calls.size(), calls_before + 1);
        ASSERT_EQ(prompts.last().title, u"Receipt Preview"_s);
        const auto sale = newest_sale();
        ASSERT_TRUE(sale);
        // The Cash button also sets Pay By to Cash, so those cases record a cash payment. Typing
        // and the quick-cash buttons leave the Card chosen by fill().
        EXPECT_EQ(payments_of(sale->id),
                  (std::vector<PaymentRow>{{c.exact_cash ? u"cash"_s : u"card"_s, c.recorded}}));
    }
    EXPECT_TRUE(prompts.all_used());
}

// After a sale the grid shows the lowered stock and stays where the cashier had scrolled it.
TEST_F(SaleCheckout, GridKeepsItsScrollPositionAndShowsTheLoweredStockAfterASale)
{
    // Enough products to make the grid scroll. The names carry two digits and the barcodes do not:
    // item 7 is "Zz Item 07" with barcode 887.
    for (int i = 0; i < 60; ++i)
        add_product({.name = u"Zz Item %1"_s.arg(i, 2, 10, QChar(u'0')),
                     .barcode = u"88%1"_s.arg(i)});
    open();
    QScrollBar *bar = window->product_grid()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Halfway down, a jump to either end of the grid would be noticed.
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);
    // A product in view is sold: its tile shows the lowered stock, and the view stays put.
    const ProductTile *in_view = window->product_grid()->visible_tiles().front();
    // Name and stock text are copied now, and the tile is looked up again by name after the sale,
    // so the test does not depend on the grid keeping the same tile object.
    const QString name = in_view->name_label()->text();
    ASSERT_TRUE(name.startsWith(u"Zz Item "_s));
    const QString stock_before = in_view->stock_label()->text();
    // The number starts at position 8 of the name, after "Zz Item ". Converting it to an integer
    // drops the leading zero, which gives the barcode's form.
    fill({u"88%1"_s.arg(name.mid(8).toInt())}, 0, u"Cash"_s, {}, {}, u"20"_s);
    QString shown;
    expect_preview(shown);
    press(Trigger::F9);
    ASSERT_TRUE(newest_sale());
    EXPECT_EQ(bar->value(), scrolled);
    const auto tiles = window->product_grid()->visible_tiles();
    const auto sold = std::find_if(tiles.begin(), tiles.end(), [&](const ProductTile *t) {
        return t->name_label()->text() == name;
    });
    ASSERT_NE(sold, tiles.end());
    EXPECT_NE((*sold)->stock_label()->text(), stock_before);
    EXPECT_TRUE(prompts.all_used());
}

// "Next Invoice #" is counted when the screen opens and moved on by each recorded sale, which
// also counts the sales another till recorded since; the cart and paid-field refreshes between
// never count the sales again. A refused checkout leaves it. A server's word that another till
// recorded a sale moves it on at once.
TEST_F(SaleCheckout, NextInvoiceIsReadOnceAndRaisedPerRecordedSale)
{
    {
        // One sale exists before the screen opens, so the label must start at 2; a label that
        // merely counted this screen's sales would show 1.
        auto s = get_session();
        Sale earlier;
        earlier.invoice_no = u"INV-00000000000001"_s;
        dbmap::insert(s, earlier);
        s.commit();
    }
    open();
    QLabel *label = window->cart_panel()->next_invoice_label();
    EXPECT_EQ(label->text(), u"Next Invoice #: 2"_s);

    // A sale written elsewhere is not counted by the refreshes of this screen, only by the next
    // recorded sale.
    {
        auto s = get_session();
        Sale elsewhere;
        elsewhere.invoice_no = u"INV-00000000000002"_s;
        dbmap::insert(s, elsewhere);
        s.commit();
    }
    scan(u"1001"_s);
    // Paying 5 for a tea of 13.50 refreshes the cart and the paid field and also sets up the
    // refusal that follows.
    type_paid(u"5"_s);
    EXPECT_EQ(label->text(), u"Next Invoice #: 2"_s);

    press(Trigger::F9); // too little paid: refused, nothing recorded
    EXPECT_EQ(prompts.last().title, u"Insufficient Payment"_s);
    EXPECT_EQ(label->text(), u"Next Invoice #: 2"_s);

    // The first recorded sale is the third in the table, counting the one written elsewhere, so
    // the label jumps from 2 to 4. The next moves it by one. The refused tea is still in the cart
    // and goes with the first of them.
    for (const QString &next : {u"Next Invoice #: 4"_s, u"Next Invoice #: 5"_s}) {
        wait_for_new_invoice_no();
        scan(u"1002"_s);
        type_paid(u"1000"_s);
        QString shown;
        expect_preview(shown);
        press(Trigger::F9);
        EXPECT_EQ(prompts.last().title, u"Receipt Preview"_s);
        EXPECT_EQ(label->text(), next);
    }

    exec_elsewhere("INSERT INTO sales (invoice_no) VALUES ('INV-00000000000009')");
    exec_elsewhere("INSERT INTO sales (invoice_no) VALUES ('INV-00000000000010')");
    // Two more sales in the table alone do not move the label; it waits for a signal.
    EXPECT_EQ(label->text(), u"Next Invoice #: 5"_s);
    // Stands in for the server's notice. The table now holds 2 + 2 + 2 = 6 sales, so a fresh count
    // gives 7, where merely adding one would give 6.
    Q_EMIT SharedChanges::instance().changed(u"sales"_s);
    EXPECT_EQ(label->text(), u"Next Invoice #: 7"_s);
    EXPECT_EQ(window->cart_panel()->next_invoice_label()->text(), u"Next Invoice #: 7"_s);
}
