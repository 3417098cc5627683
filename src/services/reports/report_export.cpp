#include "services/reports/report_export.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include "services/files/xlsx_library.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <system_error>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace report_export
{

QString report_html(const QString &title, const QString &summary, const TableData &table)
{
    return report_html(title, summary, table, 0, static_cast<qsizetype>(table.rows.size()));
}

QString report_html(const QString &title, const QString &summary, const TableData &table,
                    qsizetype first, qsizetype last)
{
    QString html;
    html.reserve((last - first) * 40 * (table.headers.size() + 1) + 512);
    if (first == 0) {
        html += u"<h2>"_s + title.toHtmlEscaped() + u"</h2>"_s;
        if (!summary.isEmpty())
            html += u"<p>"_s + summary.toHtmlEscaped() + u"</p>"_s;
    }
    html += u"<table border='1' cellspacing='0' cellpadding='5' width='100%' "
            u"style='font-size:10pt;'>"_s;
    html += u"<tr>"_s;
    for (const QString &h : table.headers)
        html += u"<th>"_s + h.toHtmlEscaped() + u"</th>"_s;
    html += u"</tr>"_s;
    for (qsizetype r = first; r < last; ++r) {
        html += u"<tr>"_s;
        const QStringList &row = table.rows[static_cast<std::size_t>(r)];
        for (qsizetype c = 0; c < table.headers.size(); ++c)
            html += u"<td>"_s + (c < row.size() ? row[c].toHtmlEscaped() : QString()) + u"</td>"_s;
        html += u"</tr>"_s;
    }
    html += u"</table>"_s;
    return html;
}

namespace
{

// Writes the file through `write` as "{path}.part" and moves it over `path` only once it is
// whole: a failure or a cancelled export leaves a file already at `path` as it was, and no
// part of the new one behind.
void write_whole(const QString &path, const std::function<void(const QString &)> &write)
{
    const QString part = path + u".part"_s;
    QFile::remove(part);
    try {
        write(part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        QFile::remove(part);
        throw std::runtime_error("the file could not be written: " + error.message());
    }
}

void print_pdf(const QString &path, const QString &title, const QString &summary,
               const TableData &table, const Progress &progress)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (table.headers.size() > 5)
        printer.setPageOrientation(QPageLayout::Landscape);

    const auto total = static_cast<qsizetype>(table.rows.size());
    if (total <= PDF_ROWS_PER_DOCUMENT) {
        QTextDocument doc;
        doc.setHtml(report_html(title, summary, table));
        doc.print(&printer);
        if (!printer.isValid() || printer.printerState() == QPrinter::Error)
            throw std::runtime_error("the PDF file could not be written");
        if (progress)
            progress(total, total);
        return;
    }

    // Long tables: each chunk is laid out on the printer's page and drawn page by page.
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the PDF file could not be opened for writing");
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    bool first_page = true;
    for (qsizetype first = 0; first < total; first += PDF_ROWS_PER_DOCUMENT) {
        const qsizetype last = std::min(total, first + PDF_ROWS_PER_DOCUMENT);
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&printer);
        doc.setPageSize(page.size());
        doc.setHtml(report_html(title, summary, table, first, last));
        const int pages = doc.pageCount();
        for (int p = 0; p < pages; ++p) {
            if (!first_page && !printer.newPage())
                throw std::runtime_error("the PDF file could not be written");
            first_page = false;
            painter.save();
            const QRectF view(0, p * page.height(), page.width(), page.height());
            painter.translate(0, -view.top());
            doc.drawContents(&painter, view);
            painter.restore();
        }
        if (progress && !progress(last, total)) {
            painter.end();
            throw std::runtime_error("the export was cancelled");
        }
    }
    if (!painter.end())
        throw std::runtime_error("the PDF file could not be written");
}

} // namespace

void write_pdf(const QString &path, const QString &title, const QString &summary,
               const TableData &table, const Progress &progress)
{
    write_whole(path, [&](const QString &part) { print_pdf(part, title, summary, table, progress); });
}

