// Report export as the user's tools see the files: PDF text through pdftotext and page sizes
// through pdfinfo, XLSX cells, types, fonts and widths through openpyxl.

#include "support/pdf_tools.h"
#include "support/xlsx_probe.h"

#include "services/reports/report_export.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using report_export::TableData;

namespace
{

TableData table_of(int columns, int rows)
{
    TableData t;
    for (int c = 0; c < columns; ++c)
        t.headers << u"H%1"_s.arg(c);
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << u"r%1c%2"_s.arg(r).arg(c);
        t.rows.push_back(cells);
    }
    return t;
}

// "842 x 595 pts (A4)" -> true for a page wider than tall.
bool landscape(const QString &pdf)
{
    const QString info = run_tool(u"pdfinfo"_s, {pdf});
    const auto m = QRegularExpression(u"Page size:\\s+([\\d.]+) x ([\\d.]+)"_s).match(info);
    EXPECT_TRUE(m.hasMatch()) << info.toStdString();
    return m.captured(1).toDouble() > m.captured(2).toDouble();
}

QString pdf_text(const QString &pdf)
{
    return run_tool(u"pdftotext"_s, {pdf, u"-"_s});
}

TEST(ReportPdf, ShowsTextAsTypedAndTurnsWideTablesToLandscape)
{
    QTemporaryDir dir;
    for (int columns : {5, 6}) {
        TableData t = table_of(columns, 3);
        t.rows[1][0] = u"Bolts <M8> & Nuts"_s;
        const QString path = dir.filePath(u"r%1.pdf"_s.arg(columns));
        report_export::write_pdf(path, u"Sales Report"_s, u"Sales: 3   Total: Rs. 1.00"_s, t);
        const QString text = pdf_text(path);
        EXPECT_TRUE(text.contains(u"Sales Report"_s));
        EXPECT_TRUE(text.contains(u"Sales: 3"_s));
        EXPECT_TRUE(text.contains(u"Bolts <M8> & Nuts"_s)) << text.toStdString();
        EXPECT_TRUE(text.contains(u"r2c%1"_s.arg(columns - 1)));
        EXPECT_EQ(landscape(path), columns > 5) << columns;
    }
}

int page_count(const QString &pdf)
{
    const QString info = run_tool(u"pdfinfo"_s, {pdf});
    return QRegularExpression(u"Pages:\\s+(\\d+)"_s).match(info).captured(1).toInt();
}

TEST(ReportPdf, LongTablesRepeatTheHeaderOnEveryPageAndKeepEveryRow)
{
    QTemporaryDir dir;
    const int rows = 2017;
    const TableData t = table_of(6, rows);
    const QString path = dir.filePath(u"long.pdf"_s);
    std::vector<qsizetype> seen;
    report_export::write_pdf(path, u"Long"_s, u"Summary"_s, t,
                             [&](qsizetype done, qsizetype total) {
                                 EXPECT_EQ(total, rows);
                                 seen.push_back(done);
                                 return true;
                             });
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), rows);
    const QString text = pdf_text(path);
    for (int r = 0; r < rows; ++r)
        ASSERT_TRUE(text.contains(u"r%1c5\n"_s.arg(r)) || text.contains(u"r%1c5 "_s.arg(r))) << r;
    EXPECT_EQ(text.count(u"Summary"_s), 1);
    EXPECT_TRUE(landscape(path));
    const int pages = page_count(path);
    EXPECT_GT(pages, 20);
    EXPECT_EQ(text.count(u"H5"_s), pages) << "the header row on every page";
}

