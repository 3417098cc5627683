/*
 * Builds the two sample workbooks with libxlsxwriter, each a data sheet of headers and example
 * rows followed by a Notes sheet. A public generator hands its private writer to write_whole; the
 * writer opens a workbook, fills it through the helpers and saves it. The helpers turn the
 * library's error codes into std::runtime_error, which unwinds to the caller. A unique_ptr owns
 * the workbook until save, so an exception on the way still releases it. Headers and example
 * values are matched by position alone.
 */
#include "services/catalogue/spreadsheet_templates.h"

#include "services/files/whole_file.h"
#include "services/files/xlsx_library.h"

#include <QFile>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace bulk_import {

namespace {

constexpr lxw_color_t HEADER_FILL = 0x2F6FED;
constexpr lxw_color_t HEADER_TEXT = 0xFFFFFF;

// Runs when a writer throws before save. workbook_close is the library's way to free a workbook,
// so it is called here too, and its error code is dropped because an exception is already on its
// way.
struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const { xlsx_library().workbook_close(wb); }
};

void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw std::runtime_error(xlsx_library().lxw_strerror(err));
}

lxw_worksheet *add_sheet(lxw_workbook *wb, const char *name)
{
    // The sheet belongs to the workbook, so the returned pointer must not be freed and is dead
    // once the workbook has been closed.
    lxw_worksheet *ws = xlsx_library().workbook_add_worksheet(wb, name);
    if (!ws)
        throw std::runtime_error(std::string("could not add the sheet ") + name);
    return ws;
}

void write_text(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const QString &text,
                lxw_format *format = nullptr)
{
    // The library expects UTF-8. The temporary byte array lives until the whole call has returned,
    // so the pointer into it stays valid.
    check(xlsx_library().worksheet_write_string(ws, row, col, text.toUtf8().constData(), format));
}

// An example row: texts are written as text (a barcode stays text), numbers as numbers, and an
// invalid QVariant leaves its cell empty.
void write_row(lxw_worksheet *ws, lxw_row_t row, const QVariantList &values)
{
    for (qsizetype c = 0; c < values.size(); ++c) {
        const QVariant &v = values[c];
        const auto col = static_cast<lxw_col_t>(c);
        if (!v.isValid())
            continue;
        // Only a QString goes in as text; any other valid value is converted to double, so the int
        // 17 becomes the number 17.
        if (v.typeId() == QMetaType::QString)
            write_text(ws, row, col, v.toString());
        else
            check(xlsx_library().worksheet_write_number(ws, row, col, v.toDouble(), nullptr));
    }
}

// Bold white headers on a solid blue fill, each column max(4 + header length, 14) wide.
void write_headers(lxw_workbook *wb, lxw_worksheet *ws, const QStringList &headers)
{
    const XlsxLibrary &lib = xlsx_library();
    // The format is owned by the workbook and shared by all header cells.
    lxw_format *format = lib.workbook_add_format(wb);
    lib.format_set_bold(format);
    lib.format_set_font_color(format, HEADER_TEXT);
    lib.format_set_pattern(format, LXW_PATTERN_SOLID);
    lib.format_set_bg_color(format, HEADER_FILL);
    for (qsizetype c = 0; c < headers.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        write_text(ws, 0, col, headers[c], format);
        // "SKU" gives 4 + 3 = 7 and is raised to 14, while "Tax Rate (%)" gives 4 + 12 = 16.
        const double width = std::max<qsizetype>(4 + headers[c].size(), 14);
        check(lib.worksheet_set_column(ws, col, col, width, nullptr));
    }
}

void write_notes(lxw_workbook *wb, const QStringList &notes, double width)
{
    lxw_worksheet *ws = add_sheet(wb, "Notes");
    for (qsizetype r = 0; r < notes.size(); ++r)
        write_text(ws, static_cast<lxw_row_t>(r), 0, notes[r]);
    check(xlsx_library().worksheet_set_column(ws, 0, 0, width, nullptr));
}

