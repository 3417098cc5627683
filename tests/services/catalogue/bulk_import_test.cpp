// The spreadsheet import and its templates: workbooks written by openpyxl, imported into a real
// database, and the templates read back by openpyxl with their styles.

#include "support/app_fixture.h"
#include "support/backup_tools.h"
#include "support/pdf_tools.h"
#include "support/refused_writes.h"
#include "support/sale_test_data.h"
#include "support/xlsx_probe.h"

#include "core/database/sqlite_connection.h"
#include "core/database/mapper.h"
#include "services/catalogue/bulk_import.h"
#include "services/files/xlsx_reader.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using namespace bulk_import;

namespace {

// Runs the product and supplier imports on real workbook files and checks the database, the
// returned counts and messages, and the generated templates. Most tests build a file with
// workbook, import it, and read the result back through product, count or a session of their own.
// Tests of refused files take a snapshot before and after, with import_error turning the exception
// into text to compare. Sheets that openpyxl would not write, such as ones with broken XML, are
// put together from text_row and zipped by hand. Templates are read by probe_template and judged
// by expect_template.
class BulkImportTest : public DbTest {
protected:
    // A workbook whose active sheet holds these rows; each row is a Python list literal
    // ("['SKU-1', None, 12.5, True]").
    QString workbook(const QStringList &rows, const QString &name = u"in.xlsx"_s)
    {
        // Each row is pasted into Python source unchanged, so it can be any expression that gives
        // a list: 'Too long ' + 'x' * 3000 is worked out by Python, not here.
        QString build;
        for (const QString &r : rows)
            build += u"ws.append("_s + r + u")\n"_s;
        // Calls that keep the default name share one path, so a workbook has to be imported before
        // the next one is built.
        const QString file = dir() + u"/"_s + name;
        write_openpyxl_workbook(file, build);
        return file;
    }

    static const QString PRODUCT_HEADER_ROW;

    // Every category, supplier, unit and product as text, to compare the database before and
    // after a failed import.
    static QString snapshot()
    {
        // Ids are part of the text, so a record deleted and created again under another id counts
        // as a change. The fixed order by id makes two snapshots comparable as plain strings.
        auto s = get_session();
        QString out;
        for (const char *sql :
             {"SELECT id, name FROM categories ORDER BY id",
              "SELECT id, name, contact_person, phone, email, address, is_active FROM suppliers "
              "ORDER BY id",
              "SELECT id, name, code FROM units ORDER BY id",
              "SELECT id, sku, barcode, name, category_id, preferred_supplier_id, unit_id, "
              "cost_price, sale_price, tax_rate, discount_percent, stock_qty, reorder_level, "
              "image_path, is_active FROM products ORDER BY id"}) {
            auto st = s.prepare(sql);
            while (st.executeStep()) {
                for (int c = 0; c < st.getColumnCount(); ++c)
                    out += QString::fromStdString(st.getColumn(c).getString()) + u'|';
                out += u'\n';
            }
        }
        return out;
    }

    // The size check does not end the test: when the SKU is missing, an empty Product is returned
    // and the caller's own comparisons go on to fail beside it. The SKU is compared as text,
    // exactly as stored.
    static Product product(const QString &sku)
    {
        auto s = get_session();
        const auto rows = dbmap::select<Product>(s, "WHERE sku = ?", sku);
        EXPECT_EQ(rows.size(), 1u) << sku.toStdString();
        return rows.empty() ? Product{} : rows.front();
    }

    static int64_t count(const char *table)
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement; callers
        // pass literals.
        auto s = get_session();
        return dbmap::scalar<int64_t>(s, std::string("SELECT COUNT(*) FROM ") + table).value_or(0);
    }

