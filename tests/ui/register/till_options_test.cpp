// The till's options on the real sale screen: scale labels through the barcode field and a
// scanner burst into the paid field, the blind count's order of prompts, No Sale and the cart
// changes the shift report counts, and the cash drawer's pulse captured from a real CUPS queue
// (scripts/start-test-printer sets up RAWFILE, whose backend keeps each raw job as a file).

#include "support/sale_screen_fixture.h"

#include "core/database/mapper.h"
#include "core/formatting.h"
#include "services/admin/store_settings.h"
#include "services/files/print_service.h"
#include "services/register/shifts.h"
#include "ui/admin/store_settings_window.h"
#include "ui/customers/returns_window.h"
#include "ui/widgets/receipt_preview_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <set>

using namespace Qt::StringLiterals;

namespace
{

const QString RAW_JOBS = u"/var/spool/larkspan-raw"_s;
const QByteArray PULSE = QByteArray("\x1b\x70\x00\x19\xfa", 5);

QStringList raw_jobs()
{
    return QDir(RAW_JOBS).entryList({u"job-*.bin"_s}, QDir::Files, QDir::Name);
}

// The bytes of the raw jobs that appear within a few seconds beyond those in `before`; waits
// for `count` of them.
std::vector<QByteArray> new_raw_jobs(const QStringList &before, std::size_t count)
{
    std::vector<QByteArray> out;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < until) {
        out.clear();
        for (const QString &name : raw_jobs()) {
            if (before.contains(name))
                continue;
            QFile f(RAW_JOBS + u"/"_s + name);
            if (f.open(QIODevice::ReadOnly))
                out.push_back(f.readAll());
        }
        if (out.size() >= count)
            return out;
        QThread::msleep(50);
    }
    return out;
}

void set_store(bool blind_count, bool drawer, const QString &printer,
               std::vector<ScaleLabelPrefix> prefixes = {})
{
    StoreSettings values = load_store_settings();
    values.blind_count = blind_count;
    values.drawer_through_printer = drawer;
    values.receipt_printer_name = printer;
    save_store_settings(values, prefixes);
}

class TillOptions : public SaleScreenTest
{
protected:
    SaleWindow &open_till(const QStringList &codes = ALL_SALE_CODES)
    {
        SaleWindow &w = open(codes);
        w.set_clock([this] { return QDateTime(QDate(2026, 3, 14), QTime(18, 0, seconds++)); });
        return w;
    }

    static std::vector<RegisterEvent> events()
    {
        auto s = get_session();
        return dbmap::select<RegisterEvent>(s, "ORDER BY id");
    }

    int seconds = 0;
};

