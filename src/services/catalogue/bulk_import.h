#pragma once

// Bringing products and suppliers in from XLSX workbooks (any workbook whose active sheet has
// the template's headers in row 1). Existing records are matched and updated: products by SKU,
// suppliers by name ignoring case. Categories, suppliers and units that a product row names are
// created on the way. An import never changes stock.
//
// Everything is written in one transaction and kept only if every row could be saved: each row
// is written inside a savepoint of its own, so a row that fails leaves nothing behind (not even
// the category it created), and a row refused by a constraint of the database (a barcode that
// another product has) fails the whole import, leaving the database exactly as it was.

#include "services/catalogue/spreadsheet_templates.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace bulk_import {

// A failure whose text is shown to the user unchanged.
struct ImportError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ImportResult {
    int created = 0;
    int updated = 0;
    // "Row {row}: ..." in sheet order: rows skipped or refused.
    QStringList errors;
    // "Row {row}: '{text}' in {column} is not a number; imported as 0." in sheet order: cells of
    // imported rows that could not be read as numbers.
    QStringList notes;
};

// The most data rows one import takes: far more than any shop's catalogue, and few enough that
// the rows can be held while they are written. A sheet with more is refused before anything is
// written, as soon as a row beyond them is read.
inline constexpr int MAX_IMPORT_ROWS = 1000000;

// Told before each data row is worked on: how many of the sheet's data rows are done, of how
// many. The last call says all are done, just before the import is saved.
using Progress = std::function<void(int rows_done, int rows_total)>;

// Both throw ImportError for missing headers (as soon as row 1 is read), too many rows and a
// failed save, xlsx::XlsxError for a file that is not a readable workbook.
ImportResult import_products_from_excel(const QString &path, const Progress &progress = {});
ImportResult import_suppliers_from_excel(const QString &path, const Progress &progress = {});
// The same with another limit on the data rows. (Other names, not overloads: the screens hand
// the two above over as plain functions.)
ImportResult import_products_with_limit(const QString &path, int max_rows,
                                        const Progress &progress = {});
ImportResult import_suppliers_with_limit(const QString &path, int max_rows,
                                         const Progress &progress = {});

// The value rules, shared by both importers and exposed for tests.
// Number: empty 0; a number its value; text parsed as a decimal number (blanks around it and
// exponent form allowed); anything else, "nan" and "inf" included, 0.
double number_from_text(const QString &text);
// Yes/No: empty yes; otherwise yes for "yes", "y", "true" and "1" (trimmed, any case).
bool yes_no_from_text(const QString &text);

} // namespace bulk_import