    // The import's error text, or "" when it succeeded.
    template <class F>
    static QString import_error(F &&import)
    {
        // Just ImportError becomes text. An exception of an unrelated type passes through and
        // fails the test, so a test that expects the reader's error uses EXPECT_THROW instead.
        try {
            import();
        } catch (const ImportError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

// A row of inline-string cells from column A on, as <sheetData> holds it.
QByteArray text_row(int row, const QStringList &texts)
{
    // The row carries its number but the cells carry no reference, so their place in the list
    // decides the column. Passing a higher row number than the next one leaves a gap. The texts
    // are not escaped, so they must not hold XML's special characters.
    QByteArray out = "<row r=\"" + QByteArray::number(row) + "\">";
    for (const QString &t : texts)
        out += "<c t=\"inlineStr\"><is><t>" + t.toUtf8() + "</t></is></c>";
    return out + "</row>";
}

// Rows that no reading gets past: a cell that is not valid XML.
const QByteArray BROKEN_ROW = "<row><c><v>1</c></row>";

// The order here fixes the position of each value in the test rows. Rows may be shorter than the
// header: a list of eight values ends at Sale Price, and the four columns after it have no cell.
const QString BulkImportTest::PRODUCT_HEADER_ROW =
    u"['SKU', 'Barcode', 'Name', 'Category', 'Supplier', 'Unit', 'Cost Price', 'Sale Price', "
    u"'Tax Rate (%)', 'Discount (%)', 'Reorder Level', 'Active (Yes/No)']"_s;

// openpyxl's view of a template: sheets, active sheet, every cell with its font and fill, and
// the column widths of each sheet.
QJsonObject probe_template(const QString &path)
{
    // Cells without a value are left out, so a missing key means an empty cell. Values that are
    // not text go through repr, which makes the number 100 appear as "100" or "100.0"; the data
    // type is kept beside it so that text and number can still be told apart.
    static const QString script = uR"PY(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "active": wb.active.title, "cells": {}, "widths": {}}
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            out["cells"][ws.title + "!" + c.coordinate] = {
                "v": c.value if isinstance(c.value, str) else repr(c.value), "t": c.data_type,
                "b": bool(c.font.b), "color": str(c.font.color.rgb) if c.font.color else None,
                "fill": c.fill.fill_type,
                "fg": str(c.fill.fgColor.rgb) if c.fill.fill_type else None}
    out["widths"][ws.title] = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
print(json.dumps(out))
)PY"_s;
    // With -c the script's own first argument is the path. Output that is not JSON parses to an
    // empty object, and the sheet names checked first by expect_template then do not match.
    return QJsonDocument::fromJson(run_tool(u"/usr/bin/python3"_s, {u"-c"_s, script, path}).toUtf8())
        .object();
}

void expect_template(const QJsonObject &book, const QString &sheet, const QStringList &headers,
                     const QList<int> &widths, const QStringList &notes, int notes_width)
{
    // The array is compared in order, so the data sheet has to come first and Notes second, with
    // nothing after them.
    EXPECT_EQ(book[u"sheets"_s].toArray(), QJsonArray({sheet, u"Notes"_s}));
    EXPECT_EQ(book[u"active"_s].toString(), sheet);
    const QJsonObject cells = book[u"cells"_s].toObject();
    const QJsonObject sheet_widths = book[u"widths"_s][sheet].toObject();
    for (qsizetype c = 0; c < headers.size(); ++c) {
        // One letter per column, which holds up to Z; the twelve product headers run from A to L.
        const QString col = QChar(char16_t(u'A' + c));
        const QJsonObject cell = cells[sheet + u"!"_s + col + u"1"_s].toObject();
        SCOPED_TRACE(col.toStdString());
        EXPECT_EQ(cell[u"v"_s].toString(), headers[c]);
        EXPECT_TRUE(cell[u"b"_s].toBool());
        // openpyxl gives a colour with two alpha digits in front of the six for red, green and
        // blue, so just the end is compared.
        EXPECT_TRUE(cell[u"color"_s].toString().endsWith(u"FFFFFF"_s));
        EXPECT_EQ(cell[u"fill"_s].toString(), u"solid"_s);
        EXPECT_TRUE(cell[u"fg"_s].toString().endsWith(u"2F6FED"_s));
        // Stored as Excel stores a width: the characters plus a little padding.
        EXPECT_GE(sheet_widths[col].toDouble(), widths[c]);
        // A width of 14 accepts anything from 14 up to, but not including, 15.
        EXPECT_LT(sheet_widths[col].toDouble(), widths[c] + 1);
    }
    // List index 0 is cell A1 of Notes, since the sheet has no header row. Notes are plain text,
    // so bold there would mean that the header style had spread.
    for (qsizetype r = 0; r < notes.size(); ++r) {
        const QJsonObject cell = cells[u"Notes!A%1"_s.arg(r + 1)].toObject();
        EXPECT_EQ(cell[u"v"_s].toString(), notes[r]);
        EXPECT_FALSE(cell[u"b"_s].toBool());
    }
    const double notes_w = book[u"widths"_s][u"Notes"_s][u"A"_s].toDouble();
    EXPECT_GE(notes_w, notes_width);
    EXPECT_LT(notes_w, notes_width + 1);
}

TEST_F(BulkImportTest, ProductsTemplateAsOpenpyxlSeesIt)
{
    const QString file = dir() + u"/Products_Import_Template.xlsx"_s;
    generate_products_template(file);
    const QJsonObject book = probe_template(file);
    // The widths follow the header texts: length plus 4, but at least 14. Tax Rate (%) has 12
    // characters and gets 16, Reorder Level has 13 and gets 17, Active (Yes/No) has 15 and gets
    // 19, while Cost Price with 10 stays at 14.
    expect_template(book, u"Products"_s, PRODUCT_HEADERS(),
                    {14, 14, 14, 14, 14, 14, 14, 14, 16, 16, 17, 19},
                    {u"SKU is required and unique — importing a SKU that already exists updates "
                     u"that product."_s,
                     u"Category, Supplier, and Unit are created automatically if they don't "
                     u"already exist."_s,
                     u"Barcode, Tax Rate, Discount, Reorder Level, and Active are all optional "
                     u"(blank = 0 / Yes)."_s},
                    100);
    const QJsonObject cells = book[u"cells"_s].toObject();
    struct Expected {
        const char16_t *cell;
        const char16_t *value;
        const char16_t *type; // openpyxl's: s text, n number
    };
    // The barcode is expected as text although it is all digits, while prices, rates and levels
    // must be real numbers. The type column catches a number stored as text, which the value alone
    // would not show.
    const Expected expected[] = {
        {u"A2", u"SKU-100", u"s"},         {u"B2", u"8964000001234", u"s"},
        {u"C2", u"Sample Product A", u"s"}, {u"D2", u"Groceries", u"s"},
        {u"E2", u"Vu-Zazod Distributors", u"s"}, {u"F2", u"Piece", u"s"},
        {u"G2", u"100", u"n"},             {u"H2", u"150", u"n"},
        {u"I2", u"17", u"n"},              {u"J2", u"0", u"n"},
        {u"K2", u"10", u"n"},              {u"L2", u"Yes", u"s"},
        {u"A3", u"SKU-101", u"s"},         {u"C3", u"Sample Product B", u"s"},
        {u"D3", u"Beverages", u"s"},       {u"G3", u"50", u"n"},
        {u"H3", u"80", u"n"},              {u"I3", u"0", u"n"},
        {u"J3", u"5", u"n"},               {u"K3", u"20", u"n"},
        {u"L3", u"Yes", u"s"},
    };
    for (const Expected &e : expected) {
        const QJsonObject cell = cells[u"Products!"_s + QString::fromUtf16(e.cell)].toObject();
        SCOPED_TRACE(QString::fromUtf16(e.cell).toStdString());
        // libxlsxwriter stores whole numbers as such; openpyxl shows them as ints or floats.
        QString v = cell[u"v"_s].toString();
        // Brings both forms of a whole number to one: "150.0" becomes "150", and "150" is left as
        // it is.
        if (v.endsWith(u".0"_s))
            v.chop(2);
        EXPECT_EQ(v, QString::fromUtf16(e.value));
        EXPECT_EQ(cell[u"t"_s].toString(), QString::fromUtf16(e.type));
        EXPECT_FALSE(cell[u"b"_s].toBool());
    }
    // Row 3 leaves Barcode, Supplier and Unit empty; nothing else is on the sheet.
    int on_sheet = 0;
    for (const QString &key : cells.keys())
        on_sheet += key.startsWith(u"Products!"_s) ? 1 : 0;
    // Twelve headers, twelve cells in row 2 and nine in row 3 make 33. A stray cell, even an
    // unlisted one, breaks the count.
    EXPECT_EQ(on_sheet, 12 + std::size(expected));
}

TEST_F(BulkImportTest, SuppliersTemplateAsOpenpyxlSeesIt)
{
    const QString file = dir() + u"/Suppliers_Import_Template.xlsx"_s;
    generate_suppliers_template(file);
    const QJsonObject book = probe_template(file);
    // Contact Person has 14 characters and so gets 18 by the same rule as the product columns.
    expect_template(book, u"Suppliers"_s, SUPPLIER_HEADERS(), {14, 18, 14, 14, 14, 19},
                    {u"Name is required and unique — importing a Name that already exists "
                     u"updates that supplier."_s,
                     u"Contact Person, Phone, Email, and Address are all optional."_s},
                    90);
    const QJsonObject cells = book[u"cells"_s].toObject();
    EXPECT_EQ(cells[u"Suppliers!A2"_s][u"v"_s].toString(), u"Sample Supplier Co"_s);
    EXPECT_EQ(cells[u"Suppliers!C2"_s][u"v"_s].toString(), u"0300-1112222"_s);
    EXPECT_EQ(cells[u"Suppliers!E2"_s][u"v"_s].toString(), u"Main Market, Karachi"_s);
    EXPECT_EQ(cells[u"Suppliers!F2"_s][u"v"_s].toString(), u"Yes"_s);
    EXPECT_FALSE(cells[u"Suppliers!B2"_s][u"v"_s].toString().isEmpty());
    EXPECT_TRUE(cells[u"Suppliers!D2"_s][u"v"_s].toString().contains(u'@'));
}

// The template imported unchanged into an empty shop, then again.
TEST_F(BulkImportTest, TemplatesImportIntoAnEmptyShopAndAgainAsUpdates)
{
    const QString products = dir() + u"/p.xlsx"_s;
    generate_products_template(products);
    ImportResult r = import_products_from_excel(products);
    EXPECT_EQ(r.created, 2);
    EXPECT_EQ(r.updated, 0);
    EXPECT_TRUE(r.errors.isEmpty());

    // Read before the second import, so these values are what creating a product stores. Stock
    // starts at 0 because the sheet has no column for it.
    const Product a = product(u"SKU-100"_s);
    EXPECT_EQ(a.barcode, u"8964000001234"_s);
    EXPECT_EQ(a.name, u"Sample Product A"_s);
    EXPECT_EQ(a.cost_price, 100.0);
    EXPECT_EQ(a.sale_price, 150.0);
    EXPECT_EQ(a.tax_rate, 17.0);
    EXPECT_EQ(a.discount_percent, 0.0);
    EXPECT_EQ(a.reorder_level, 10.0);
    EXPECT_EQ(a.stock_qty, 0.0);
    EXPECT_EQ(a.is_active, true);
    EXPECT_EQ(a.image_path, std::nullopt);
    // Empty Barcode, Supplier and Unit cells have to be stored as null, not as empty text or as a
    // record with an empty name.
    const Product b = product(u"SKU-101"_s);
    EXPECT_EQ(b.barcode, std::nullopt);
    EXPECT_EQ(b.preferred_supplier_id, std::nullopt);
    EXPECT_EQ(b.unit_id, std::nullopt);
    EXPECT_EQ(b.discount_percent, 5.0);
    {
        auto s = get_session();
        // Ids follow the order of the rows that first name a category: Groceries in row 2,
        // Beverages in row 3.
        const auto cats = dbmap::select<Category>(s, "ORDER BY id");
        ASSERT_EQ(cats.size(), 2u);
        EXPECT_EQ(cats[0].name, u"Groceries"_s);
        EXPECT_EQ(cats[1].name, u"Beverages"_s);
        EXPECT_EQ(a.category_id, cats[0].id);
        EXPECT_EQ(b.category_id, cats[1].id);
        const auto sups = dbmap::select<Supplier>(s, "");
        ASSERT_EQ(sups.size(), 1u);
        EXPECT_EQ(sups[0].name, u"Vu-Zazod Distributors"_s);
        EXPECT_EQ(sups[0].is_active, true);
        // A supplier made from a product row has a name and is active; its other details stay null
        // until someone fills them in.
        EXPECT_EQ(sups[0].contact_person, std::nullopt);
        EXPECT_EQ(sups[0].phone, std::nullopt);
        EXPECT_EQ(a.preferred_supplier_id, sups[0].id);
        const auto units = dbmap::select<Unit>(s, "");
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].name, u"Piece"_s);
        EXPECT_EQ(units[0].code, std::nullopt);
        EXPECT_EQ(a.unit_id, units[0].id);
        // Gives the products a stock that the file knows nothing of, so the second import can show
        // that an update leaves it alone.
        s.exec("UPDATE products SET stock_qty = 7.5");
        s.commit();
    }
    r = import_products_from_excel(products);
    EXPECT_EQ(r.created, 0);
    EXPECT_EQ(r.updated, 2);
    EXPECT_EQ(product(u"SKU-100"_s).stock_qty, 7.5);
    EXPECT_EQ(count("products"), 2);
    EXPECT_EQ(count("categories"), 2);
    EXPECT_EQ(count("suppliers"), 1);
    EXPECT_EQ(count("units"), 1);
    // Neither creating nor updating products may record a stock movement.
    EXPECT_EQ(count("inventory_ledger"), 0);

