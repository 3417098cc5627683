#pragma once

#include "services/catalogue/bulk_import.h"

#include <QDialog>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;

// Imports products or suppliers from an XLSX workbook and saves the matching sample template.
// The dialog stays open after an import; each import replaces the results text.
class BulkImportDialog final : public QDialog {
    Q_OBJECT
public:
    // Reads a workbook into the database, telling the progress how far it has come; throws
    // bulk_import::ImportError (shown unchanged) or any other error (shown as unexpected).
    using ImportFunc = std::function<bulk_import::ImportResult(
        const QString &path, const bulk_import::Progress &progress)>;
    // Writes the template workbook, replacing an existing file; throws on failure.
    using TemplateFunc = std::function<void(const QString &path)>;

    BulkImportDialog(QWidget *parent, const QString &title, ImportFunc import_func,
                     TemplateFunc template_func, const QString &template_filename);

    // "Download Sample Template…": asks where, writes the template there.
    void download_template();
    // "Import From Excel…": asks for a workbook, imports it and shows the outcome. An import
    // that takes more than half a second shows a progress dialog with the rows done.
    void run_import();

    const ImportFunc &import_func() const { return import_func_; }
    const TemplateFunc &template_func() const { return template_func_; }
    const QString &template_filename() const { return template_filename_; }
    QPlainTextEdit *results_view() const { return results_view_; }

private:
    ImportFunc import_func_;
    TemplateFunc template_func_;
    QString template_filename_;
    QPlainTextEdit *results_view_ = nullptr;
};
