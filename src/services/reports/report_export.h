#pragma once

// Writing a report table (its display texts, as the screen shows them) to a PDF file or an
// XLSX workbook. No dialogs here: the screens ask for the path and show the outcome.

#include "services/reports/report_chart.h"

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

// A table handed to an export row by row: its header texts, its number of rows and a reader
// that fills one row's cell texts (one per header; a shorter list leaves the rest empty). A long
// table shown on screen is exported straight from the screen's rows, never copied whole.
struct TableRows {
    QStringList headers;
    qsizetype count = 0;
    std::function<void(qsizetype row, QStringList &cells)> read;
};
// The rows of a table held in memory; the table must outlive the result.
TableRows rows_of(const TableData &table);

// Called now and then with the rows done so far; returning false stops the export.
using Progress = std::function<bool(qsizetype done, qsizetype total)>;

// Prints the report to a PDF file on the printer's default page size, landscape when the table
// has more than 5 columns: the title as a heading, the summary when there is one, then the table
// with a header row repeated on every page. Each text is drawn as it stands (never read as
// markup); a cell too long for its column wraps within it. Pages are drawn and written one at a
// time, so a table of any length takes the memory of one page. Throws std::runtime_error with the
// reason when the file cannot be written or the export is stopped through the progress callback.
// A chart, when given, stands between the summary and the table on the first page, drawn as
// lines, shapes and text.
void write_pdf(const QString &path, const QString &title, const QString &summary,
               const TableRows &table, const Progress &progress = {},
               const report_chart::Chart &chart = {});
void write_pdf(const QString &path, const QString &title, const QString &summary,
               const TableData &table, const Progress &progress = {},
               const report_chart::Chart &chart = {});

// The width of each column in the workbook: min(40, 4 + the longest text among its header and
// cells, in characters).
std::vector<int> xlsx_column_widths(const TableRows &table);
std::vector<int> xlsx_column_widths(const TableData &table);

// The sheet name: the first 31 characters of the title, or "Report" when it is empty.
QString xlsx_sheet_name(const QString &title);

// Writes the workbook: the title bold 14 in A1, the summary in A2 when there is one, a blank
// row, the bold header row, then the rows. Every cell is a text, never a formula, even when it
// starts with "=". Throws std::runtime_error with the writer's reason on failure.
// A chart, when given, is a native chart of the workbook on the same sheet, fed from a small
// table of the plotted values beside the report (one column after its last): a header row level
// with the report's, then one row per point, its name as text and its values as numbers (the
// only numbers of the sheet). The chart stands to the right of that table.
void write_xlsx(const QString &path, const QString &title, const QString &summary,
                const TableRows &table, const Progress &progress = {},
                const report_chart::Chart &chart = {});
void write_xlsx(const QString &path, const QString &title, const QString &summary,
                const TableData &table, const Progress &progress = {},
                const report_chart::Chart &chart = {});

} // namespace report_export
