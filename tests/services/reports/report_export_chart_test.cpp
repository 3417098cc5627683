// Report exports with their chart, read as a user's tools read them: the PDF's first page through
// pdftotext (the axis labels are text, so the chart is drawn, not pasted as a picture) and
// pdfimages; the workbook through openpyxl (a chart part whose series name the plotted cells,
// which alone hold numbers).

#include "support/app_fixture.h"
#include "support/pdf_tools.h"

#include "services/reports/report_export.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using report_export::TableData;

namespace
{

// A week across a month end with two days without sales, as the Sales Report plots it.
report_chart::Chart week_chart()
{
    report_chart::Chart c;
    c.point_header = u"Date"_s;
    c.points = {u"2026-01-30"_s, u"2026-01-31"_s, u"2026-02-01"_s, u"2026-02-02"_s};
    c.series.push_back({u"Sales"_s, {50, 0, 0, 1234.5}});
    c.counts = {2, 0, 0, 1};
    return c;
}

TableData sales_table(int rows)
{
    TableData t;
    t.headers = {u"Invoice"_s, u"Total"_s};
    for (int r = 0; r < rows; ++r)
        t.rows.push_back({u"INV-%1"_s.arg(r), u"Rs. 1.00"_s});
    return t;
}

using ReportExportChart = DbTest;

TEST_F(ReportExportChart, PdfDrawsTheChartAboveTheTableOnPageOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"sales.pdf"_s);
    report_export::write_pdf(path, u"Sales Report"_s, u"Sales: 3"_s, sales_table(3), {},
                             week_chart());
    const QString page_one =
        run_tool(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, path, u"-"_s});
    // The value axis in the store's money format, the days along the bottom.
    for (const QString &label : {u"Rs. 0.00"_s, u"Rs. 1,000.00"_s, u"Rs. 1,500.00"_s,
                                 u"2026-01-30"_s, u"2026-02-02"_s, u"INV-2"_s})
        EXPECT_TRUE(page_one.contains(label)) << label.toStdString() << "\n"
                                              << page_one.toStdString();
    // The day labels stand above the table's header.
    const QString words =
        run_tool(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, path, u"-"_s});
    auto top_of = [&](const QString &word) {
        const auto m = QRegularExpression(u"yMin=\"([\\d.]+)\"[^>]*>"_s +
                                          QRegularExpression::escape(word) + u"<"_s)
                           .match(words);
        EXPECT_TRUE(m.hasMatch()) << word.toStdString();
        return m.captured(1).toDouble();
    };
    EXPECT_LT(top_of(u"2026-02-02"_s), top_of(u"Invoice"_s));
    EXPECT_LT(top_of(u"Sales"_s), top_of(u"2026-02-02"_s)); // the heading, then the chart
    // Lines and shapes, no picture.
    const QStringList images =
        run_tool(u"pdfimages"_s, {u"-list"_s, path}).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(images.size(), 2) << images.join(u'\n').toStdString(); // the two header lines
}

TEST_F(ReportExportChart, PdfWithoutAChartStartsTheTableUnderTheHeading)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"plain.pdf"_s);
    report_export::write_pdf(path, u"Sales Report"_s, {}, sales_table(2));
    const QString text = run_tool(u"pdftotext"_s, {path, u"-"_s});
    EXPECT_FALSE(text.contains(u"Rs. 0.00"_s));
    EXPECT_TRUE(text.contains(u"INV-1"_s));
}

// The active sheet's charts (type, series references) and every cell that is not text.
QJsonObject probe_charts(const QString &path)
{
    static const QString script = uR"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
charts = []
for ch in ws._charts:
    series = []
    for s in ch.series:
        cat = s.cat.strRef or s.cat.numRef
        series.append({"values": s.val.numRef.f, "categories": cat.f,
                       "name": s.tx.strRef.f if s.tx and s.tx.strRef else ""})
    # openpyxl names the axes by kind: x the names (categories), y the values.
    value_format = ch.y_axis.numFmt.formatCode if ch.y_axis.numFmt else ""
    charts.append({"type": ch.tagname, "series": series,
                   "names_order": ch.x_axis.scaling.orientation,
                   "values_order": ch.y_axis.scaling.orientation,
                   "values_format": value_format})
numbers = {}
texts = {}
for row in ws.iter_rows():
    for c in row:
        if c.value is None:
            continue
        if c.data_type == "n":
            numbers[c.coordinate] = c.value
        else:
            texts[c.coordinate] = str(c.value)
print(json.dumps({"charts": charts, "numbers": numbers, "texts": texts}))
)PY"_s;
    const QString out = run_tool(u"/usr/bin/python3"_s, {u"-c"_s, script, path});
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