// Real-shaped labels, typed into the barcode field and sent by a scanner into the paid field:
// weight and price kinds, item codes with leading zeros, a product priced by volume tiers, a
// wrong check digit, an unknown item and a prefix not in use.
TEST_F(TillOptions, ScaleLabelsAddTheirQuantityToTheCart)
{
    add_product({.name = u"Apples"_s, .barcode = u"12345"_s, .price = 5.00});
    add_product({.name = u"Ham"_s, .barcode = u"42"_s, .price = 12.99});
    add_product({.name = u"Cheese"_s, .price = 21.40, .tax = 5, .sku = u"00077"_s});
    add_product({.name = u"Nuts"_s, .barcode = u"55"_s, .price = 10.00, .tiers = {{1.0, 8.00}}});
    set_store(false, false, {}, {{0, 21, SCALE_PRICE_KIND}, {0, 28, SCALE_WEIGHT_KIND}});

    struct Case {
        const char *what;
        QString code;
        QString product; // empty: refused as not found
        double qty;
        long long line_cents;
    };
    const Case cases[] = {
        {"weight: 1.234 kg at 5.00", u"2812345012345"_s, u"Apples"_s, 1.234, 617},
        {"price 6.50 of ham at 12.99, item 00042", u"2100042006508"_s, u"Ham"_s, 0.5, 650},
        {"price 9.99 of taxed cheese, SKU 00077: 3 decimals would show 10.00", u"2100077009994"_s,
         u"Cheese"_s, 0.444593, 999},
        {"price 12.00 of nuts whose tier is 8.00 from 1", u"2100055012008"_s, u"Nuts"_s, 1.5,
         1200},
        {"wrong check digit", u"2812345012346"_s, {}, 0, 0},
        {"unknown item code", u"2899999010002"_s, {}, 0, 0},
        {"prefix 25 is not in use: a plain code", u"2500042006506"_s, {}, 0, 0},
        {"a zero weight", u"2800042000000"_s, {}, 0, 0},
    };
    for (const bool burst : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (burst ? " (scanner into paid)" : " (typed)"));
            open_till();
            const std::size_t prompts_before = prompts.calls.size();
            if (burst) {
                QLineEdit *paid = window->payment_panel()->paid_amount_input();
                paid->setFocus();
                type_paid(u"50"_s);
                static ulong burst_start = 0;
                ulong at = (burst_start += 100000); // well after any earlier key
                for (const QChar ch : c.code) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(),
                                    Qt::NoModifier, QString(ch));
                    press.setTimestamp(at);
                    QApplication::sendEvent(paid, &press);
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + ch.digitValue(),
                                      Qt::NoModifier, QString(ch));
                    release.setTimestamp(at);
                    QApplication::sendEvent(paid, &release);
                    at += 5;
                }
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, u"\r"_s);
                enter.setTimestamp(at);
                QApplication::sendEvent(paid, &enter);
                EXPECT_EQ(paid->text(), u"50"_s) << "the burst is taken out of the paid field";
            } else {
                scan(c.code);
            }
            if (c.product.isEmpty()) {
                EXPECT_TRUE(window->cart().empty());
                ASSERT_GT(prompts.calls.size(), prompts_before);
                const PromptCall said = prompts.last();
                if (QString::fromLatin1(c.what) == u"a zero weight"_s) {
                    EXPECT_EQ(said.title, u"Scale Label"_s);
                    EXPECT_EQ(said.text, u"This label does not give a quantity of Ham."_s);
                } else {
                    EXPECT_EQ(said.title, u"Not Found"_s);
                    EXPECT_EQ(said.text, u"No product matches '%1'."_s.arg(c.code));
                }
                continue;
            }
            ASSERT_EQ(window->cart().size(), 1u);
            const CartLine &line = window->cart().front();
            EXPECT_EQ(line.product.name, c.product);
            EXPECT_NEAR(line.qty, c.qty, 1e-9);
            EXPECT_EQ(fmt_amount(line.line_total()), fmt_amount(c.line_cents / 100.0));
            EXPECT_EQ(prompts.calls.size(), prompts_before) << "no box for a good label";
        }
    }

    // The same label again adds its weight to the line already there.
    open_till();
    scan(u"2812345012345"_s);
    scan(u"2812345012345"_s);
    ASSERT_EQ(window->cart().size(), 1u);
    EXPECT_NEAR(window->cart().front().qty, 2.468, 1e-9);
}

