// Shifts on the real screens: the sale screen's Open/Close Shift button with its prompts, the Z
// report filed and previewed, a shift still open for the next login; the Reports screen's Shifts
// tab with its click-through and export; and "Reprint Receipt" in the invoice view.

#include "support/sale_screen_fixture.h"
#include "support/xlsx_probe.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "services/register/receipt.h"
#include "services/register/receipt_reprint.h"
#include "services/register/shifts.h"
#include "ui/customers/returns_window.h"
#include "ui/register/shift_close_dialog.h"
#include "ui/reports/invoice_detail_dialog.h"
#include "ui/reports/reports_window.h"
#include "ui/widgets/receipt_preview_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace
{

// These tests drive the real register, returns, reports and invoice windows, then check the
// outcome in the widgets' text, the database and the files under receipts/. Answers to modal
// prompts are queued in prompts before the click or key press that opens them, and are taken in
// the order they were pushed, so each push must match the sequence of dialogs the screen shows.
// Figures on screen are compared with what shift_figures and the report builders give for the same
// shift id, so screen, file and database must agree. A file that cannot be opened reads as a
// marker text instead of empty bytes.
QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Fixture shared by all the tests here: one product at a fixed price, a clock the test controls,
// and helpers that go through the window the base fixture holds. Nearly every amount asserted
// below follows from the 925.29 price, so changing it means reworking those sums.
class ShiftScreens : public SaleScreenTest
{
protected:
    void SetUp() override
    {
        SaleScreenTest::SetUp();
        // Paying 1,000.00 for one bag gives 1,000.00 - 925.29 = 74.71 change. A shift with one
        // such sale therefore gains exactly 925.29 in cash over its opening amount.
        add_product({.name = u"Rice 5kg"_s, .barcode = u"1002"_s, .price = 925.29});
    }

    // Opens the sale screen with the given permission codes and replaces its clock, so that the
    // stamps in report file names are predictable. Tests that need an extra permission pass a
    // longer list.
    SaleWindow &open_register(const QStringList &codes = ALL_SALE_CODES)
    {
        SaleWindow &w = open(codes);
        // Each reading of the clock moves it on one second from 18:00:00, so successive stamps
        // differ. QTime accepts seconds from 0 to 59 only, which limits how many readings a test
        // can use.
        w.set_clock([this] { return QDateTime(QDate(2026, 3, 14), QTime(18, 0, seconds++)); });
        return w;
    }

    // Scans rice, types the paid amount and completes with F9, closing the preview.
    void sell_rice(const QString &paid)
    {
        scan(u"1002"_s);
        type_paid(paid);
        // The handler must be queued before F9, because the preview opens while the key press is
        // being handled. It goes to the back of the queue, so any handler still waiting there
        // would be given this dialog first.
        prompts.dialogs.push_back([](QDialog &d) { d.accept(); });
        QTest::keyClick(window->payment_panel()->paid_amount_input(), Qt::Key_F9);
    }

    // Reads the sales back through a session of its own, so it sees what was stored and not what
    // the window holds. Ordering by id puts the oldest first, which is why tests can use front()
    // for the first sale and back() for the latest.
    static std::vector<Sale> sales()
    {
        auto s = get_session();
        return dbmap::select<Sale>(s, "ORDER BY id");
    }

    // Looks the button up through window on each call instead of keeping a pointer, so it still
    // works after a test destroys the window and creates another.
    QPushButton *shift_button() const { return window->top_bar()->shift_button(); }

    // Shared by the clocks of all windows in one test, so a window opened later carries on
    // counting instead of starting again at zero.
    int seconds = 0;
};

// Follows one shift from start to end, with a sale before, during and after it. Only the middle
// sale may carry the shift's id, and the expected cash is 1,000.00 opening + 1,000.00 received -
// 74.71 change = 1,925.29.
TEST_F(ShiftScreens, OpenSellCloseShowsAndFilesTheZReport)
{
    open_register();
    EXPECT_EQ(shift_button()->text(), u"Open Shift"_s);
    sell_rice(u"1000"_s); // no shift yet: the sale belongs to none

    // Cancelling the opening cash opens nothing.
    prompts.doubles.push_back(std::nullopt);
    // The queued nullopt stands for a cancelled amount prompt, so this click must leave the
    // button's text as it was.
    shift_button()->click();
    EXPECT_EQ(prompts.last().title, u"Open Shift"_s);
    // The prompt itself refuses negative opening cash and limits it to two decimals, so those
    // limits are checked here instead of by typing bad amounts.
    EXPECT_EQ(prompts.last_double_limits.min, 0.0);
    EXPECT_EQ(prompts.last_double_limits.decimals, 2);
    EXPECT_EQ(shift_button()->text(), u"Open Shift"_s);

    prompts.doubles.push_back(1000.0);
    shift_button()->click();
    EXPECT_EQ(shift_button()->text(), u"Close Shift"_s);
    ASSERT_TRUE(window->open_shift_id());
    // The id is copied out because the window it came from is destroyed below, and the later
    // checks need it after the shift is closed too.
    const int64_t shift = *window->open_shift_id();
    sell_rice(u"1000"_s);

    // Logging out and in again: a new screen for the same cashier finds the shift open.
    window.reset();
    // Built directly instead of through open_register, with the same user, so whatever the new
    // screen knows about the shift can only come from the database.
    window = std::make_unique<SaleWindow>(user, [] {});
    // The new window needs its own clock. Starting it at 18:30 rather than 18:00 lets the Z
    // report's file name show which window's clock stamped it.
    window->set_clock([this] { return QDateTime(QDate(2026, 3, 14), QTime(18, 30, seconds++)); });
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(shift_button()->text(), u"Close Shift"_s);
    EXPECT_EQ(window->open_shift_id(), shift);

    // Cancelling the close leaves the shift open.
    prompts.dialogs.push_back([](QDialog &d) {
        // The cast is to a reference, so a dialog of another type throws std::bad_cast instead of
        // being answered by mistake.
        dynamic_cast<ShiftCloseDialog &>(d).cancel_button()->click();
    });
    shift_button()->click();
    EXPECT_EQ(shift_button()->text(), u"Close Shift"_s);
    EXPECT_TRUE(open_shift_of(user.id));

    // Filled inside the handlers and checked after the click, because the dialogs exist only while
    // the click is being handled.
    QString figures_shown, z_shown, z_title;
    prompts.dialogs.push_back([&](QDialog &d) {
        auto &close = dynamic_cast<ShiftCloseDialog &>(d);
        figures_shown = close.figures_view()->toPlainText();
        // Counting 1,925.00 against the expected 1,925.29 leaves the drawer 0.29 short, which
        // makes the Z report take its "(short)" wording.
        close.counted_input()->setValue(1925.0);
        close.close_shift_button()->click();
    });
    // Queued second because the preview of the Z report comes after the close dialog has been
    // confirmed.
    prompts.dialogs.push_back([&](QDialog &d) {
        auto &preview = dynamic_cast<ReceiptPreviewDialog &>(d);
        z_title = preview.windowTitle();
        z_shown = preview.text_view()->toPlainText();
        preview.button_box()->button(QDialogButtonBox::Ok)->click();
    });
    shift_button()->click();
    // Proves that both dialogs really appeared. Without it, a preview that never opened would show
    // up only as empty strings further down.
    EXPECT_TRUE(prompts.all_used());
    EXPECT_EQ(shift_button()->text(), u"Open Shift"_s);
    EXPECT_EQ(open_shift_of(user.id), std::nullopt);

    EXPECT_TRUE(figures_shown.contains(u"Expected cash:        Rs. 1,925.29"_s)) << figures_shown.toStdString();
    // The figures were read before an amount was entered, so the dialog must not yet show a
    // counted line.
    EXPECT_FALSE(figures_shown.contains(u"Counted cash"_s));
    const ShiftFigures f = *shift_figures(shift);
    // The sale made before the shift was opened must not be counted, so this is 1 although two
    // sales exist by now.
    EXPECT_EQ(f.sales_count, 1);
    EXPECT_EQ(z_title, u"Z Report"_s);
    EXPECT_EQ(z_shown, build_z_report_text(f));
    EXPECT_TRUE(z_shown.contains(u"Difference (short):       Rs. 0.29"_s)) << z_shown.toStdString();

    // Filed under receipts/ as Z-{id}-{local stamp}.txt, the previewed text exactly.
    const QStringList files =
        QDir(app_path(u"receipts"_s)).entryList({u"Z-*.txt"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The prefix ends in 183, that is hour 18 and the tens digit of the minutes, so it matches
    // 18:30 to 18:39 but not the first window's 18:00. The remaining digits are left open because
    // they depend on how often the clock was read.
    EXPECT_TRUE(files[0].startsWith(u"Z-%1-20260314183"_s.arg(shift))) << files[0].toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(file_bytes(app_path(u"receipts"_s) + u'/' + files[0])),
              z_shown);

    const auto rows = sales();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].shift_id, std::nullopt);
    EXPECT_EQ(rows[1].shift_id, shift);

    // After the close, sales belong to no shift again.
    sell_rice(u"1000"_s);
    ASSERT_EQ(sales().size(), 3u);
    EXPECT_EQ(sales().back().shift_id, std::nullopt);
}

