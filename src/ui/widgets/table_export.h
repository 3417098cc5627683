#pragma once

// Exporting any report table, as shown, to a PDF file or an XLSX workbook: the save dialog,
// the "Nothing to Export" check, a progress dialog for long tables, and the outcome boxes.

#include "services/reports/report_export.h"

#include <QString>

class QAbstractItemView;
class QWidget;

// The header texts of all columns and every row's cell texts, in display order (empty text
// where a header or a cell has none).
report_export::TableData get_table_data(const QAbstractItemView &table);

// A chart, when given, goes into the file with the table (see report_export).
void export_table_to_pdf(QWidget *parent, const QAbstractItemView &table, const QString &title,
                         const QString &summary = {},
                         const QString &default_name = QStringLiteral("report.pdf"),
                         const report_chart::Chart &chart = {});
void export_table_to_xlsx(QWidget *parent, const QAbstractItemView &table, const QString &title,
                          const QString &summary = {},
                          const QString &default_name = QStringLiteral("report.xlsx"),
                          const report_chart::Chart &chart = {});