// Store Setup keeps the options and the prefixes; a shop that sets none sees none.
TEST_F(TillOptions, StoreSetupKeepsTheTillOptions)
{
    User owner = make_user(u"Owner"_s, u"admin"_s, {u"store.manage"_s});
    StoreSettingsWindow setup(owner);
    EXPECT_FALSE(setup.blind_count_check()->isChecked());
    EXPECT_FALSE(setup.drawer_check()->isChecked());
    for (int prefix = FIRST_SCALE_PREFIX; prefix <= LAST_SCALE_PREFIX; ++prefix)
        EXPECT_EQ(setup.scale_prefix_combo(prefix)->currentData().toString(), QString());
    setup.blind_count_check()->setChecked(true);
    setup.drawer_check()->setChecked(true);
    QComboBox *p21 = setup.scale_prefix_combo(21);
    QComboBox *p28 = setup.scale_prefix_combo(28);
    p21->setCurrentIndex(p21->findData(SCALE_PRICE_KIND));
    p28->setCurrentIndex(p28->findData(SCALE_WEIGHT_KIND));
    setup.save_settings();
    EXPECT_EQ(prompts.last().title, u"Saved"_s);

    const StoreSettings kept = load_store_settings();
    EXPECT_EQ(kept.blind_count, true);
    EXPECT_EQ(kept.drawer_through_printer, true);
    const auto prefixes = load_scale_label_prefixes();
    ASSERT_EQ(prefixes.size(), 2u);
    EXPECT_EQ(prefixes[0].prefix, 21);
    EXPECT_EQ(prefixes[0].kind, SCALE_PRICE_KIND);
    EXPECT_EQ(prefixes[1].prefix, 28);
    EXPECT_EQ(prefixes[1].kind, SCALE_WEIGHT_KIND);

    StoreSettingsWindow again(owner);
    EXPECT_TRUE(again.blind_count_check()->isChecked());
    EXPECT_EQ(again.scale_prefix_combo(28)->currentData().toString(), SCALE_WEIGHT_KIND);
    again.scale_prefix_combo(21)->setCurrentIndex(0);
    again.drawer_check()->setChecked(false);
    again.save_settings();
    EXPECT_EQ(load_scale_label_prefixes().size(), 1u);
    EXPECT_EQ(load_store_settings().drawer_through_printer, false);

    // A bad list is refused whole, before anything is written.
    StoreSettings values = load_store_settings();
    for (const std::vector<ScaleLabelPrefix> &bad :
         {std::vector<ScaleLabelPrefix>{{0, 19, SCALE_PRICE_KIND}},
          std::vector<ScaleLabelPrefix>{{0, 22, u"volume"_s}},
          std::vector<ScaleLabelPrefix>{{0, 22, SCALE_PRICE_KIND}, {0, 22, SCALE_WEIGHT_KIND}}})
        EXPECT_THROW(save_store_settings(values, bad), std::invalid_argument);
    EXPECT_EQ(load_scale_label_prefixes().size(), 1u);
}

// With the blind count on, Close Shift asks the counted cash first and shows no expected figure
// before it; the Z then shows expected, counted and the difference. A cashier who only sells
// does not see the expected cash on the X report either; one who reads reports does.
TEST_F(TillOptions, BlindCountAsksTheCashBeforeAnyExpectedFigure)
{
    add_product({.name = u"Rice 5kg"_s, .barcode = u"1002"_s, .price = 925.29});
    set_store(true, false, {});
    open_till({u"sales.create"_s});
    prompts.doubles.push_back(100.0);
    window->top_bar()->shift_button()->click();
    ASSERT_TRUE(window->open_shift_id());
    const int64_t shift = *window->open_shift_id();
    scan(u"1002"_s);
    type_paid(u"1000"_s);
    prompts.dialogs.push_back([](QDialog &d) { d.accept(); });
    QTest::keyClick(window->payment_panel()->paid_amount_input(), Qt::Key_F9);

    QString x_shown;
    prompts.dialogs.push_back([&](QDialog &d) {
        x_shown = dynamic_cast<ReceiptPreviewDialog &>(d).text_view()->toPlainText();
        d.accept();
    });
    window->top_bar()->x_report_button()->click();
    EXPECT_TRUE(x_shown.contains(u"Sales:                           1"_s)) << x_shown.toStdString();
    EXPECT_FALSE(x_shown.contains(u"Expected cash"_s)) << x_shown.toStdString();

    // Close: the counted cash is the first prompt; the Z follows it.
    const std::size_t before = prompts.calls.size();
    prompts.doubles.push_back(1025.0);
    QString z_shown;
    prompts.dialogs.push_back([&](QDialog &d) {
        z_shown = dynamic_cast<ReceiptPreviewDialog &>(d).text_view()->toPlainText();
        d.accept();
    });
    window->top_bar()->shift_button()->click();
    ASSERT_EQ(prompts.calls.size(), before + 2);
    EXPECT_EQ(prompts.calls[before].kind, u"get_double"_s);
    EXPECT_EQ(prompts.calls[before].title, u"Close Shift"_s);
    EXPECT_EQ(prompts.calls[before].text, u"Counted cash in the drawer:"_s);
    EXPECT_EQ(prompts.calls[before + 1].title, u"Z Report"_s);
    EXPECT_FALSE(open_shift_of(user.id));
    EXPECT_EQ(z_shown, build_z_report_text(*shift_figures(shift)));
    for (const QString &line : {u"Expected cash:        Rs. 1,025.29"_s,
                                u"Counted cash:         Rs. 1,025.00"_s,
                                u"Difference (short):       Rs. 0.29"_s})
        EXPECT_TRUE(z_shown.contains(line)) << line.toStdString() << "\n" << z_shown.toStdString();

    // A manager reading the X of their own shift sees the drawer's figures.
    open_till({u"sales.create"_s, u"reports.view"_s});
    prompts.doubles.push_back(50.0);
    window->top_bar()->shift_button()->click();
    prompts.dialogs.push_back([&](QDialog &d) {
        x_shown = dynamic_cast<ReceiptPreviewDialog &>(d).text_view()->toPlainText();
        d.accept();
    });
    window->top_bar()->x_report_button()->click();
    EXPECT_TRUE(x_shown.contains(u"Expected cash:           Rs. 50.00"_s)) << x_shown.toStdString();
}

