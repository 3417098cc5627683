/*
 * Runs the two halves of a bulk import: saving a sample workbook and reading a filled one. The
 * reading and writing are done by the two functions given to the constructor; the dialog picks the
 * path, shows that work is going on and reports the outcome. Standard exceptions from either
 * function become message boxes here, while other types travel on to guarded(), which prints them.
 */
#include "ui/widgets/bulk_import_dialog.h"

#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

const QString FILTER = u"Excel Files (*.xlsx)"_s;

// A wait cursor while a long action runs; the window does not answer until it is done.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs one restore; tying the pair to a
    // scope keeps them matched when an exception leaves it.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A progress dialog with the rows done; it shows itself only when the import takes a while.
// It has no Cancel: the rows are saved all together or not at all once the file is read.
class ImportProgress {
public:
    // The null button text is what leaves out Cancel. The range 0 to 1 is a placeholder until the
    // first report brings the real total.
    explicit ImportProgress(QWidget *parent)
        : dialog_(u"Importing rows…"_s, QString(), 0, 1, parent)
    {
        dialog_.setWindowTitle(u"Importing"_s);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(500);
        // Without these two, reaching the maximum would reset and hide the dialog; it stays until
        // this object is destroyed.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // Starts the clock for the minimum duration set above.
        dialog_.setValue(0);
    }
    bulk_import::Progress callback()
    {
        // The returned function holds a pointer to this object, so it must not be called after the
        // object is gone.
        return [this](int done, int total) {
            // A modal progress dialog repaints on every new value: one step per percent.
            const int step = std::max(total / 100, 1);
            // With 250 rows the step is 2, so row 3 is skipped and row 4 shown; under 200 rows
            // every row is shown. The last row passes even when it is off the step, as 1999 is
            // with a step of 19.
            if (done != total && done % step != 0)
                return;
            // A range of 0 to 0 would turn the bar into a busy indicator, so an empty workbook
            // gets a maximum of 1.
            if (dialog_.maximum() != total)
                dialog_.setMaximum(std::max(total, 1));
            dialog_.setLabelText(u"Importing rows: %1 of %2"_s.arg(done).arg(total));
            dialog_.setValue(done);
        };
    }

private:
    QProgressDialog dialog_;
};

} // namespace

BulkImportDialog::BulkImportDialog(QWidget *parent, const QString &title, ImportFunc import_func,
                                   TemplateFunc template_func, const QString &template_filename)
    : QDialog(parent), import_func_(std::move(import_func)),
      template_func_(std::move(template_func)), template_filename_(template_filename)
{
    setWindowTitle(title);
    resize(480, 380);
    auto *layout = new QVBoxLayout(this);

    auto *hint = new QLabel(
        u"Download the sample template, fill it in (or copy your existing data into the same "
        u"columns), then import it. Existing records are updated, not duplicated — matched by "
        u"SKU for products, or Name for suppliers."_s);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: #8b95a3; font-size: 9.5pt; margin-bottom: 8px;"_s);
    layout->addWidget(hint);

    auto *download = new QPushButton(u"Download Sample Template…"_s);
    // Push buttons in a dialog are auto-default, so Enter could otherwise press this one.
    download->setAutoDefault(false);
    connect(download, &QPushButton::clicked, this,
            guarded("bulk import: download template", [this] { download_template(); }));
    layout->addWidget(download);

    auto *import = new QPushButton(u"Import From Excel…"_s);
    import->setAutoDefault(false);
    import->setStyleSheet(u"background-color: #16a34a;"_s);
    connect(import, &QPushButton::clicked, this,
            guarded("bulk import: import", [this] { run_import(); }));
    layout->addWidget(import);

    results_view_ = new QPlainTextEdit;
    results_view_->setReadOnly(true);
    results_view_->setPlaceholderText(u"Import results will appear here…"_s);
    layout->addWidget(results_view_, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void BulkImportDialog::download_template()
{
    const QString proposed = QDir(QDir::homePath()).filePath(u"Desktop/"_s + template_filename_);
    QString path = prompter().get_save_file_name(this, u"Save Template"_s, proposed, FILTER);
    if (path.isEmpty())
        return;
    // "items" becomes "items.xlsx", while "ITEMS.XLSX" is kept as typed.
    if (!path.endsWith(u".xlsx"_s, Qt::CaseInsensitive))
        path += u".xlsx"_s;
    try {
        // Leaving the try block restores the cursor before a handler runs, so message boxes appear
        // with the normal one.
        WaitCursor busy;
        template_func_(path);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s,
                            u"Could not save template:\n"_s + QString::fromUtf8(e.what()));
        return;
    }
    prompter().information(this, u"Template Saved"_s, u"Saved to:\n"_s + path);
}

void BulkImportDialog::run_import()
{
    const QString path =
        prompter().get_open_file_name(this, u"Select Excel File"_s, QString(), FILTER);
    if (path.isEmpty())
        return;
    bulk_import::ImportResult result;
    try {
        WaitCursor busy;
        // Destroyed before the cursor is restored, and both before any message box opens, on
        // success and on failure alike.
        ImportProgress progress(this);
        result = import_func_(path, progress.callback());
    } catch (const bulk_import::ImportError &e) {
        prompter().critical(this, u"Import Failed"_s, QString::fromUtf8(e.what()));
        // Returning here leaves the results of an earlier import in the view.
        return;
    } catch (const std::exception &e) {
        prompter().critical(this, u"Import Failed"_s,
                            u"Unexpected error:\n"_s + QString::fromUtf8(e.what()));
        return;
    }
    // The empty third string is a blank line. With 3 created, 2 updated and 1 error the text is
    // the two counts, the blank line, "1 row(s) had problems…" and the error itself.
    QStringList lines = {u"Created: %1"_s.arg(result.created),
                         u"Updated: %1"_s.arg(result.updated), QString()};
    if (result.errors.isEmpty()) {
        lines << u"No errors."_s;
    } else {
        lines << u"%1 row(s) had problems and were skipped:"_s.arg(result.errors.size());
        lines << result.errors;
    }
    if (!result.notes.isEmpty()) {
        // Imported rows with a number that could not be read: they are in, with 0 there.
        lines << QString() << u"%1 value(s) were not numbers and were imported as 0:"_s.arg(
                                  result.notes.size());
        lines << result.notes;
    }
    results_view_->setPlainText(lines.join(u'\n'));
    prompter().information(this, u"Import Complete"_s,
                           u"Created: %1   Updated: %2"_s.arg(result.created).arg(result.updated));
}
