#pragma once

// The sample workbooks for the spreadsheet import: one sheet of headers and example rows in the
// layout the importers read, and a Notes sheet explaining the columns.

#include <QString>
#include <QStringList>

namespace bulk_import {

// The column headers of the products and suppliers workbooks, in template order.
const QStringList &PRODUCT_HEADERS();
const QStringList &SUPPLIER_HEADERS();

// Writes the template to `path`, replacing an existing file only once the new one is whole.
// Throws std::runtime_error with the writer's reason when the file cannot be written.
void generate_products_template(const QString &path);
void generate_suppliers_template(const QString &path);

} // namespace bulk_import