// The shift report's register lines come from what the cashier did: a line removed, a cart
// cleared (counted and valued as shown), a No Sale (sales.void only, recorded with the user).
TEST_F(TillOptions, RemovedLinesClearedCartsAndNoSaleAreRecorded)
{
    add_product({.name = u"Tea"_s, .barcode = u"2001"_s, .price = 12.50});
    add_product({.name = u"Soap"_s, .barcode = u"2002"_s, .price = 20.00, .tax = 10});
    set_store(false, true, u"No Such Printer Here"_s);
    open_till({u"sales.create"_s});
    EXPECT_FALSE(window->cart_panel()->no_sale_button()->isHidden())
        << "shown while the drawer opens through the printer";
    prompts.doubles.push_back(0.0);
    window->top_bar()->shift_button()->click();
    const int64_t shift = *window->open_shift_id();

    scan(u"2001"_s);
    scan(u"2002"_s);
    scan(u"2002"_s);
    window->cart_panel()->table()->setCurrentCell(0, 0);
    window->remove_selected_line(); // the tea: 12.50
    prompts.questions.push_back(true);
    window->void_cart(); // needs sales.void: nothing happens without it
    EXPECT_EQ(window->cart().size(), 1u);

    window->cart_panel()->no_sale_button()->click();
    EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
    prompts.questions.clear();

    open_till(ALL_SALE_CODES);
    prompts.doubles.push_back(0.0);
    window->top_bar()->shift_button()->click();
    const int64_t second = *window->open_shift_id();
    scan(u"2001"_s);
    scan(u"2002"_s);
    prompts.questions.push_back(true);
    window->void_cart(); // 12.50 + 22.00 shown as the total payable
    EXPECT_TRUE(window->cart().empty());
    window->cart_panel()->no_sale_button()->click();
    // The printer is not there: said, and the No Sale is recorded all the same.
    EXPECT_EQ(prompts.last().title, u"Drawer Not Opened"_s);
    EXPECT_EQ(prompts.last().text, u"The cash drawer could not be opened:\nPrinter 'No Such "
                                   u"Printer Here' is not installed or is offline."_s);

    const auto recorded = events();
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].kind, LINE_REMOVED_EVENT);
    EXPECT_EQ(recorded[0].shift_id, shift);
    EXPECT_NEAR(*recorded[0].amount, 12.5, 1e-9);
    EXPECT_EQ(recorded[1].kind, CART_CLEARED_EVENT);
    EXPECT_EQ(recorded[1].shift_id, second);
    EXPECT_EQ(recorded[1].lines, 2);
    EXPECT_NEAR(*recorded[1].amount, 34.5, 1e-9);
    EXPECT_EQ(recorded[2].kind, NO_SALE_EVENT);
    EXPECT_EQ(recorded[2].user_id, user.id);
    EXPECT_TRUE(recorded[2].created_at);
    const ShiftFigures f = *shift_figures(second);
    EXPECT_EQ(f.no_sales.count, 1);
    EXPECT_EQ(f.carts_cleared.count, 1);
    EXPECT_EQ(shift_figures(shift)->lines_removed.count, 1);

    // Without the drawer option there is no No Sale button.
    set_store(false, false, {});
    open_till();
    EXPECT_TRUE(window->cart_panel()->no_sale_button()->isHidden());
}

