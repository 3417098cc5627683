/*
 * Drives the receipt preview dialog through its real widgets, from the text it shows to printing
 * and closing, and compares a preview made after a checkout with the receipt on disk. The printer
 * comes from the store_settings table, which a test fills before it clicks Print. Message boxes
 * are read back from prompts.calls, so an empty list means that printing raised no complaint. The
 * successful print cases need a working CUPS-PDF queue and find their output by job name.
 */
#include "ui/widgets/receipt_preview_dialog.h"

#include "support/pdf_tools.h"
#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "services/register/checkout.h"
#include "services/register/receipt.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString RECEIPT = u"Corner Shop\n"
                        u"----------------------------------\n"
                        u"1  Tea              2    Rs. 20.00\n"
                        u"Change:   Rs. 0.00\n"
                        u"Corner Shop"_s;

// CUPS-PDF writes into the PDF folder of the job owner's home as the user database gives it,
// whatever $HOME says.

class ReceiptPreview : public UiTest {
protected:
    // The outer optional decides whether a settings row exists at all, the inner value is the name
    // stored in it, which may be empty. Old rows go first, so the row with id 1 can be inserted
    // again for each case.
    static void configure_printer(const std::optional<OptText> &printer)
    {
        auto s = get_session();
        s.exec("DELETE FROM store_settings");
        if (printer) {
            StoreSettings row;
            row.id = 1;
            row.receipt_printer_name = *printer;
            dbmap::insert(s, row);
        }
        s.commit();
    }
};

} // namespace

TEST_F(ReceiptPreview, ShowsTheReceiptAsPlainText)
{
    ReceiptPreviewDialog d(nullptr, RECEIPT);
    EXPECT_EQ(d.windowTitle(), u"Receipt Preview"_s);
    EXPECT_EQ(d.size(), QSize(420, 520));
    EXPECT_EQ(d.text_view()->toPlainText(), RECEIPT);
    EXPECT_TRUE(d.text_view()->isReadOnly());
    EXPECT_EQ(d.text_view()->styleSheet(), u"font-family: Consolas, monospace; font-size: 11pt;"_s);
    EXPECT_EQ(d.text_view()->font().styleHint(), QFont::Monospace);
    EXPECT_EQ(d.print_button()->text(), u"Print"_s);
    EXPECT_EQ(d.print_button()->styleSheet(), u"background-color: #16a34a;"_s);
    EXPECT_EQ(d.button_box()->standardButtons(), QDialogButtonBox::Ok);

    // Enter closes the preview without printing.
    d.show();
    // The key goes to the text view, so Return has to close the dialog even when the receipt text
    // receives it.
    QTest::keyClick(d.text_view(), Qt::Key_Return);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(prompts.calls.empty());
}

// Each click on Print is one more copy on the configured printer, or on the system's default
// printer when none is configured (the CUPS-PDF queue "PDF" here).
TEST_F(ReceiptPreview, PrintsOnTheConfiguredOrDefaultPrinter)
{
    struct Case {
        const char *what;
        std::optional<OptText> configured; // none: no store profile row
        int clicks;
    };
    const Case cases[] = {
        {"configured printer, two copies", OptText(u"PDF"_s), 2},
        {"no store profile: default printer", std::nullopt, 1},
        {"empty printer name: default printer", OptText(u""_s), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        configure_printer(c.configured);
        // A fresh UUID in each job name keeps files of earlier cases or runs out of the count
        // below.
        const QString job = u"LarkspanPreview_"_s + QUuid::createUuid().toString(QUuid::Id128);
        ReceiptPreviewDialog d(nullptr, RECEIPT, job);
        for (int i = 0; i < c.clicks; ++i)
            d.print_button()->click();
        // The streamed message is evaluated only when the check fails, so last() is not called on
        // an empty list.
        EXPECT_TRUE(prompts.calls.empty()) << prompts.last().text.toStdString();
        // Printing finishes outside this process, so the files are waited for: two clicks in the
        // first case must give two PDFs.
        const QStringList files = wait_for_cups_pdfs(job, c.clicks);
        EXPECT_EQ(files.size(), c.clicks);
        for (const QString &f : files)
            QFile::remove(f);
    }
}

TEST_F(ReceiptPreview, PrintFailureIsShownAndTheDialogStaysOpen)
{
    configure_printer(OptText(u"Old Till"_s));
    ReceiptPreviewDialog d(nullptr, RECEIPT);
    d.show();
    d.print_button()->click();
    d.print_button()->click();
    // The second click proves that a failed print leaves the button usable: each click gives its
    // own box.
    ASSERT_EQ(prompts.calls.size(), 2u);
    for (const PromptCall &call : prompts.calls) {
        EXPECT_EQ(call.kind, u"critical"_s);
        EXPECT_EQ(call.title, u"Print Failed"_s);
        EXPECT_EQ(call.text, u"Printer 'Old Till' is not installed or is offline."_s);
    }
    EXPECT_TRUE(d.isVisible());
    d.button_box()->button(QDialogButtonBox::Ok)->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
}

// After a checkout the preview, run through the prompter, shows exactly the receipt file.
TEST_F(ReceiptPreview, PreviewEqualsTheReceiptFile)
{
    CheckoutInput in;
    {
        auto s = get_session();
        Product p;
        p.sku = u"T1"_s;
        p.name = u"Green Tea Leaves 250g"_s;
        p.sale_price = 10;
        dbmap::insert(s, p);
        s.commit();
        // Two units at a price of 10 make a total of 20; the 50 in cash paid below then leaves the
        // change of 30 checked at the end.
        in.lines.emplace_back(make_snapshot(p, {}), 2);
    }
    in.totals = compute_totals(in.lines, 0);
    in.cashier_id = make_user(u"Amina"_s, u"cashier"_s, {u"sales.create"_s}).id;
    in.cashier_name = u"Amina"_s;
    const CheckoutOutcome out = checkout_single_tender(in, u"Cash"_s, 50);
    ASSERT_TRUE(out.recorded());

    QString shown;
    // Queued before exec() runs, since the callback reads the text and closes the dialog from
    // inside that call; its accept() is the result exec() returns.
    prompts.dialogs.push_back([&](QDialog &dlg) {
        shown = static_cast<ReceiptPreviewDialog &>(dlg).text_view()->toPlainText();
        dlg.accept();
    });
    ReceiptPreviewDialog preview(nullptr, out.receipt_text, out.invoice_no);
    EXPECT_EQ(prompter().exec(preview), QDialog::Accepted);
    EXPECT_EQ(prompts.last().title, u"Receipt Preview"_s);

    QFile file(receipt_file_path(out.invoice_no));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(), shown.toStdString());
    // The name is cut to its first 14 characters, "Green Tea Leav", which keeps the quantity in
    // the same column as in the short "Tea" line of RECEIPT.
    EXPECT_TRUE(shown.contains(u"\n1  Green Tea Leav   2    Rs. 20.00\n"_s));
    EXPECT_TRUE(shown.contains(u"\nChange:   Rs. 30.00\n"_s));
}
