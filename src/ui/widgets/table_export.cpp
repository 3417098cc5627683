/*
 * Turns the table a view displays into headers and rows of text, and saves them as a PDF or an
 * Excel file. The texts come from the view's model under the default display role, so a cell
 * exports what the model would show. There are two ways through: one copies the whole table into
 * memory, the other hands the writer a function that fetches one row at a time. Both exports
 * follow the same path: ask for a file name, build the row reader, write under a progress dialog,
 * then report success or the error.
 */
#include "ui/widgets/table_export.h"

#include "ui/widgets/prompter.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QProgressDialog>
#include <QTableView>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

// The model's columns the table shows, left to right: a column the table hides (one with
// nothing to show in this shop) is left out of the file too.
std::vector<int> shown_columns(const QAbstractItemView &table, const QAbstractItemModel &model)
{
    // A view that is not a QTableView gives null here, and then no column counts as hidden.
    const auto *grid = qobject_cast<const QTableView *>(&table);
    std::vector<int> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        if (!grid || !grid->isColumnHidden(c))
            columns.push_back(c);
    return columns;
}

} // namespace

// Copies every row at once, so the result no longer depends on the view or its model. Headers and
// cells are read through the same column list, which keeps them lined up. A view without a model
// gives empty data.
report_export::TableData get_table_data(const QAbstractItemView &table)
{
    report_export::TableData data;
    const QAbstractItemModel *model = table.model();
    if (!model)
        return data;
    const std::vector<int> columns = shown_columns(table, *model);
    const int rows = model->rowCount();
    for (int c : columns)
        data.headers << model->headerData(c, Qt::Horizontal).toString();
    data.rows.reserve(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        QStringList cells;
        cells.reserve(qsizetype(columns.size()));
        for (int c : columns)
            cells << model->index(r, c).data().toString();
        data.rows.push_back(std::move(cells));
    }
    return data;
}

namespace
{

// The table's texts as shown, read row by row as the export goes: a long report is never
// copied whole. A row that is no longer there reads as empty.
report_export::TableRows rows_of_view(const QAbstractItemView &table)
{
    report_export::TableRows rows;
    const QAbstractItemModel *model = table.model();
    if (!model)
        return rows;
    std::vector<int> columns = shown_columns(table, *model);
    for (int c : columns)
        rows.headers << model->headerData(c, Qt::Horizontal).toString();
    rows.count = model->rowCount();
    // The reader keeps a bare pointer to the model, so the model must outlive it. The column list
    // is fixed here, matching the headers already read, while the row count is checked again on
    // each call because rows may go during the export. Cells are appended to the list passed in,
    // which is not cleared first.
    rows.read = [model, columns = std::move(columns)](qsizetype r, QStringList &cells) {
        if (r >= model->rowCount())
            return;
        for (int c : columns)
            cells << model->index(int(r), c).data().toString();
    };
    return rows;
}

// Asks for the file; nullopt when the user cancelled or there is nothing to export.
std::optional<std::pair<QString, report_export::TableRows>>
prepare(QWidget *parent, const QAbstractItemView &table, const QString &caption,
        const QString &default_name, const QString &filter, const QString &suffix)
{
    QString path = prompter().get_save_file_name(parent, caption, default_name, filter);
    if (path.isEmpty())
        return std::nullopt;
    // "sales" becomes "sales.pdf" and "sales.PDF" stays as typed, while "sales.txt" becomes
    // "sales.txt.pdf".
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    auto rows = rows_of_view(table);
    if (rows.count == 0) {
        prompter().information(parent, u"Nothing to Export"_s,
                               u"This report has no rows to export."_s);
        return std::nullopt;
    }
    return std::make_pair(path, std::move(rows));
}

// A progress dialog with the row count; it shows itself only when the export takes a while.
struct ExportProgress {
    std::unique_ptr<QProgressDialog> dialog;

    ExportProgress(QWidget *parent, qsizetype rows)
    {
        // The null button text leaves the dialog without a cancel button, which fits callback()
        // always returning true.
        dialog = std::make_unique<QProgressDialog>(u"Exporting %1 rows…"_s.arg(rows), QString(), 0,
                                                   static_cast<int>(rows), parent);
        dialog->setWindowTitle(u"Exporting"_s);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(500);
        // By default the dialog resets and hides itself on reaching its maximum; with both
        // settings off it stays until this object is destroyed.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
    }
    report_export::Progress callback()
    {
        // Captures this object, so it must stay alive and in place while the writer runs. For a
        // window-modal dialog setValue also processes pending events, so other code can run
        // between two rows.
        return [this](qsizetype done, qsizetype) {
            dialog->setValue(static_cast<int>(done));
            return true;
        };
    }
};

} // namespace

void export_table_to_pdf(QWidget *parent, const QAbstractItemView &table, const QString &title,
                         const QString &summary, const QString &default_name,
                         const report_chart::Chart &chart)
{
    auto prepared = prepare(parent, table, u"Save Report as PDF"_s, default_name,
                            u"PDF Files (*.pdf)"_s, u".pdf"_s);
    if (!prepared)
        return;
    const auto &[path, data] = *prepared;
    try {
        // Declared inside the try block so that the progress dialog is gone before either message
        // below opens, also when the writer throws.
        ExportProgress progress(parent, data.count);
        report_export::write_pdf(path, title, summary, data, progress.callback(), chart);
    } catch (const std::exception &e) {
        prompter().critical(parent, u"Export Failed"_s,
                            u"Could not save PDF:\n%1"_s.arg(QString::fromUtf8(e.what())));
        return;
    }
    prompter().information(parent, u"Exported"_s, u"Saved to:\n%1"_s.arg(path));
}

void export_table_to_xlsx(QWidget *parent, const QAbstractItemView &table, const QString &title,
                          const QString &summary, const QString &default_name,
                          const report_chart::Chart &chart)
{
    auto prepared = prepare(parent, table, u"Save Report as Excel"_s, default_name,
                            u"Excel Files (*.xlsx)"_s, u".xlsx"_s);
    if (!prepared)
        return;
    // These names refer into `prepared`, which therefore has to live until the last message has
    // used the path.
    const auto &[path, data] = *prepared;
    try {
        ExportProgress progress(parent, data.count);
        report_export::write_xlsx(path, title, summary, data, progress.callback(), chart);
    } catch (const std::exception &e) {
        prompter().critical(parent, u"Export Failed"_s,
                            u"Could not save Excel file:\n%1"_s.arg(QString::fromUtf8(e.what())));
        return;
    }
    prompter().information(parent, u"Exported"_s, u"Saved to:\n%1"_s.arg(path));
}