    const QString suppliers = dir() + u"/s.xlsx"_s;
    generate_suppliers_template(suppliers);
    r = import_suppliers_from_excel(suppliers);
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.updated, 0);
    // The supplier template names Sample Supplier Co, which differs from the supplier the product
    // rows created, so it is added as a second record.
    EXPECT_EQ(count("suppliers"), 2);
}

// The progress is told of every data row in order, blank and skipped rows included, and that
// all are done before the import is saved; a failed save stops it short of that.
TEST_F(BulkImportTest, ProgressCountsTheDataRows)
{
    std::vector<std::pair<int, int>> calls;
    const bulk_import::Progress record = [&](int done, int total) {
        calls.emplace_back(done, total);
    };
    const QString products = dir() + u"/p.xlsx"_s;
    generate_products_template(products);
    EXPECT_EQ(import_products_from_excel(products, record).created, 2);
    // For n data rows there are n + 1 calls: one with 0 before the first row, then one after each
    // row. The total is already right in the first call, so the rows are counted before any is
    // imported.
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));

    calls.clear();
    const QString suppliers = dir() + u"/s.xlsx"_s;
    generate_suppliers_template(suppliers);
    EXPECT_EQ(import_suppliers_from_excel(suppliers, record).created, 1);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}}));

    // Only headers: nothing to do, all of it done.
    calls.clear();
    // The sheet has a header row alone, so the total is 0 and the opening call is also the last
    // one.
    EXPECT_EQ(import_suppliers_from_excel(workbook({u"['Name', 'Phone']"_s}), record).created,
              0);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST_F(BulkImportTest, HeadersMatchIgnoringCaseAndBlanksOnly)
{
    struct Case {
        const char *what;
        QString headers;
        QString error; // empty: accepted
    };
    // Only the first case is accepted. In the second, two blanks inside Cost  Price make it a
    // different header, as just the blanks around a header are dropped. Missing columns are listed
    // in lower case and in a fixed order, whatever the order in the sheet.
    const Case cases[] = {
        {"case and surrounding blanks", u"[' sku ', 'NAME', 'Cost Price', 'SALE PRICE']"_s, {}},
        {"inner spacing differs", u"['sku', 'name', 'Cost  Price', 'sale price']"_s,
         u"Missing required column(s): cost price"_s},
        {"no prices", u"['SKU', 'Name', 'Barcode']"_s,
         u"Missing required column(s): cost price, sale price"_s},
        {"nothing", u"['Price', None, 'Item']"_s,
         u"Missing required column(s): sku, name, cost price, sale price"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = workbook({c.headers, u"['A-1', 'Tea', 1, 2]"_s});
        const QString before = snapshot();
        EXPECT_EQ(import_error([&] { import_products_from_excel(file); }), c.error);
        // The accepted case does change the database, so the comparison applies to the refused
        // ones.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(snapshot(), before);
        }
    }
    // A-1 comes from the first case and has outlived the refused imports after it. Its price is
    // the fourth value of the row, found under the header SALE PRICE.
    EXPECT_EQ(product(u"A-1"_s).sale_price, 2.0);

    // Name is the one required supplier column, so the message names it directly instead of giving
    // a list.
    EXPECT_EQ(import_error([&] {
                  import_suppliers_from_excel(workbook({u"['Supplier', 'Phone']"_s}));
              }),
              u"Missing required column: Name"_s);
}