std::vector<int> xlsx_column_widths(const TableData &table)
{
    std::vector<qsizetype> longest(static_cast<std::size_t>(table.headers.size()), 0);
    auto measure = [&](qsizetype c, const QString &text) {
        auto &l = longest[static_cast<std::size_t>(c)];
        // Characters, not UTF-16 units: a non-BMP character counts once.
        if (text.size() > l)
            l = std::max(l, static_cast<qsizetype>(text.toUcs4().size()));
    };
    for (qsizetype c = 0; c < table.headers.size(); ++c)
        measure(c, table.headers[c]);
    for (const auto &row : table.rows)
        for (qsizetype c = 0; c < std::min(row.size(), table.headers.size()); ++c)
            measure(c, row[c]);
    std::vector<int> widths;
    for (qsizetype l : longest)
        widths.push_back(static_cast<int>(std::min<qsizetype>(40, 4 + l)));
    return widths;
}

QString xlsx_sheet_name(const QString &title)
{
    return title.isEmpty() ? u"Report"_s : title.left(31);
}

namespace
{

struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const { xlsx_library().workbook_close(wb); }
};

void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw std::runtime_error(xlsx_library().lxw_strerror(err));
}

} // namespace

namespace
{

void write_workbook(const QString &path, const QString &title, const QString &summary,
                    const TableData &table, const Progress &progress)
{
    const QByteArray file = QFile::encodeName(path);
    const XlsxLibrary &lib = xlsx_library();
    // Rows go out to disk as they are written (they are written in order, once each), so a
    // year of sales takes no more memory than a day's; the spill files sit beside the export.
    QByteArray spill = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = spill.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(
        lib.workbook_new_opt(file.constData(), &options));
    if (!wb)
        throw std::runtime_error("the workbook could not be created");
    const QByteArray sheet_name = xlsx_sheet_name(title).toUtf8();
    lxw_worksheet *ws = xlsx_library().workbook_add_worksheet(wb.get(), sheet_name.constData());
    if (!ws)
        throw std::runtime_error("invalid worksheet name: " + sheet_name.toStdString());
    lxw_format *title_format = xlsx_library().workbook_add_format(wb.get());
    xlsx_library().format_set_bold(title_format);
    xlsx_library().format_set_font_size(title_format, 14);
    lxw_format *bold = xlsx_library().workbook_add_format(wb.get());
    xlsx_library().format_set_bold(bold);

    // Strings only: worksheet_write_string never turns "=..." into a formula.
    auto put = [&](lxw_row_t r, lxw_col_t c, const QString &text, lxw_format *f) {
        if (text.isEmpty())
            return;
        check(xlsx_library().worksheet_write_string(ws, r, c, text.toUtf8().constData(), f));
    };
    // Widths first: in constant-memory mode the sheet is written out as it goes.
    const auto widths = xlsx_column_widths(table);
    for (std::size_t c = 0; c < widths.size(); ++c)
        check(lib.worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                       widths[c], nullptr));
    lxw_row_t row = 0;
    put(row++, 0, title, title_format);
    if (!summary.isEmpty())
        put(row++, 0, summary, nullptr);
    ++row; // the blank row
    for (qsizetype c = 0; c < table.headers.size(); ++c)
        put(row, static_cast<lxw_col_t>(c), table.headers[c], bold);
    ++row;
    const auto total = static_cast<qsizetype>(table.rows.size());
    qsizetype done = 0;
    for (const auto &cells : table.rows) {
        for (qsizetype c = 0; c < std::min(cells.size(), table.headers.size()); ++c)
            put(row, static_cast<lxw_col_t>(c), cells[c], nullptr);
        ++row;
        if (progress && ++done % 5000 == 0 && !progress(done, total))
            throw std::runtime_error("the export was cancelled");
    }
    check(xlsx_library().workbook_close(wb.release()));
    if (progress)
        progress(total, total);
}

} // namespace

void write_xlsx(const QString &path, const QString &title, const QString &summary,
                const TableData &table, const Progress &progress)
{
    write_whole(path,
                [&](const QString &part) { write_workbook(part, title, summary, table, progress); });
}

} // namespace report_export
