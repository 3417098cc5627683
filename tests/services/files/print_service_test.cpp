#include "services/files/print_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QPageSize>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include "support/no_scheduler_scope.h"
#include "support/pdf_tools.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int pdf_page_count(const QString &pdf)
{
    static const QRegularExpression pages(u"^Pages:\\s+(\\d+)"_s,
                                          QRegularExpression::MultilineOption);
    const auto m = pages.match(run_tool(u"pdfinfo"_s, {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of a PDF as pdftotext sees it, one entry per non-empty line, blanks collapsed.
QStringList text_lines(const QString &pdf)
{
    QStringList out;
    for (const QString &line : run_tool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).split(u'\n'))
        if (const QString t = QString(line).remove(u'\f').simplified(); !t.isEmpty())
            out << t;
    return out;
}

// One word of pdftotext's bounding-box output, in PDF points.
struct Word {
    QString text;
    double x_min, y_min, x_max, y_max;
};

std::vector<Word> pdf_words(const QString &pdf)
{
    const QString html = run_tool(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    static const QRegularExpression word(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re"
        uR"re(([^<]*)</word>)re"_s);
    std::vector<Word> out;
    for (const auto &m : word.globalMatch(html))
        out.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                       m.captured(3).toDouble(), m.captured(4).toDouble()});
    return out;
}

const Word *find_word(const std::vector<Word> &words, const QString &text)
{
    for (const Word &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}

const QString RECEIPT = u"Larkspan Test Shop\n"
                        u"----------------------------------\n"
                        u"#  Item           Qty       Amount\n"
                        u"----------------------------------\n"
                        u"1  Green Tea        2    Rs. 10.00\n"
                        u"2  Oat Biscuits   2.5   Rs. 112.50\n"
                        u"----------------------------------\n"
                        u"Thank you for shopping!"_s;

QString long_receipt(int lines)
{
    QStringList out;
    for (int i = 1; i <= lines; ++i)
        out << u"Line%1 of the long receipt"_s.arg(i, 3, 10, QChar(u'0'));
    return out.join(u'\n');
}




constexpr double PT_PER_MM = 72.0 / 25.4;
constexpr double MARGIN_PT = RECEIPT_MARGIN_MM * PT_PER_MM;
// DejaVu Sans Mono (what "Consolas" falls back to) advances 0.602 em per character.
constexpr double MONO_ADVANCE_EM = 0.602;

} // namespace

TEST(PrintService, PageLayoutByUsableWidth)
{
    struct Case {
        const char *what;
        double width_px, dpi;
        bool wide;
        int font_pt;
    };
    const Case cases[] = {
        {"80 mm roll, 70 mm usable", 700, 254, false, 10},
        {"exactly 100 mm usable is narrow", 1000, 254, false, 10},
        {"just over 100 mm is wide", 1001, 254, true, 14},
        {"A4, 200 mm usable at 1200 dpi", 9449, 1200, true, 14},
        {"just under 100 mm at 1200 dpi", 4724, 1200, false, 10},
        {"no resolution reported", 5000, 0, false, 10},
    };
    for (const Case &c : cases) {
        const ReceiptPageLayout l = receipt_page_layout(c.width_px, c.dpi);
        EXPECT_EQ(l.wide, c.wide) << c.what;
        EXPECT_EQ(l.font_pt, c.font_pt) << c.what;
    }
}

// The receipt as a PDF through QPrinter: the text, the font size, monospace columns and the
// placement on a narrow and on a wide page.
TEST(PrintService, PdfOutputNarrowAndWidePages)
{
    struct Case {
        const char *what;
        QPageSize page;
        double font_pt;
        bool centred;
    };
    const Case cases[] = {
        {"90 mm page, 80 mm usable", QPageSize(QSizeF(90, 200), QPageSize::Millimeter), 10,
         false},
        {"A4 sheet", QPageSize(QPageSize::A4), 14, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString pdf = tmp.filePath(u"receipt.pdf"_s);
        print_receipt_to_pdf(RECEIPT, pdf, c.page);
        EXPECT_EQ(pdf_page_count(pdf), 1);

        // Every line whole, none wrapped; the column spacing is checked on the word boxes below.
        const QStringList got = text_lines(pdf);
        QStringList want;
        for (const QString &line : RECEIPT.split(u'\n'))
            want << line.simplified();
        EXPECT_EQ(got.join(u'\n').toStdString(), want.join(u'\n').toStdString());

        const auto words = pdf_words(pdf);
        const Word *dashes = find_word(words, u"----------------------------------"_s);
        const Word *amount = find_word(words, u"Amount"_s);
        const Word *price = find_word(words, u"112.50"_s);
        const Word *first = find_word(words, u"Larkspan"_s);
        ASSERT_TRUE(dashes && amount && price && first);
        // 34 characters of a fixed-pitch font at the chosen size.
        EXPECT_NEAR((dashes->x_max - dashes->x_min) / 34.0, MONO_ADVANCE_EM * c.font_pt,
                    0.03 * c.font_pt);
        // Right-aligned columns hold only with a fixed pitch.
        EXPECT_NEAR(amount->x_max, price->x_max, 0.5);

        const double page_width_pt = c.page.size(QPageSize::Point).width();
        const double left_space = dashes->x_min - MARGIN_PT;
        const double right_space = page_width_pt - MARGIN_PT - dashes->x_max;
        if (c.centred) {
            EXPECT_NEAR(left_space, right_space, 3.0);
            EXPECT_GT(left_space, 100.0);
        } else {
            EXPECT_NEAR(first->x_min, MARGIN_PT, 1.5);
        }
        EXPECT_NEAR(first->y_min, MARGIN_PT, 0.6 * c.font_pt);
    }
}

// A receipt taller than the page continues on further pages and keeps every line.
TEST(PrintService, LongReceiptContinuesOnNextPages)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(u"long.pdf"_s);
    const QString text = long_receipt(120);
    print_receipt_to_pdf(text, pdf, QPageSize(QSizeF(80, 120), QPageSize::Millimeter));

    const int pages = pdf_page_count(pdf);
    EXPECT_GE(pages, 3);
    const QStringList got = text_lines(pdf);
    EXPECT_EQ(got.join(u'\n').toStdString(), text.toStdString());
    const auto ink = page_ink(pdf);
    ASSERT_EQ(ink.size(), static_cast<size_t>(pages));
    int bands = 0;
    for (const PageInk &p : ink) {
        EXPECT_GT(p.bands, 0);
        bands += p.bands;
    }
    EXPECT_EQ(bands, 120);
}

TEST(PrintService, PdfFileThatCannotBeWritten)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(u"missing-folder/receipt.pdf"_s);
    try {
        print_receipt_to_pdf(RECEIPT, pdf, QPageSize(QPageSize::A4));
        FAIL() << "no error";
    } catch (const PrintError &e) {
        EXPECT_EQ(e.message(), u"Could not write the PDF file '%1'."_s.arg(pdf));
    }
}

// The real CUPS-PDF queue "PDF", set up as the default printer by scripts/start-test-printer.
class CupsPrinting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(list_available_printers().contains(u"PDF"_s))
            << "the CUPS-PDF queue is missing: run scripts/start-test-printer";
    }
};