// A sheet whose first row lacks a required header is refused as soon as that row is read: the
// broken row after it, which a reading that went on would report, is never reached.
TEST_F(BulkImportTest, AWrongHeaderRowIsRefusedBeforeTheRestIsRead)
{
    struct Case {
        const char *what;
        QStringList headers;
        std::function<void(const QString &)> import;
        QString error; // empty: the import reads on and meets the broken row
    };
    const auto products = [](const QString &f) { import_products_from_excel(f); };
    const auto suppliers = [](const QString &f) { import_suppliers_from_excel(f); };
    // The third case is the counterpart of the first two: with the right headers the same sheet is
    // read as far as the broken row. It shows that the broken row really does stop a reading that
    // gets there.
    const Case cases[] = {
        {"products", {u"Item"_s, u"Price"_s}, products,
         u"Missing required column(s): sku, name, cost price, sale price"_s},
        {"suppliers", {u"Supplier"_s, u"Phone"_s}, suppliers,
         u"Missing required column: Name"_s},
        {"products with the right headers", {u"SKU"_s, u"Name"_s, u"Cost Price"_s, u"Sale Price"_s},
         products, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir() + u"/wrong.xlsx"_s;
        write_zip(file, hand_made_workbook(text_row(1, c.headers) +
                                           text_row(2, {u"A-1"_s, u"Tea"_s, u"1"_s, u"2"_s}) +
                                           BROKEN_ROW));
        const QString before = snapshot();
        if (c.error.isEmpty()) {
            // The product row A-1 before the broken one is valid, yet the snapshot below must not
            // contain it: an error in reading keeps the whole file out.
            EXPECT_THROW(c.import(file), xlsx::XlsxError);
        } else {
            EXPECT_EQ(import_error([&] { c.import(file); }), c.error);
        }
        EXPECT_EQ(snapshot(), before);
    }
}

// Data rows are counted to the sheet's last used row, empty rows and unread columns included;
// one more than the limit is refused before anything is written, as soon as it is read.
TEST_F(BulkImportTest, MoreDataRowsThanTheLimitAreRefused)
{
    // Both ends are included, and each SKU carries its row number, so the products in one sheet
    // are all different.
    const auto product_rows = [](int first, int last) {
        QByteArray rows;
        for (int r = first; r <= last; ++r)
            rows += text_row(r, {u"L-%1"_s.arg(r), u"Item"_s, u"1"_s, u"2"_s});
        return rows;
    };
    const QByteArray header = text_row(1, {u"SKU"_s, u"Name"_s, u"Cost Price"_s, u"Sale Price"_s});
    // Both markers are %1, so one argument fills them both.
    const auto refused = [](int limit) {
        return u"The sheet has more than %1 data rows, more than one import takes. Split it into "
               u"files of at most %1 rows and import them one after another."_s.arg(limit);
    };
    struct Case {
        const char *what;
        QByteArray sheet_data;
        QString error; // empty: imported
    };
    // The header is row 1, so with a limit of 3 the last row allowed is row 4 and anything on row
    // 5 is too much. The gap case has just two filled rows, 2 and 5, but counts as four. In the
    // unread column case, F5 lies under no header and still makes row 5 count.
    const Case cases[] = {
        {"as many rows as the limit", header + product_rows(2, 4), {}},
        {"one row more", header + product_rows(2, 5), refused(3)},
        {"a gap up to one row more", header + product_rows(2, 2) + product_rows(5, 5), refused(3)},
        {"an unread column on one row more",
         header + product_rows(2, 4) + "<row r=\"5\"><c r=\"F5\"><v>1</v></c></row>",
         refused(3)},
        {"one row more, then rows no reading gets past",
         header + product_rows(2, 5) + BROKEN_ROW, refused(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir() + u"/rows.xlsx"_s;
        write_zip(file, hand_made_workbook(c.sheet_data));
        const QString before = snapshot();
        ImportResult result;
        // result is assigned inside the call, so it keeps its initial value when the import
        // throws. The created count is therefore looked at in the accepted case alone.
        EXPECT_EQ(import_error([&] { result = import_products_with_limit(file, 3); }), c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(result.created, 3);
        } else {
            EXPECT_EQ(snapshot(), before);
        }
    }

    QByteArray suppliers = text_row(1, {u"Name"_s});
    // Rows 2 to 1002 make 1001 suppliers, one more than the first limit below and exactly the
    // second. The names differ by row number, so none is taken as an update of another.
    for (int r = 2; r <= 1002; ++r)
        suppliers += text_row(r, {u"Supplier %1"_s.arg(r)});
    const QString file = dir() + u"/suppliers.xlsx"_s;
    write_zip(file, hand_made_workbook(suppliers));
    // A limit of four digits shows that the message groups thousands, as in 1,000.
    EXPECT_EQ(import_error([&] { import_suppliers_with_limit(file, 1000); }),
              u"The sheet has more than 1,000 data rows, more than one import takes. Split it "
              u"into files of at most 1,000 rows and import them one after another."_s);
    EXPECT_EQ(count("suppliers"), 0);
    EXPECT_EQ(import_suppliers_with_limit(file, 1001).created, 1001);
}

// Columns in any order, the rightmost of two equal headers, absent optional columns.
TEST_F(BulkImportTest, ColumnsInAnyOrderAndAbsentOnesReadEmpty)
{
    // The product exists beforehand, so the import updates it. Its tax rate of 5 must fall to 0
    // because an absent column counts as empty, while its stock of 3 has to stay, as stock is not
    // imported.
    add_product({.name = u"Old"_s, .tax = 5, .stock = 3, .sku = u"B-2"_s});
    // Name appears twice: the right one, with Biscuits, wins over the left one, with ignored. The
    // unknown header Extra is passed over without an error.
    const QString file = workbook({
        u"['Sale Price', 'Name', 'Cost Price', 'SKU', 'Name', 'Extra']"_s,
        u"[2.5, 'ignored', 1, 'B-2', 'Biscuits', 'x']"_s,
    });
    const ImportResult r = import_products_from_excel(file);
    EXPECT_EQ(r.updated, 1);
    const Product p = product(u"B-2"_s);
    EXPECT_EQ(p.name, u"Biscuits"_s);
    EXPECT_EQ(p.sale_price, 2.5);
    EXPECT_EQ(p.tax_rate, 0.0); // no Tax Rate column: read as empty
    EXPECT_EQ(p.stock_qty, 3.0);
    EXPECT_EQ(p.is_active, true);
}

// The rows of one file: skipped rows, reported rows, created records reused by later rows, the
// same SKU twice.
TEST_F(BulkImportTest, RowsAreSkippedReportedAndMatched)
{
    // Added first so that it has id 1; Snacks, created by the import, then gets id 2. The checks
    // on category_id below rely on both.
    add_category(u"Groceries"_s);
    QStringList rows = {
        PRODUCT_HEADER_ROW,
        u"['   ', None, 'No SKU', None, None, None, 1, 1]"_s,               // row 2: silent
        u"['S-1', None, 'First', 'groceries', None, None, 1, 1]"_s,         // row 3
        u"['S-2', None, 'Two', 'Snacks', 'acme', 'box', 1, 1]"_s,           // row 4
        u"['S-3', None, '  ', 'Snacks', None, None, 1, 1]"_s,               // row 5: no name
        u"['S-2', 'X-2', 'Two again', 'SNACKS', 'ACME', 'Box', 3, 4]"_s,    // row 6: update
        u"[None, None, 'No SKU either', None, None, None, 1, 1]"_s,         // row 7: silent
        u"[1234567890123, None, 'Numeric SKU', None, None, None, 1, 1]"_s,  // row 8
    };
    // Eight more rows name Snacks, so a lookup that missed the new category would create it again
    // and raise the count above 2.
    for (int i = 0; i < 8; ++i)
        rows << u"['N-%1', None, 'Snack %1', 'Snacks', None, None, 1, 1]"_s.arg(i);
    const QString file = workbook(rows);
    const ImportResult r = import_products_from_excel(file);
    // S-1, S-2 and the numeric SKU are the three, plus the eight N rows. The second S-2 row is the
    // one update, and rows without a SKU appear neither in the counts nor in the errors.
    EXPECT_EQ(r.created, 3 + 8);
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.errors, QStringList{u"Row 5: missing Name, skipped."_s});

    EXPECT_EQ(count("categories"), 2); // Groceries and Snacks, created once
    EXPECT_EQ(count("suppliers"), 1);
    EXPECT_EQ(count("units"), 1);
    auto s = get_session();
    // Product rows match these names regardless of case and keep the spelling that came first: the
    // later SNACKS, ACME and Box rename nothing.
    EXPECT_EQ(dbmap::scalar<QString>(s, "SELECT name FROM categories WHERE id = 2"), u"Snacks"_s);
    EXPECT_EQ(dbmap::scalar<QString>(s, "SELECT name FROM suppliers"), u"acme"_s);
    EXPECT_EQ(dbmap::scalar<QString>(s, "SELECT name FROM units"), u"box"_s);
    s.commit();
    EXPECT_EQ(product(u"S-1"_s).category_id, 1);
    const Product two = product(u"S-2"_s);
    EXPECT_EQ(two.name, u"Two again"_s);
    EXPECT_EQ(two.barcode, u"X-2"_s);
    EXPECT_EQ(two.sale_price, 4.0);
    EXPECT_EQ(two.category_id, 2);
    // A SKU typed as a number is stored as its plain digits, with no decimal point or exponent.
    EXPECT_EQ(product(u"1234567890123"_s).name, u"Numeric SKU"_s);
    EXPECT_EQ(count("products"), 3 + 8);
}

TEST_F(BulkImportTest, ValueRules)
{
    struct Case {
        const char *cell; // Python literal
        double number;
        bool active;
        bool reported; // text that is not a number: each number column reports it
    };
    // The cell is put into the five number columns and into Active, so each line gives both
    // readings. For Active, an empty cell means yes, as do 1, True and the yes words in any case;
    // everything else means no, even 7. Spellings of NaN and infinity count as text that is not a
    // number.
    const Case cases[] = {
        {"None", 0, true, false},        {"'12.5'", 12.5, false, false},
        {"' 1e3 '", 1000, false, false}, {"'abc'", 0, false, true},
        {"'nan'", 0, false, true},       {"'inf'", 0, false, true},
        {"'-Infinity'", 0, false, true}, {"'NaN'", 0, false, true},
        {"7", 7, false, false},          {"2.25", 2.25, false, false},
        {"True", 1, true, false},        {"'Y'", 0, true, true},
        {"'yes'", 0, true, true},        {"'TRUE'", 0, true, true},
        {"'1'", 1, true, false},         {"1", 1, true, false},
        {"'No'", 0, false, true},        {"'N'", 0, false, true},
        {"'0'", 0, false, false},        {"'x'", 0, false, true},
        {"'   '", 0, true, false},
    };
    QStringList rows = {PRODUCT_HEADER_ROW};
    QStringList expected_errors;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString v = QString::fromLatin1(cases[i].cell);
        // The first arg fills %1 with the index; the second then puts the literal into all six
        // places marked %2.
        rows << u"['V-%1', None, 'Item', None, None, None, %2, %2, %2, %2, %2, %2]"_s.arg(i).arg(v);
        if (cases[i].reported)
            for (const char16_t *column :
                 {u"Cost Price", u"Sale Price", u"Tax Rate (%)", u"Discount (%)", u"Reorder Level"})
                expected_errors << u"Row %1: '%2' in %3 is not a number; imported as 0."_s.arg(
                    QString::number(i + 2), v.mid(1).chopped(1).trimmed(),
                    QString::fromUtf16(column));
    }
    // Deactivated products are switched on again by an empty Active cell.
    add_product({.name = u"Item"_s, .active = false, .sku = u"V-0"_s});
    // V-0 is the case with the empty cell. It is already there and inactive, so it is updated and
    // the other 20 of the 21 cases are created.
    const ImportResult r = import_products_from_excel(workbook(rows));
    // An unreadable number is a note, not an error, because its row is still imported.
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_EQ(r.notes, expected_errors);
    EXPECT_EQ(r.created + r.updated, int(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cell);
        const Product p = product(u"V-%1"_s.arg(i));
        for (const OptDouble &n : {p.cost_price, p.tax_rate, p.discount_percent, p.reorder_level})
            EXPECT_EQ(n, cases[i].number); // never null, never NaN
        EXPECT_EQ(p.sale_price, cases[i].number);
        EXPECT_EQ(p.is_active, cases[i].active);
    }
    // A comma is neither a decimal sign nor a thousands separator here: the result is 0, not 1.5
    // or 15.
    EXPECT_EQ(number_from_text(u"1,5"_s), 0.0);
    EXPECT_TRUE(yes_no_from_text(u" Yes "_s));
}

// Numbers written the way people write them ("1,234.50", "12,5") are not numbers to the import:
// each such cell of a row that is imported is reported under the header the sheet gives it.
// Rows skipped or not saved report only why.
TEST_F(BulkImportTest, UnreadableNumbersAreImportedAsZeroAndReported)
{
    // The header ' cost PRICE ' is recognised as Cost Price but appears in the notes as the sheet
    // spells it, without the blanks around it.
    const QString file = workbook({
        u"['SKU', 'Name', ' cost PRICE ', 'Sale Price', 'Reorder Level']"_s,
        u"['U-1', 'Commas', '1,234.50', '12,5', 3]"_s,           // row 2
        u"['U-2', 'Fine', ' 7 ', 8, '-1e2']"_s,                  // row 3
        u"['U-3', None, 'x', 'y', 'z']"_s,                       // row 4: no name
        u"[None, 'No SKU', 'x', 'y', 'z']"_s,                    // row 5: skipped silently
        u"['U-5', 'Error value', '#DIV/0!', 1, '%3 off']"_s,     // row 6
    });
    const ImportResult r = import_products_from_excel(file);
    EXPECT_EQ(r.created, 3);
    EXPECT_EQ(r.errors, QStringList{u"Row 4: missing Name, skipped."_s});
    // Rows 4 and 5 hold x, y and z in number columns and yet add no note, since neither row is
    // imported.
    EXPECT_EQ(r.notes,
              (QStringList{u"Row 2: '1,234.50' in cost PRICE is not a number; imported as 0."_s,
                           u"Row 2: '12,5' in Sale Price is not a number; imported as 0."_s,
                           u"Row 6: '#DIV/0!' in cost PRICE is not a number; imported as 0."_s,
                           // A text like an argument marker is shown as written.
                           u"Row 6: '%3 off' in Reorder Level is not a number; imported as 0."_s}));
    const Product commas = product(u"U-1"_s);
    EXPECT_EQ(commas.cost_price, 0.0);
    EXPECT_EQ(commas.sale_price, 0.0);
    EXPECT_EQ(commas.reorder_level, 3.0);
    const Product fine = product(u"U-2"_s);
    EXPECT_EQ(fine.cost_price, 7.0);
    // Signs and exponents are accepted: '-1e2' is -100. The import sets no lower bound of its own
    // on a reorder level.
    EXPECT_EQ(fine.reorder_level, -100.0);
}

// A constraint failure at any row fails the whole import and keeps nothing of it.
TEST_F(BulkImportTest, ADuplicateBarcodeFailsTheWholeImport)
{
    add_product({.name = u"Tea"_s, .barcode = u"111"_s, .sku = u"T-1"_s});
    struct Case {
        const char *what;
        QStringList rows;
    };
    // Each case puts a valid row before the clash, so there is something to undo: new categories,
    // suppliers and units in the first two, a changed barcode on T-1 in the third. As a failed
    // import keeps nothing, each case starts again from the single product T-1.
    const Case cases[] = {
        {"a barcode another product has",
         {u"['N-1', None, 'New', 'Brand New Cat', 'New Sup', 'New Unit', 1, 1]"_s,
          u"['N-2', '111', 'Clash', 'Other Cat', None, None, 1, 1]"_s}},
        {"one barcode given to two SKUs in the file",
         {u"['N-1', '222', 'New', 'Brand New Cat', 'New Sup', 'New Unit', 1, 1]"_s,
          u"['N-3', 'x', 'Other', None, None, None, 1, 1]"_s,
          u"['N-2', '222', 'Clash', None, None, None, 1, 1]"_s}},
        {"an update onto a taken barcode", {u"['T-1', 'z', 'Tea', 'Cat', None, None, 1, 1]"_s,
                                            u"['N-9', 'z', 'New', None, None, None, 1, 1]"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = snapshot();
        const QString error = import_error(
            [&] { import_products_from_excel(workbook(QStringList{PRODUCT_HEADER_ROW} + c.rows)); });
        EXPECT_EQ(error, u"Import failed while saving: UNIQUE constraint failed: products.barcode"_s);
        EXPECT_EQ(snapshot(), before);
    }
    // A failed import has to give up its session as well as its changes.
    EXPECT_EQ(open_session_count(), 0);
}

// A row that fails for any other reason is reported and leaves nothing behind: not the
// category it created, not its product, not a report of its unreadable price. Later rows still
// import.
TEST_F(BulkImportTest, AFailedRowIsRolledBackAndTheOthersKept)
{
    // The name of R-2 is 9 + 3000 = 3009 characters, over the limit of 2000 set below. Its
    // category, supplier and unit names are all new, so anything left of them after the failure
    // can be seen. The text n/a would give a note if the row were kept.
    const QString file = workbook({
        PRODUCT_HEADER_ROW,
        u"['R-1', None, 'Fine', 'Kept', None, None, 1, 1]"_s,
        u"['R-2', None, 'Too long ' + 'x' * 3000, 'Gone', 'Gone Sup', 'Gone Unit', 'n/a', 1]"_s,
        u"['R-3', None, 'Fine too', 'gone', None, None, 1, 1]"_s,
    });
    // Texts longer than this are refused by the database itself ("string or blob too big").
    if (database_is_shared()) {
        // A limit set on one connection does not reach a shared database, so there a refusal on
        // inserting a long name gives the same message instead. It has to be committed before the
        // import runs.
        auto s = get_session();
        refuse_writes(s, "too_long", "BEFORE INSERT ON products", "string or blob too big",
                      "length(NEW.name) > 2000");
        s.commit();
    } else {
        // The limit belongs to the connection, so it must be set on the one the import uses, and
        // it stays until it is changed back.
        sqlite3_limit(db_connection().getHandle(), SQLITE_LIMIT_LENGTH, 2000);
    }
    const ImportResult r = import_products_from_excel(file);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would keep
    // the low limit on the connection. The value is SQLite's usual default.
    if (!database_is_shared())
        sqlite3_limit(db_connection().getHandle(), SQLITE_LIMIT_LENGTH, 1000000000);
    EXPECT_EQ(r.created, 2);
    ASSERT_EQ(r.errors.size(), 1);
    // Just the start is compared, as the database may add details after its reason. R-2 is the
    // second data row, hence row 3.
    EXPECT_TRUE(r.errors[0].startsWith(u"Row 3: string or blob too big"_s))
        << r.errors[0].toStdString();
    EXPECT_EQ(count("products"), 2);
    EXPECT_EQ(count("suppliers"), 0);
    EXPECT_EQ(count("units"), 0);
    auto s = get_session();
    // "gone" on row 4 created its category afresh, in its own spelling.
    QStringList names;
    for (const Category &c : dbmap::select<Category>(s, "ORDER BY id"))
        names << c.name;
    // Had row 4 been matched to the category that was rolled back with row 3, this list would lack
    // gone; had that category survived, it would be spelled Gone.
    EXPECT_EQ(names, (QStringList{u"Kept"_s, u"gone"_s}));
}

TEST_F(BulkImportTest, SuppliersAreMatchedByNameIgnoringCase)
{
    {
        // The stored supplier has a phone and an e-mail address and is inactive, so the import
        // below has something to clear and to switch on.
        auto s = get_session();
        Supplier acme;
        acme.name = u"ACME"_s;
        acme.phone = u"1"_s;
        acme.email = u"a@b"_s;
        acme.is_active = false;
        dbmap::insert(s, acme);
        s.commit();
    }
    // Row 2 matches ACME once trimmed, row 3 has a blank name and is skipped without a report, row
    // 4 creates Zed, and row 5 updates that new record. This gives one created and two updated.
    const QString file = workbook({
        u"['Name', 'Contact Person', 'Phone', 'Email', 'Address', 'Active (Yes/No)']"_s,
        u"[' acme ', 'Ann', None, '  ', 'Road 1', None]"_s,
        u"['  ', 'No name', None, None, None, None]"_s,
        u"['Zed', None, 300, None, None, 'no']"_s,
        u"['ZED', 'Zoe', None, None, None, 'yes']"_s,
    });
    const ImportResult r = import_suppliers_from_excel(file);
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.updated, 2);
    EXPECT_TRUE(r.errors.isEmpty());
    auto s = get_session();
    const auto all = dbmap::select<Supplier>(s, "ORDER BY id");
    ASSERT_EQ(all.size(), 2u);
    // Unlike a supplier named in a product row, one in a supplier file takes over the file's
    // spelling.
    EXPECT_EQ(all[0].name, u"acme"_s);
    EXPECT_EQ(all[0].contact_person, u"Ann"_s);
    // An empty or blank cell clears the stored value, so the old phone and e-mail address are
    // gone.
    EXPECT_EQ(all[0].phone, std::nullopt);
    EXPECT_EQ(all[0].email, std::nullopt);
    EXPECT_EQ(all[0].address, u"Road 1"_s);
    EXPECT_EQ(all[0].is_active, true);
    EXPECT_EQ(all[1].name, u"ZED"_s);
    EXPECT_EQ(all[1].contact_person, u"Zoe"_s);
    // The phone 300 from the Zed row is cleared again by the empty cell in the ZED row: the last
    // row for a name decides all its fields.
    EXPECT_EQ(all[1].phone, std::nullopt);
    EXPECT_EQ(all[1].is_active, true);
}

TEST_F(BulkImportTest, AFileThatIsNoWorkbookFailsWithTheReadersError)
{
    const QString file = dir() + u"/x.xlsx"_s;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a workbook");
    // Closing writes the buffered text out, so the import finds the content and not an empty file.
    f.close();
    // The reader's exception reaches the caller with its own type and is not turned into the text
    // of a failed save.
    EXPECT_THROW(import_products_from_excel(file), xlsx::XlsxError);
    EXPECT_THROW(import_suppliers_from_excel(file), xlsx::XlsxError);
    EXPECT_EQ(open_session_count(), 0);
}

} // namespace

// A template is written whole or not at all: one written over a file a program left half
// written imports, and one that cannot be put in place leaves what was there and nothing else.
TEST_F(BulkImportTest, ATemplateIsWrittenWholeOrNotAtAll)
{
    const QString products = dir() + u"/products_template.xlsx"_s;
    {
        // The block closes the file before the template is written over it. The content starts
        // with the signature of a ZIP file, so it looks like a workbook that was cut off.
        QFile half(products);
        ASSERT_TRUE(half.open(QIODevice::WriteOnly));
        half.write("PK\x03\x04 cut short");
    }
    generate_products_template(products);
    EXPECT_FALSE(QFile::exists(products + u".part"_s));
    // Importing the result proves that the old bytes were replaced in full and the file can be
    // read to its end.
    EXPECT_EQ(import_products_from_excel(products).created, 2);

    const QString taken = dir() + u"/taken.xlsx"_s;
    // A directory with something in it stands where the template should go. A file cannot replace
    // it, so the template cannot be put in place, whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(taken + u"/inside"_s));
    EXPECT_THROW(generate_suppliers_template(taken), std::runtime_error);
    EXPECT_TRUE(QFileInfo(taken + u"/inside"_s).isDir());
    // After the failure, too, no unfinished file with the ending .part may stay beside the target.
    EXPECT_FALSE(QFile::exists(taken + u".part"_s));
}