class DrawerQueue : public TillOptions
{
protected:
    void SetUp() override
    {
        TillOptions::SetUp();
        ASSERT_TRUE(list_available_printers().contains(u"RAWFILE"_s))
            << "the raw queue is missing: run scripts/start-test-printer";
    }
};

// The pulse reaches the queue as raw bytes; then on the register a cash sale, Cash In, No Sale
// and a cash refund open the drawer, and a card sale and its refund do not. One test: every job
// of the queue lands in the same folder, so two tests watching it at once would see each
// other's jobs.
TEST_F(DrawerQueue, CashSalesAndDrawerActionsSendThePulse)
{
    {
        const QStringList before = raw_jobs();
        open_cash_drawer(u"RAWFILE"_s);
        const auto jobs = new_raw_jobs(before, 1);
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0], PULSE);
    }

    add_product({.name = u"Tea"_s, .barcode = u"2001"_s, .price = 12.50});
    set_store(false, true, u"RAWFILE"_s);
    open_till(ALL_SALE_CODES + QStringList{u"returns.process"_s});
    prompts.doubles.push_back(10.0);
    window->top_bar()->shift_button()->click();

    const auto sell = [&](const QString &method) {
        scan(u"2001"_s);
        QComboBox *pay_by = window->payment_panel()->pay_by_combo();
        pay_by->setCurrentIndex(pay_by->findText(method));
        type_paid(u"12.50"_s);
        prompts.dialogs.push_back([](QDialog &d) { d.accept(); });
        QTest::keyClick(window->payment_panel()->paid_amount_input(), Qt::Key_F9);
    };
    QStringList before = raw_jobs();
    sell(u"Card"_s);
    QThread::msleep(1500);
    EXPECT_EQ(raw_jobs(), before) << "a card sale leaves the drawer shut";

    sell(u"Cash"_s);
    auto jobs = new_raw_jobs(before, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], PULSE);

    // Cash In opens the drawer and prints its slip (a third job on this queue), No Sale opens it.
    before = raw_jobs();
    prompts.doubles.push_back(5.0);
    prompts.texts.push_back(u"float"_s);
    window->cart_panel()->cash_in_button()->click();
    window->cart_panel()->no_sale_button()->click();
    jobs = new_raw_jobs(before, 3);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), PULSE), 2);
    EXPECT_TRUE(prompts.of_kind(u"warning"_s).empty());

    // A return of the cash sale gives its refund back in cash: the drawer opens. The card
    // sale's refund is not cash: it stays shut.
    const auto give_back = [&](int match_row) {
        ReturnsWindow returns(user);
        returns.search_field()->setText(u"INV"_s);
        find_button(&returns, u"Search"_s)->click();
        returns.match_table()->selectRow(match_row);
        returns.lines_table()->setCurrentIndex(returns.lines_table()->model()->index(0, 0));
        prompts.doubles.push_back(1.0);
        prompts.texts.push_back(QString());
        find_button(&returns, u"Process Return for Selected Item"_s)->click();
        EXPECT_EQ(prompts.last().title, u"Return Processed"_s);
    };
    before = raw_jobs();
    // The newest sale first: the cash sale, then the card sale.
    give_back(1);
    QThread::msleep(1500);
    EXPECT_EQ(raw_jobs(), before) << "a card refund leaves the drawer shut";
    give_back(0);
    jobs = new_raw_jobs(before, 1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0], PULSE);
}

} // namespace
