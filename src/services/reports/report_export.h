#pragma once

// Writing a report table (its display texts, as the screen shows them) to a PDF file or an
// XLSX workbook. No dialogs here: the screens ask for the path and show the outcome.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace report_export
{

struct TableData {
    QStringList headers;
    std::vector<QStringList> rows;
};

// Called now and then with the rows done so far; returning false stops the export.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// The report as one HTML text: the title as a level-2 heading, the summary paragraph when there
// is a summary, and the table with a header row. Every text is HTML-escaped, so
// "Bolts <M8> & Nuts" prints as typed.
QString report_html(const QString &title, const QString &summary, const TableData &table);
// The same for rows [first, last) only, with the title and summary only when first is 0.
QString report_html(const QString &title, const QString &summary, const TableData &table,
                    qsizetype first, qsizetype last);

// Rows laid out per document: one QTextDocument lays out a long table in time that grows
// faster than its length, so longer tables are printed in documents of this many rows (each
// starting on a new page and repeating the header row).
constexpr qsizetype PDF_ROWS_PER_DOCUMENT = 1000;

// Prints the report to a PDF file, landscape when the table has more than 5 columns. Throws
// std::runtime_error with the reason when the file cannot be written or the export is
// stopped through the progress callback.
void write_pdf(const QString &path, const QString &title, const QString &summary,
               const TableData &table, const Progress &progress = {});

// The width of each column in the workbook: min(40, 4 + the longest text among its header and
// cells, in characters).
std::vector<int> xlsx_column_widths(const TableData &table);

// The sheet name: the first 31 characters of the title, or "Report" when it is empty.
QString xlsx_sheet_name(const QString &title);

// Writes the workbook: the title bold 14 in A1, the summary in A2 when there is one, a blank
// row, the bold header row, then the rows. Every cell is a text, never a formula, even when it
// starts with "=". Throws std::runtime_error with the writer's reason on failure.
void write_xlsx(const QString &path, const QString &title, const QString &summary,
                const TableData &table, const Progress &progress = {});

} // namespace report_export