// "Shift Report (X)" reads the open shift's figures without closing it: shown only while the
// cashier's shift is open, filed as X-{id}-{local stamp}.txt and previewed, the shift still open
// and its Z later the same figures with the counted lines.
TEST_F(ShiftScreens, TheXReportReadsTheOpenShiftWithoutClosingIt)
{
    open_register();
    QPushButton *x_button = window->top_bar()->x_report_button();
    // isHidden reports the widget's own hidden flag, so the result does not depend on whether its
    // parent window is on screen.
    EXPECT_TRUE(x_button->isHidden());

    prompts.doubles.push_back(500.0);
    shift_button()->click();
    ASSERT_TRUE(window->open_shift_id());
    const int64_t shift = *window->open_shift_id();
    EXPECT_FALSE(x_button->isHidden());
    sell_rice(u"1000"_s);

    QString x_title, x_shown;
    prompts.dialogs.push_back([&](QDialog &d) {
        auto &preview = dynamic_cast<ReceiptPreviewDialog &>(d);
        x_title = preview.windowTitle();
        x_shown = preview.text_view()->toPlainText();
        preview.button_box()->button(QDialogButtonBox::Ok)->click();
    });
    x_button->click();
    EXPECT_TRUE(prompts.all_used());
    EXPECT_EQ(x_title, u"X Report"_s);
    // Read after the report was shown, so it also proves that producing the X report did not close
    // the shift.
    const ShiftFigures open_figures = *shift_figures(shift);
    EXPECT_TRUE(open_figures.is_open());
    EXPECT_EQ(x_shown, build_x_report_text(open_figures));
    EXPECT_TRUE(x_shown.contains(u"X REPORT \u2014 SHIFT STILL OPEN"_s)) << x_shown.toStdString();
    // 500.00 opening cash + 1,000.00 received - 74.71 change = 1,425.29.
    EXPECT_TRUE(x_shown.contains(u"Expected cash:        Rs. 1,425.29"_s)) << x_shown.toStdString();
    EXPECT_FALSE(x_shown.contains(u"Counted cash"_s));
    EXPECT_EQ(shift_button()->text(), u"Close Shift"_s);

    const QStringList files = QDir(app_path(u"receipts"_s)).entryList({u"X-*.txt"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // This window's clock runs at 18:00, so the stamp goes on with 180, where the Z report of the
    // previous test has 183.
    EXPECT_TRUE(files[0].startsWith(u"X-%1-20260314180"_s.arg(shift))) << files[0].toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(file_bytes(app_path(u"receipts"_s) + u'/' + files[0])),
              x_shown);

    // Closed elsewhere (another screen of the same cashier): the button says so and hides.
    close_shift(shift, user.id, 1425.29);
    x_button->click();
    EXPECT_EQ(prompts.last().title, u"No Open Shift"_s);
    // The failed attempt must also bring the screen up to date: the X button goes away and the
    // shift button offers to open a shift again.
    EXPECT_TRUE(x_button->isHidden());
    EXPECT_EQ(shift_button()->text(), u"Open Shift"_s);
}

// Cash In and Cash Out on the register: shown only while the shift is open, Cash Out asks again
// until it has a reason, the drawer's figures count them, and a slip that cannot print is said
// so without losing what was recorded.
TEST_F(ShiftScreens, CashInAndOutAreRecordedWithTheirReasonAndCounted)
{
    {
        auto s = get_session();
        // Naming a printer that does not exist makes slip printing fail on purpose, so the test
        // can check that the movement is kept anyway. It is committed before the register opens.
        s.exec("INSERT INTO store_settings (id, receipt_printer_name) "
                    "VALUES (1, 'No Such Printer Here')");
        s.commit();
    }
    open_register();
    QPushButton *cash_in = window->cart_panel()->cash_in_button();
    QPushButton *cash_out = window->cart_panel()->cash_out_button();
    EXPECT_TRUE(cash_in->isHidden());
    EXPECT_TRUE(cash_out->isHidden());
    prompts.doubles.push_back(200.0);
    shift_button()->click();
    const int64_t shift = *window->open_shift_id();
    EXPECT_FALSE(cash_in->isHidden());
    EXPECT_FALSE(cash_out->isHidden());

    // Cancelling the amount records nothing.
    prompts.doubles.push_back(std::nullopt);
    // Only an amount is queued here, as a cancelled amount must end the action before a reason is
    // asked for.
    cash_out->click();
    EXPECT_TRUE(shift_figures(shift)->movements.empty());

    // Cash Out: the amount, then a reason, asked again when left empty.
    prompts.doubles.push_back(20.0);
    // The empty text is the first answer and must be refused with a warning; the second answer is
    // then accepted. The characters <, > and & in it check that the reason is stored exactly as
    // typed.
    prompts.texts.push_back(u""_s);
    prompts.texts.push_back(u"Bank <deposit> & change"_s);
    cash_out->click();
    const auto warnings = prompts.of_kind(u"warning"_s);
    // One warning comes from the empty reason and one from the slip. The list is taken before Cash
    // In is pressed, so it covers Cash Out alone.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].title, u"Cash Out"_s);
    EXPECT_EQ(warnings[0].text, u"Say why the cash is taken out."_s);
    EXPECT_EQ(warnings[1].title, u"Slip Not Printed"_s);
    EXPECT_TRUE(warnings[1].text.startsWith(
        u"The cash out of Rs. 20.00 was recorded, but its slip could not be printed:"_s))
        << warnings[1].text.toStdString();

    // Cash In: the reason may be left empty.
    prompts.doubles.push_back(5.5);
    prompts.texts.push_back(u""_s);
    cash_in->click();
    EXPECT_TRUE(prompts.all_used());

    const ShiftFigures f = *shift_figures(shift);
    ASSERT_EQ(f.movements.size(), 2u);
    EXPECT_EQ(f.movements[0].kind, CASH_OUT_KIND);
    EXPECT_EQ(f.movements[0].reason, u"Bank <deposit> & change"_s);
    EXPECT_EQ(f.movements[0].user_id, user.id);
    EXPECT_EQ(f.movements[1].kind, CASH_IN_KIND);
    // An empty reason for Cash In is stored as no value, not as an empty string.
    EXPECT_EQ(f.movements[1].reason, std::nullopt);
    // The amounts are floating point, so the sum is compared within a tiny tolerance instead of
    // for exact equality.
    EXPECT_NEAR(f.expected_cash(), 200 - 20 + 5.5, 1e-9);

    // The Close Shift dialog expects that drawer.
    QString figures_shown;
    prompts.dialogs.push_back([&](QDialog &d) {
        auto &close = dynamic_cast<ShiftCloseDialog &>(d);
        figures_shown = close.figures_view()->toPlainText();
        // Cancelling is enough here: the dialog is opened only to read its figures, and the shift
        // stays open.
        close.cancel_button()->click();
    });
    shift_button()->click();
    EXPECT_TRUE(figures_shown.contains(u"Expected cash:          Rs. 185.50"_s))
        << figures_shown.toStdString();
}

// A cash refund while the shift is open: the Returns screen tells the refund due, and the
// Shifts tab, the open shift's report and Close Shift expect the drawer the Z after closing
// expects.
TEST_F(ShiftScreens, AnOpenShiftCountsTheRefundsItsReturnsShowed)
{
    // The ordinary sale codes are extended with the returns permission, since the same user works
    // in the returns window below.
    open_register(ALL_SALE_CODES + QStringList{u"returns.process"_s});
    prompts.doubles.push_back(100.0);
    shift_button()->click();
    const int64_t shift = *window->open_shift_id();
    sell_rice(u"1000"_s); // 925.29, change 74.71
    sell_rice(u"1000"_s);

    {
        ReturnsWindow returns(user);
        returns.search_field()->setText(u"INV"_s);
        find_button(&returns, u"Search"_s)->click();
        // Both invoices hold one bag at the same price, so the refund is 925.29 whichever of them
        // comes first in the matches.
        returns.match_table()->selectRow(0);
        returns.lines_table()->setCurrentIndex(returns.lines_table()->model()->index(0, 0));
        // Two prompts follow the button: the quantity to return, here one, and then the reason,
        // left blank because it is optional.
        prompts.doubles.push_back(1.0);
        prompts.texts.push_back(QString());
        find_button(&returns, u"Process Return for Selected Item"_s)->click();
    }
    EXPECT_EQ(prompts.of_kind(u"get_text"_s).back().text,
              u"Refund due: Rs. 925.29\n\nReason for return (optional):"_s);
    EXPECT_EQ(prompts.last().title, u"Return Processed"_s);
    EXPECT_EQ(prompts.last().text, u"Return recorded successfully.\nRefund due: Rs. 925.29"_s);

    // 100.00 + 2,000.00 received − 149.42 change − 925.29 refunded.
    const QString expected = u"Rs. 1,025.29"_s;
    const QString expected_line = u"Expected cash:        Rs. 1,025.29"_s;
    {
        ReportsWindow reports(user);
        reports.tabs()->setCurrentIndex(ReportsWindow::SHIFTS);
        QAbstractItemModel *m = reports.table(ReportsWindow::SHIFTS)->model();
        ASSERT_EQ(m->rowCount(), 1);
        // Column 5 is "Expected" in the Shifts table. The Till column counts towards the index
        // even when it is hidden.
        EXPECT_EQ(m->index(0, 5).data().toString(), expected);
        QString preview;
        prompts.dialogs.push_back([&](QDialog &d) {
            preview = dynamic_cast<ReceiptPreviewDialog &>(d).text_view()->toPlainText();
            d.accept();
        });
        QTableView *table = reports.table(ReportsWindow::SHIFTS);
        table->setCurrentIndex(m->index(0, 0));
        // Setting the current index from code does not emit clicked, so the signal is emitted by
        // hand to act as the user's click.
        Q_EMIT table->clicked(table->currentIndex());
        EXPECT_TRUE(preview.contains(expected_line)) << preview.toStdString();
        EXPECT_TRUE(preview.contains(u"- Cash refunds:         Rs. 925.29"_s));
    }

    QString figures_shown, z_shown;
    prompts.dialogs.push_back([&](QDialog &d) {
        auto &close = dynamic_cast<ShiftCloseDialog &>(d);
        figures_shown = close.figures_view()->toPlainText();
        // Counting exactly the expected amount gives a difference of 0.00, so the report line
        // carries no "(short)" remark.
        close.counted_input()->setValue(1025.29);
        close.close_shift_button()->click();
    });
    prompts.dialogs.push_back([&](QDialog &d) {
        z_shown = dynamic_cast<ReceiptPreviewDialog &>(d).text_view()->toPlainText();
        d.accept();
    });
    shift_button()->click();
    EXPECT_TRUE(figures_shown.contains(expected_line)) << figures_shown.toStdString();
    EXPECT_TRUE(z_shown.contains(expected_line)) << z_shown.toStdString();
    EXPECT_TRUE(z_shown.contains(u"Difference:               Rs. 0.00"_s)) << z_shown.toStdString();
    EXPECT_EQ(z_shown, build_z_report_text(*shift_figures(shift)));
}

// Two sales are completed without opening a shift. No shift may be created behind the cashier's
// back and both sales must be stored without a shift id.
TEST_F(ShiftScreens, AShopThatNeverUsesShiftsKeepsThemEmpty)
{
    open_register();
    sell_rice(u"930"_s);
    sell_rice(u"1000"_s);
    auto s = get_session();
    EXPECT_EQ(*dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM shifts"), 0);
    EXPECT_EQ(*dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales WHERE shift_id IS NOT NULL"),
              0);
    EXPECT_EQ(*dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM sales"), 2);
}

TEST_F(ShiftScreens, ShiftsTabListsShiftsOpensTheirZReportAndExports)
{
    open_register();
    prompts.doubles.push_back(100.0);
    shift_button()->click();
    const int64_t shift = *window->open_shift_id();
    sell_rice(u"1000"_s);
    window.reset();

    const User other = make_user(u"Bo"_s, u"cashier"_s, {u"sales.create"_s});
    // The second shift is created through the services, with no window: 50.00 opening cash, no
    // sales and 45.50 counted, so its difference is -4.50.
    const int64_t closed = open_shift(other.id, 50);
    close_shift(closed, other.id, 45.5);

    ReportsWindow w(user);
    w.tabs()->setCurrentIndex(ReportsWindow::SHIFTS);
    EXPECT_EQ(w.tabs()->tabText(ReportsWindow::SHIFTS), u"Shifts"_s);
    // Choosing the tab must load the list exactly once, without a separate request to run the
    // report.
    EXPECT_EQ(w.run_count(ReportsWindow::SHIFTS), 1);
    QAbstractItemModel *m = w.table(ReportsWindow::SHIFTS)->model();
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{u"Cashier"_s, u"Till"_s, u"Opened"_s, u"Closed"_s,
                                    u"Opening Cash"_s, u"Expected"_s, u"Counted"_s,
                                    u"Difference"_s}));
    // One till: no shift names a till, and the column is not shown.
    EXPECT_TRUE(w.table(ReportsWindow::SHIFTS)->isColumnHidden(1));
    ASSERT_EQ(m->rowCount(), 2);
    // Collects the displayed text of a whole row, hidden columns included. It reads the model when
    // called, so it can be used again after the list has been reloaded.
    auto row = [&](int r) {
        QStringList out;
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->index(r, c).data().toString();
        return out;
    };
    // Newest first: Bo's closed shift, then Alice's still open one.
    const ShiftFigures bo = *shift_figures(closed);
    // The times are taken from the stored shift because they vary from run to run, and only their
    // first 16 characters are shown. The empty second entry is the hidden Till column.
    EXPECT_EQ(row(0), (QStringList{u"Bo"_s, QString(), bo.shift.opened_at->left(16),
                                   bo.shift.closed_at->left(16), u"Rs. 50.00"_s, u"Rs. 50.00"_s,
                                   u"Rs. 45.50"_s, u"Rs. -4.50"_s}));
    // mid(3) skips cashier, till and opening time. Expected is 100.00 + 1,000.00 - 74.71 =
    // 1,025.29, while counted and difference stay empty until the shift is closed.
    EXPECT_EQ(row(1).mid(3), (QStringList{u"(open)"_s, u"Rs. 100.00"_s, u"Rs. 1,025.29"_s,
                                          QString(), QString()}));
    // The open shift has no difference yet, so the total is Bo's -4.50 alone.
    EXPECT_EQ(w.summary(ReportsWindow::SHIFTS)->text(),
              u"Shifts: 2   Open: 1   Total Difference: Rs. -4.50"_s);

    // A click opens the shift's report, rebuilt from the database.
    QString shown;
    prompts.dialogs.push_back([&](QDialog &d) {
        auto &preview = dynamic_cast<ReceiptPreviewDialog &>(d);
        EXPECT_EQ(preview.windowTitle(), u"Z Report"_s);
        shown = preview.text_view()->toPlainText();
        d.accept();
    });
    QTableView *table = w.table(ReportsWindow::SHIFTS);
    // Row 1 is the open shift. Its preview is still titled "Z Report", but the text inside is
    // headed as an open shift report.
    table->setCurrentIndex(m->index(1, 3));
    Q_EMIT table->clicked(table->currentIndex());
    EXPECT_EQ(shown, build_z_report_text(*shift_figures(shift)));
    EXPECT_TRUE(shown.contains(u"SHIFT REPORT (OPEN)"_s));

    // Exported like every tab.
    QTemporaryDir dir;
    // The chosen name has no extension, yet the file is read back as shifts.xlsx, so the export
    // has to add it.
    prompts.save_files = {dir.filePath(u"shifts"_s)};
    find_button(w.tabs()->widget(ReportsWindow::SHIFTS), u"Export Excel"_s)->click();
    EXPECT_EQ(prompts.last_save_dir, u"Shifts.xlsx"_s);
    EXPECT_EQ(prompts.last().title, u"Exported"_s);
    const QJsonObject cells = probe_xlsx(dir.filePath(u"shifts.xlsx"_s))[u"cells"_s].toObject();
    EXPECT_EQ(cells[u"A1"_s].toObject()[u"v"_s].toString(), u"Shifts"_s);
    EXPECT_EQ(cells[u"A4"_s].toObject()[u"v"_s].toString(), u"Cashier"_s);
    // The hidden Till column is left out of the file, so "Opened" moves up to column B and
    // Difference lands in G. The title is in row 1, the headers are in row 4 and the data starts
    // in row 5.
    EXPECT_EQ(cells[u"B4"_s].toObject()[u"v"_s].toString(), u"Opened"_s);
    EXPECT_EQ(cells[u"G5"_s].toObject()[u"v"_s].toString(), u"Rs. -4.50"_s);

    // Shifts opened at tills sharing a server name their till, as typed: the column shows, the
    // file has it, and the Z report says it.
    exec_elsewhere("UPDATE shifts SET till_name = 'Front <b>&Till</b>' WHERE id = " +
                   std::to_string(closed));
    // The row was changed behind the window's back, so the list has to be run again before the
    // Till column can appear.
    w.run_shifts();
    EXPECT_FALSE(table->isColumnHidden(1));
    EXPECT_EQ(row(0).mid(0, 2), (QStringList{u"Bo"_s, u"Front <b>&Till</b>"_s}));
    // One named till is enough to show the column; a shift without a till keeps an empty cell
    // there, and its report has no Till line.
    EXPECT_EQ(row(1).at(1), QString());
    EXPECT_TRUE(build_z_report_text(*shift_figures(closed))
                    .contains(u"\nCashier: Bo\nTill: Front <b>&Till</b>\nOpened: "_s));
    EXPECT_FALSE(build_z_report_text(*shift_figures(shift)).contains(u"Till:"_s));
    prompts.save_files = {dir.filePath(u"tills"_s)};
    find_button(w.tabs()->widget(ReportsWindow::SHIFTS), u"Export Excel"_s)->click();
    const QJsonObject with_till =
        probe_xlsx(dir.filePath(u"tills.xlsx"_s))[u"cells"_s].toObject();
    EXPECT_EQ(with_till[u"B4"_s].toObject()[u"v"_s].toString(), u"Till"_s);
    EXPECT_EQ(with_till[u"B5"_s].toObject()[u"v"_s].toString(), u"Front <b>&Till</b>"_s);
    // With Till exported as column B, every later column moves one to the right, so the difference
    // that was in G5 is now in H5.
    EXPECT_EQ(with_till[u"H5"_s].toObject()[u"v"_s].toString(), u"Rs. -4.50"_s);
}

// Compares the reprint with the receipt filed at the time of sale: the text must be the same apart
// from one added duplicate line, and neither the database file nor the receipt file may change.
TEST_F(ShiftScreens, InvoiceViewReprintsTheReceiptWithoutWritingAnything)
{
    open_register();
    sell_rice(u"1000"_s);
    const Sale sale = sales().front();
    const QString receipt_path = receipt_file_path(sale.invoice_no);
    // The filed receipt is read before the reprint, so it can serve both as the base for the
    // expected text and as the proof that the file was not rewritten.
    const QString original = QString::fromLocal8Bit(file_bytes(receipt_path));
    window.reset();

    InvoiceDetailDialog d(nullptr, sale.id);
    ASSERT_NE(d.reprint_button(), nullptr);
    EXPECT_EQ(d.reprint_button()->text(), u"Reprint Receipt"_s);
    // Taken after the dialog has been built and just before the click, so the comparison below
    // covers the reprint alone.
    const QByteArray db_before = file_bytes(app_path(u"pos.db"_s));
    QString shown;
    prompts.dialogs.push_back([&](QDialog &dialog) {
        auto &preview = dynamic_cast<ReceiptPreviewDialog &>(dialog);
        EXPECT_EQ(preview.windowTitle(), u"Receipt Preview"_s);
        EXPECT_NE(preview.print_button(), nullptr);
        shown = preview.text_view()->toPlainText();
        dialog.accept();
    });
    d.reprint_button()->click();
    EXPECT_TRUE(prompts.all_used());

    QStringList expected = original.split(u'\n');
    // Index 1 puts the mark straight after the first line, which here is the whole heading.
    expected.insert(1, u"        *** DUPLICATE ***"_s); // no store profile: the name alone
    EXPECT_EQ(shown.toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(file_bytes(app_path(u"pos.db"_s)), db_before);
    EXPECT_EQ(QString::fromLocal8Bit(file_bytes(receipt_path)), original);

    // Only one sale exists, so id 9999 finds none. The dialog can still be constructed, but it
    // offers no reprint button, and callers must allow for the null pointer.
    InvoiceDetailDialog missing(nullptr, 9999);
    EXPECT_EQ(missing.reprint_button(), nullptr);
}

} // namespace