TEST_F(CupsPrinting, ListsTheQueueAndTheDefault)
{
    EXPECT_EQ(get_default_printer_name(), std::optional<QString>(u"PDF"_s));
}

TEST_F(CupsPrinting, PrintsOnNamedAndDefaultPrinter)
{
    struct Case {
        const char *what;
        std::optional<QString> printer;
    };
    const Case cases[] = {
        {"named printer", u"PDF"_s},
        {"no name: the default printer", std::nullopt},
        {"empty name: the default printer", u""_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString job = unique_job_name();
        print_receipt_text(RECEIPT, c.printer, job);
        const QString pdf = wait_for_cups_pdf(job);
        ASSERT_FALSE(pdf.isEmpty());
        EXPECT_EQ(pdf_page_count(pdf), 1);
        QTemporaryDir tmp;
        const auto pages = page_ink(pdf);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].bands, static_cast<int>(RECEIPT.count(u'\n')) + 1);
        // A sheet is wide: the receipt block stands in the middle of the page.
        const double centre = (pages[0].left + pages[0].right) / 2.0;
        EXPECT_NEAR(centre, pages[0].width / 2.0, 0.03 * pages[0].width);
        QFile::remove(pdf);
    }
}

TEST_F(CupsPrinting, LongReceiptContinuesOnNextPages)
{
    const QString job = unique_job_name();
    print_receipt_text(long_receipt(120), u"PDF"_s, job);
    const QString pdf = wait_for_cups_pdf(job);
    ASSERT_FALSE(pdf.isEmpty());
    QTemporaryDir tmp;
    const auto pages = page_ink(pdf);
    EXPECT_GE(pages.size(), 3u);
    int lines = 0;
    for (const PageInk &p : pages) {
        EXPECT_GT(p.bands, 0);
        lines += p.bands;
    }
    EXPECT_EQ(lines, 120);
    QFile::remove(pdf);
}

TEST(PrintFailures, MessagesOfTheRaisedErrors)
{
    struct Case {
        const char *what;
        bool without_scheduler;
        std::optional<QString> printer;
        QString message;
    };
    const QString no_default = u"No default printer is set up on this PC. Install a printer, or "
                               u"pick one in Store Setup."_s;
    const Case cases[] = {
        {"uninstalled printer", false, u"Till Printer 2"_s,
         u"Printer 'Till Printer 2' is not installed or is offline."_s},
        {"no printers: no name", true, std::nullopt, no_default},
        {"no printers: empty name", true, u""_s, no_default},
        {"no printers: the queue is gone", true, u"PDF"_s,
         u"Printer 'PDF' is not installed or is offline."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<NoSchedulerScope> scope;
        if (c.without_scheduler) {
            scope.emplace();
            ASSERT_TRUE(scope->active());
            EXPECT_EQ(list_available_printers(), QStringList());
            EXPECT_EQ(get_default_printer_name(), std::nullopt);
        }
        try {
            print_receipt_text(RECEIPT, c.printer, unique_job_name());
            ADD_FAILURE() << "printed";
        } catch (const PrintError &e) {
            EXPECT_EQ(e.message().toStdString(), c.message.toStdString());
        }
    }
}