TEST_F(ReportExportChart, WorkbookHoldsANativeChartOfThePlottedCells)
{
    QTemporaryDir dir;
    struct Case {
        int table_rows;    // fewer and more rows than points
        const char *title; // a sheet name that needs quoting
    } cases[] = {{2, "Sales Report"}, {6, "Profit & Loss's"}};
    for (const Case &c : cases) {
        const QString title = QString::fromUtf8(c.title);
        const QString path = dir.filePath(u"sales%1.xlsx"_s.arg(c.table_rows));
        report_export::write_xlsx(path, title, u"Sales: 3"_s, sales_table(c.table_rows), {},
                                  week_chart());
        const QJsonObject probe = probe_charts(path);
        const QJsonArray charts = probe[u"charts"_s].toArray();
        ASSERT_EQ(charts.size(), 1) << c.title;
        EXPECT_EQ(charts[0][u"type"_s].toString(), u"lineChart"_s);
        const QJsonArray series = charts[0][u"series"_s].toArray();
        ASSERT_EQ(series.size(), 1);
        // The report's headers are in row 4 (a summary is given), columns A and B; the plotted
        // table starts one column after, level with them.
        QString sheet = title;
        sheet.replace(u"'"_s, u"''"_s);
        const QString quoted = u"'"_s + sheet + u"'"_s;
        EXPECT_EQ(series[0][u"values"_s].toString(), quoted + u"!$E$5:$E$8"_s);
        EXPECT_EQ(series[0][u"categories"_s].toString(), quoted + u"!$D$5:$D$8"_s);
        EXPECT_EQ(series[0][u"name"_s].toString(), quoted + u"!$E$4"_s);
        const QJsonObject numbers = probe[u"numbers"_s].toObject();
        EXPECT_EQ(numbers.keys(), (QStringList{u"E5"_s, u"E6"_s, u"E7"_s, u"E8"_s}));
        EXPECT_EQ(numbers[u"E5"_s].toDouble(), 50);
        EXPECT_EQ(numbers[u"E8"_s].toDouble(), 1234.5);
        const QJsonObject texts = probe[u"texts"_s].toObject();
        EXPECT_EQ(texts[u"D4"_s].toString(), u"Date"_s);
        EXPECT_EQ(texts[u"E4"_s].toString(), u"Sales"_s);
        EXPECT_EQ(texts[u"D6"_s].toString(), u"2026-01-31"_s);
        EXPECT_EQ(texts[u"A5"_s].toString(), u"INV-0"_s);
        EXPECT_EQ(texts[u"B5"_s].toString(), u"Rs. 1.00"_s);
    }
}

TEST_F(ReportExportChart, WorkbookCharts)
{
    // Bars for rankings (the first name at the top: the names' axis reversed, never the
    // values'), columns for over and short, one series each per plotted column; the values'
    // axis in the money format wherever it stands.
    QTemporaryDir dir;
    struct Case {
        report_chart::Kind kind;
        int series;
        const char *type;
        const char *names_order;
    } cases[] = {{report_chart::Kind::HORIZONTAL_BARS, 1, "barChart", "maxMin"},
                 {report_chart::Kind::COLUMNS_AROUND_ZERO, 1, "barChart", "minMax"},
                 {report_chart::Kind::DAILY_LINES, 3, "lineChart", "minMax"}};
    for (const Case &c : cases) {
        report_chart::Chart chart = week_chart();
        chart.kind = c.kind;
        while (int(chart.series.size()) < c.series)
            chart.series.push_back({u"More"_s, {-1, 2, -3, 4}});
        const QString path = dir.filePath(u"k%1.xlsx"_s.arg(int(c.kind)));
        report_export::write_xlsx(path, u"Report"_s, {}, sales_table(1), {}, chart);
        const QJsonObject probe = probe_charts(path);
        const QJsonArray charts = probe[u"charts"_s].toArray();
        ASSERT_EQ(charts.size(), 1);
        EXPECT_EQ(charts[0][u"type"_s].toString(), QString::fromLatin1(c.type));
        EXPECT_EQ(charts[0][u"names_order"_s].toString(), QString::fromLatin1(c.names_order));
        EXPECT_EQ(charts[0][u"values_order"_s].toString(), u"minMax"_s);
        EXPECT_TRUE(charts[0][u"values_format"_s].toString().contains(u"Rs."_s))
            << charts[0][u"values_format"_s].toString().toStdString();
        EXPECT_EQ(charts[0][u"series"_s].toArray().size(), c.series);
        EXPECT_EQ(probe[u"numbers"_s].toObject().size(), 4 * c.series);
    }
}

TEST_F(ReportExportChart, WorkbookWithoutAChartHasOnlyTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"plain.xlsx"_s);
    report_export::write_xlsx(path, u"Report"_s, {}, sales_table(3));
    const QJsonObject probe = probe_charts(path);
    EXPECT_TRUE(probe[u"charts"_s].toArray().isEmpty());
    EXPECT_TRUE(probe[u"numbers"_s].toObject().isEmpty());
    EXPECT_EQ(probe[u"texts"_s].toObject().size(), 1 + 2 + 3 * 2);
}

} // namespace