using Workbook = std::unique_ptr<lxw_workbook, WorkbookCloser>;

Workbook new_workbook(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    Workbook wb(xlsx_library().workbook_new(file.constData()));
    if (!wb)
        throw std::runtime_error("the workbook could not be created");
    return wb;
}

// workbook_close writes the file and frees the workbook even when it reports an error. Ownership
// is therefore released first; otherwise the deleter would close it a second time when check
// throws.
void save(Workbook wb) { check(xlsx_library().workbook_close(wb.release())); }

} // namespace

// The example rows below line up with these headers by index, so adding or moving a header needs
// the same change in each row. The list is built on the first call and lives until the program
// ends.
const QStringList &PRODUCT_HEADERS()
{
    static const QStringList headers = {
        u"SKU"_s,        u"Barcode"_s,      u"Name"_s,         u"Category"_s,
        u"Supplier"_s,   u"Unit"_s,         u"Cost Price"_s,   u"Sale Price"_s,
        u"Tax Rate (%)"_s, u"Discount (%)"_s, u"Reorder Level"_s, u"Active (Yes/No)"_s};
    return headers;
}

const QStringList &SUPPLIER_HEADERS()
{
    static const QStringList headers = {u"Name"_s,  u"Contact Person"_s, u"Phone"_s,
                                        u"Email"_s, u"Address"_s,        u"Active (Yes/No)"_s};
    return headers;
}

static void write_products_template(const QString &path)
{
    Workbook wb = new_workbook(path);
    lxw_worksheet *ws = add_sheet(wb.get(), "Products");
    write_headers(wb.get(), ws, PRODUCT_HEADERS());
    write_row(ws, 1,
              {u"SKU-100"_s, u"8964000001234"_s, u"Sample Product A"_s, u"Groceries"_s,
               u"Vu-Zazod Distributors"_s, u"Piece"_s, 100, 150, 17, 0, 10, u"Yes"_s});
    // The invalid values keep the later ones in their columns: Barcode, Supplier and Unit stay
    // empty, and 50 still lands under Cost Price.
    write_row(ws, 2,
              {u"SKU-101"_s, QVariant(), u"Sample Product B"_s, u"Beverages"_s, QVariant(),
               QVariant(), 50, 80, 0, 5, 20, u"Yes"_s});
    write_notes(wb.get(),
                {u"SKU is required and unique — importing a SKU that already exists updates "
                 u"that product."_s,
                 u"Category, Supplier, and Unit are created automatically if they don't already "
                 u"exist."_s,
                 u"Barcode, Tax Rate, Discount, Reorder Level, and Active are all optional "
                 u"(blank = 0 / Yes)."_s},
                100);
    // The import reads the workbook's active sheet, so the data sheet is made active rather than
    // Notes.
    xlsx_library().worksheet_activate(ws);
    save(std::move(wb));
}

static void write_suppliers_template(const QString &path)
{
    Workbook wb = new_workbook(path);
    lxw_worksheet *ws = add_sheet(wb.get(), "Suppliers");
    write_headers(wb.get(), ws, SUPPLIER_HEADERS());
    write_row(ws, 1,
              {u"Sample Supplier Co"_s, u"Imran Qureshi"_s, u"0300-1112222"_s,
               u"orders@samplesupplier.example"_s, u"Main Market, Karachi"_s, u"Yes"_s});
    write_notes(wb.get(),
                {u"Name is required and unique — importing a Name that already exists updates "
                 u"that supplier."_s,
                 u"Contact Person, Phone, Email, and Address are all optional."_s},
                90);
    xlsx_library().worksheet_activate(ws);
    save(std::move(wb));
}

void generate_products_template(const QString &path)
{
    // The writer fills whatever path write_whole passes to it; putting the finished file in place
    // is left to write_whole.
    write_whole(path, write_products_template);
}

void generate_suppliers_template(const QString &path)
{
    write_whole(path, write_suppliers_template);
}

} // namespace bulk_import