// A text too long for its column wraps inside it: every word is printed, none runs into the
// next column, and the table still fits the page's width.
TEST(ReportPdf, LongTextsWrapWithinTheirColumn)
{
    QTemporaryDir dir;
    TableData t = table_of(4, 3);
    QStringList words;
    for (int i = 0; i < 30; ++i)
        words << u"word%1"_s.arg(i);
    const QString long_word = QString(120, u'x') + u"END"_s;
    t.rows[0][1] = words.join(u' ');
    t.rows[1][1] = long_word;
    t.rows[2][1] = u"Tab\there & <b>not bold</b>"_s;
    const QString path = dir.filePath(u"wrap.pdf"_s);
    report_export::write_pdf(path, u"T"_s, {}, t);
    const QString text = run_tool(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    for (const QString &w : words)
        EXPECT_TRUE(text.contains(w)) << w.toStdString();
    EXPECT_EQ(text.count(u'x'), 120);
    EXPECT_TRUE(text.contains(u"END"_s));
    EXPECT_TRUE(text.contains(u"<b>not bold</b>"_s));
    // The next column's texts stay in a column of their own: no printed line has a wrapped
    // word of the second column after them.
    for (const QString &line : text.split(u'\n')) {
        EXPECT_FALSE(QRegularExpression(u"r\\dc2.*(word|x|END|bold)"_s).match(line).hasMatch())
            << line.toStdString();
    }
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(text.contains(u"r%1c2 r%1c3"_s.arg(r)));
    EXPECT_EQ(page_count(path), 1);
}

// An export stopped at its very last step (the last chunk of a long PDF, the last rows of a
// workbook) throws and leaves no file: neither a new one, nor a part, nor a change to a file
// that was there before.
TEST(ReportExport, AnExportCancelledAtTheEndLeavesNoFile)
{
    // PDF: progress every 1,000 rows and at the end; XLSX: progress every 5,000 rows.
    const TableData for_pdf = table_of(3, 2017);
    const TableData for_xlsx = table_of(3, 10000);
    int calls = 0;
    const auto stop_at_the_end = [&](qsizetype done, qsizetype total) {
        ++calls;
        return done < total;
    };
    struct Case {
        const char *what;
        QString name;
        std::function<void(const QString &, const report_export::Progress &)> write;
    };
    const Case cases[] = {
        {"pdf", u"r.pdf"_s,
         [&](const QString &path, const report_export::Progress &p) {
             report_export::write_pdf(path, u"T"_s, {}, for_pdf, p);
         }},
        {"xlsx", u"r.xlsx"_s,
         [&](const QString &path, const report_export::Progress &p) {
             report_export::write_xlsx(path, u"T"_s, {}, for_xlsx, p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(c.name);
        calls = 0;
        EXPECT_THROW(c.write(path, stop_at_the_end), std::runtime_error);
        EXPECT_GE(calls, 2) << "stopped at the last step, not the first";
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
        earlier.close();
        EXPECT_THROW(c.write(path, stop_at_the_end), std::runtime_error);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{c.name});
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("an earlier export"));
    }
}

TEST(ReportPdf, AnUnwritablePathFails)
{
    EXPECT_THROW(
        report_export::write_pdf(u"/nonexistent-folder/x.pdf"_s, u"T"_s, {}, table_of(2, 1)),
        std::runtime_error);
}

TEST(ReportXlsx, ColumnWidthsAndSheetNames)
{
    TableData t;
    t.headers = {u"Abc"_s, u"Name"_s, u""_s};
    t.rows = {{u"x"_s, QString(50, u'n'), u"€€"_s}, {u"yy"_s, u"short"_s}};
    EXPECT_EQ(report_export::xlsx_column_widths(t), (std::vector<int>{7, 40, 6}));
    EXPECT_EQ(report_export::xlsx_sheet_name(u"Profit and Loss"_s), u"Profit and Loss"_s);
    EXPECT_EQ(report_export::xlsx_sheet_name({}), u"Report"_s);
    EXPECT_EQ(report_export::xlsx_sheet_name(QString(40, u'x')).size(), 31);
}

TEST(ReportXlsx, ReadBackWithOpenpyxl)
{
    QTemporaryDir dir;
    TableData t;
    t.headers = {u"Product"_s, u"Qty"_s, u"Revenue"_s};
    t.rows = {{u"=1+2"_s, u"2"_s, u"Rs. 2,345.50"_s},
              {u"Bolts <M8> & Nuts"_s, QString(), u"@SUM(A1)"_s}};
    struct Case {
        QString summary;
        int header_row;
    } cases[] = {{u"Sales: 2   Total: Rs. 9.00"_s, 4}, {QString(), 3}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(u"r%1.xlsx"_s.arg(c.header_row));
        report_export::write_xlsx(path, u"Sales Report"_s, c.summary, t);
        const QJsonObject book = probe_xlsx(path);
        const QJsonObject cells = book[u"cells"_s].toObject();
        auto cell = [&](const QString &ref) { return cells[ref].toObject(); };
        EXPECT_EQ(book[u"active"_s].toString(), u"Sales Report"_s);
        EXPECT_EQ(cell(u"A1"_s)[u"v"_s].toString(), u"Sales Report"_s);
        EXPECT_TRUE(cell(u"A1"_s)[u"b"_s].toBool());
        EXPECT_EQ(cell(u"A1"_s)[u"sz"_s].toDouble(), 14.0);
        if (!c.summary.isEmpty()) {
            EXPECT_EQ(cell(u"A2"_s)[u"v"_s].toString(), c.summary);
        }
        EXPECT_FALSE(cells.contains(u"A%1"_s.arg(c.header_row - 1))); // the blank row
        const int h = c.header_row;
        EXPECT_EQ(cell(u"A%1"_s.arg(h))[u"v"_s].toString(), u"Product"_s);
        EXPECT_TRUE(cell(u"C%1"_s.arg(h))[u"b"_s].toBool());
        // Texts stay texts: "=1+2" is not a formula, an amount is not a number.
        EXPECT_EQ(cell(u"A%1"_s.arg(h + 1))[u"v"_s].toString(), u"=1+2"_s);
        EXPECT_EQ(cell(u"A%1"_s.arg(h + 1))[u"t"_s].toString(), u"s"_s);
        EXPECT_EQ(cell(u"B%1"_s.arg(h + 1))[u"t"_s].toString(), u"s"_s);
        EXPECT_FALSE(cell(u"B%1"_s.arg(h + 1))[u"b"_s].toBool());
        EXPECT_EQ(cell(u"A%1"_s.arg(h + 2))[u"v"_s].toString(), u"Bolts <M8> & Nuts"_s);
        EXPECT_FALSE(cells.contains(u"B%1"_s.arg(h + 2))); // an empty text, an empty cell
        EXPECT_EQ(book[u"max_row"_s].toInt(), h + 2);
        // Widths 21 ("Bolts <M8> & Nuts" + 4), 7 ("Qty" + 4) and 16, as Excel stores them
        // (the width plus a little padding).
        const QJsonObject widths = book[u"widths"_s].toObject();
        for (auto [col, w] : {std::pair{u"A"_s, 21}, {u"B"_s, 7}, {u"C"_s, 16}}) {
            EXPECT_GE(widths[col].toDouble(), w) << col.toStdString();
            EXPECT_LT(widths[col].toDouble(), w + 1) << col.toStdString();
        }
    }
}

TEST(ReportXlsx, AnUnwritablePathFails)
{
    EXPECT_THROW(
        report_export::write_xlsx(u"/nonexistent-folder/x.xlsx"_s, u"T"_s, {}, table_of(2, 1)),
        std::runtime_error);
}

} // namespace
