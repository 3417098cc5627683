// The XLSX reader on workbooks written by openpyxl and on broken or hostile files made by hand.

#include "support/backup_tools.h"
#include "support/xlsx_probe.h"

#include "services/files/xlsx_reader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;
using xlsx::Cell;

namespace {

class XlsxReader : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.filePath(name); }

    // Writes a package whose parts are given as Python dict entries ('name': 'content', ...);
    // `extra` is Python run after the dict `parts` exists and before it is written.
    QString write_package(const QString &parts, const QString &extra = {})
    {
        const QString file = path(u"hand.xlsx"_s);
        run_python(u"import sys, zipfile\nparts = {"_s + parts + u"}\n"_s + extra +
                       u"\nwith zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                       u"    for n, c in parts.items():\n"
                       u"        z.writestr(n, c)\n"_s,
                   {file});
        return file;
    }

    // The minimal parts of a one-sheet workbook; `sheet_data` goes inside <sheetData>.
    static QString minimal_parts(const QString &sheet_data, const QString &workbook_prolog = {})
    {
        return uR"('[Content_Types].xml': '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>',
'_rels/.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
'xl/workbook.xml': '''%1<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>''',
'xl/_rels/workbook.xml.rels': '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/></Relationships>',
'xl/worksheets/sheet1.xml': '''<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>%2</sheetData></worksheet>''',
)"_s.arg(workbook_prolog, sheet_data);
    }

    // The reader's error for a file, or "" when it read the file.
    static std::string error_of(const QString &file)
    {
        try {
            xlsx::read_active_sheet(file);
        } catch (const xlsx::XlsxError &e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(XlsxReader, ReadsTheActiveSheetOfAnOpenpyxlWorkbook)
{
    const QString file = path(u"book.xlsx"_s);
    // The active sheet is the second one; the first holds decoys. Values: a barcode stored as a
    // number, TRUE, a formula whose stored value openpyxl cannot compute (so none is stored),
    // a whole float, a fraction, blanks kept around a text and a gap of empty cells. This
    // openpyxl writes every text as an inline string; shared strings and rich text are in the
    // next test.
    write_openpyxl_workbook(file, uR"PY(
ws.title = 'Decoy'
ws['A1'] = 'wrong sheet'
ws['Z900'] = 1
s = wb.create_sheet('Products')
s['A1'] = ' SKU '
s['B1'] = 'Barcode'
s['A2'] = 'SKU-1'
s['B2'] = 4006381333931
s['C2'] = True
s['D2'] = False
s['E2'] = '=1+2'
s['F2'] = 12.5
s['G2'] = 100.0
s['H2'] = -0.25
s['J7'] = 'Ünïcødé <T-Shirt> & "quotes"'
s['A3'] = '  padded  '
wb.active = 1
)PY"_s);
    const xlsx::Sheet sheet = xlsx::read_active_sheet(file);
    EXPECT_EQ(sheet.name(), u"Products"_s);
    EXPECT_EQ(sheet.last_row(), 7);
    EXPECT_EQ(sheet.last_column(), 10);

    EXPECT_EQ(sheet.cell(1, 1).type, Cell::Type::Text);
    EXPECT_EQ(sheet.cell(1, 1).text, u" SKU "_s);
    const Cell &barcode = sheet.cell(2, 2);
    EXPECT_EQ(barcode.type, Cell::Type::Number);
    EXPECT_EQ(barcode.number, 4006381333931.0);
    EXPECT_EQ(barcode.as_text(), u"4006381333931"_s);
    EXPECT_EQ(sheet.cell(2, 3).type, Cell::Type::Boolean);
    EXPECT_TRUE(sheet.cell(2, 3).boolean);
    EXPECT_EQ(sheet.cell(2, 3).as_text(), u"True"_s);
    EXPECT_FALSE(sheet.cell(2, 4).boolean);
    EXPECT_TRUE(sheet.cell(2, 5).is_empty()); // a formula without a stored value
    EXPECT_EQ(sheet.cell(2, 6).number, 12.5);
    EXPECT_EQ(sheet.cell(2, 6).as_text(), u"12.5"_s);
    EXPECT_EQ(sheet.cell(2, 7).as_text(), u"100"_s);
    EXPECT_EQ(sheet.cell(2, 8).as_text(), u"-0.25"_s);
    EXPECT_EQ(sheet.cell(7, 10).text, u"Ünïcødé <T-Shirt> & \"quotes\""_s);
    EXPECT_EQ(sheet.cell(3, 1).text, u"  padded  "_s);
    EXPECT_TRUE(sheet.cell(4, 4).is_empty());
    EXPECT_TRUE(sheet.cell(900, 26).is_empty()); // only on the decoy sheet
}

// Stored formula results, shared and inline strings with rich runs and phonetic text, error
// values, cells and rows without references, relative targets: as other programs write them.
TEST_F(XlsxReader, ReadsCachedFormulaValuesInlineStringsAndImplicitPositions)
{
    const QString file = write_package(minimal_parts(uR"(
<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve"> inline </t></is></c>
<c r="B1"><f>2*3</f><v>6</v></c><c r="C1" t="str"><f>A1&amp;"x"</f><v>inline x</v></c>
<c r="D1" t="e"><f>1/0</f><v>#DIV/0!</v></c><c r="E1" t="b"><v>1</v></c></row>
<row><c t="inlineStr"><is><r><t>ru</t></r><r><rPr/><t>ns</t></r><rPh><t>PHON</t></rPh></is></c>
<c><v>0042</v></c><c t="s"><v>0</v></c></row>
<row r="5"><c r="$C$5"><v>1.5E3</v></c><c r="d5"><v>12345678901234567890</v></c></row>)"_s)
                                         .replace(u"/xl/worksheets/sheet1.xml"_s,
                                                  u"worksheets/sheet1.xml"_s) +
                                     uR"('xl/sharedStrings.xml': '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><r><t>sha</t></r><r><t>red</t></r></si></sst>',)"_s);
    const xlsx::Sheet sheet = xlsx::read_active_sheet(file);
    EXPECT_EQ(sheet.cell(1, 1).text, u" inline "_s);
    EXPECT_EQ(sheet.cell(1, 2).number, 6.0);
    EXPECT_EQ(sheet.cell(1, 3).text, u"inline x"_s);
    EXPECT_EQ(sheet.cell(1, 4).text, u"#DIV/0!"_s);
    EXPECT_TRUE(sheet.cell(1, 5).boolean);
    // Row 2 follows row 1; its cells follow one another from column A.
    EXPECT_EQ(sheet.cell(2, 1).text, u"runs"_s);
    EXPECT_EQ(sheet.cell(2, 2).as_text(), u"42"_s);
    EXPECT_EQ(sheet.cell(2, 3).text, u"shared"_s);
    EXPECT_EQ(sheet.cell(5, 3).as_text(), u"1500"_s);
    EXPECT_EQ(sheet.cell(5, 4).as_text(), u"12345678901234567890"_s);
    EXPECT_EQ(sheet.last_row(), 5);
    EXPECT_EQ(sheet.last_column(), 5);
}

// Excel writes characters XML cannot hold as _xHHHH_, and a literal "_x" as _x005F_x: each
// reads back as the character, once, in shared, inline and formula texts alike; anything that
// only looks like an escape stays as written.
TEST_F(XlsxReader, DecodesExcelsCharacterEscapes)
{
    const QString file = write_package(
        minimal_parts(uR"(
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="s"><v>2</v></c>
<c r="D1" t="inlineStr"><is><t>Tab_x0009_here</t></is></c>
<c r="E1" t="str"><f>"x"</f><v>_x0041__x00e9_</v></c></row>)"_s) +
        uR"('xl/sharedStrings.xml': '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>Line 1_x000D_Line 2</t></si><si><t>file_x005F_x0041_name</t></si><si><t>_x00_ _xZZZZ_ _x004 x0041_ _X0041_ end_x</t></si></sst>',)"_s);
    const xlsx::Sheet sheet = xlsx::read_active_sheet(file);
    EXPECT_EQ(sheet.cell(1, 1).text, u"Line 1\rLine 2"_s);
    EXPECT_EQ(sheet.cell(1, 2).text, u"file_x0041_name"_s);
    EXPECT_EQ(sheet.cell(1, 3).text, u"_x00_ _xZZZZ_ _x004 x0041_ _X0041_ end_x"_s);
    EXPECT_EQ(sheet.cell(1, 4).text, u"Tab\there"_s);
    EXPECT_EQ(sheet.cell(1, 5).text, u"A\u00e9"_s);
}

TEST_F(XlsxReader, CellReferences)
{
    struct Case {
        const char16_t *ref;
        bool ok;
        int row, column;
    };
    const Case cases[] = {
        {u"A1", true, 1, 1},           {u"XFD1048576", true, 1048576, 16384},
        {u"$AA$10", true, 10, 27},     {u"XFE1", false, 0, 0},
        {u"A1048577", false, 0, 0},    {u"A0", false, 0, 0},
        {u"AAAAA1", false, 0, 0},      {u"A99999999999", false, 0, 0},
        {u"1A", false, 0, 0},          {u"A", false, 0, 0},
        {u"", false, 0, 0},            {u"A1B", false, 0, 0},
    };
    for (const Case &c : cases) {
        int row = 0, column = 0;
        EXPECT_EQ(xlsx::parse_cell_reference(QStringView(c.ref), row, column), c.ok)
            << QString::fromUtf16(c.ref).toStdString();
        if (c.ok) {
            EXPECT_EQ(row, c.row);
            EXPECT_EQ(column, c.column);
        }
    }
}

// Each broken or hostile file fails with the reader's own error, quickly and without growing.
TEST_F(XlsxReader, RefusesBrokenAndHostileFiles)
{
    struct Case {
        const char *what;
        QString parts;
        QString extra;
        const char *error; // a part of the expected message
    };
    const QString billion_laughs =
        u"<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        u"<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        u"<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"_s;
    const Case cases[] = {
        {"entity expansion in the workbook", minimal_parts({}, billion_laughs), {},
         "declares a document type"},
        {"an absurd cell reference",
         minimal_parts(u"<row r=\"1\"><c r=\"ZZZZZZ99999999999\"><v>1</v></c></row>"_s), {},
         "invalid cell reference"},
        {"a row number out of range", minimal_parts(u"<row r=\"2000000\"></row>"_s), {},
         "row number out of range"},
        {"a shared string that does not exist",
         minimal_parts(u"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"_s), {},
         "shared string that does not exist"},
        {"no active sheet part",
         minimal_parts({}).replace(u"'xl/worksheets/sheet1.xml'"_s, u"'xl/other.xml'"_s), {},
         "missing from the file"},
        {"no workbook", minimal_parts({}).replace(u"'xl/workbook.xml'"_s, u"'xl/wb.xml'"_s), {},
         "has no part xl/workbook.xml"},
        {"a workbook without sheets",
         minimal_parts({}).replace(u"<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>"_s, QString()), {},
         "has no sheets"},
        {"malformed XML", minimal_parts(u"<row r=\"1\"><c r=\"A1\"><v>1</c></row>"_s), {},
         "not valid XML"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = write_package(c.parts, c.extra);
        const std::string error = error_of(file);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// A part whose header claims a small size but which inflates beyond the limit is cut off as it
// is read, not trusted.
TEST_F(XlsxReader, RefusesAPartThatLiesAboutItsSize)
{
    const QString file = write_package(
        minimal_parts({}),
        uR"(parts['xl/sharedStrings.xml'] = '<sst>' + 'b' * (150 * 1024 * 1024) + '</sst>'
import io
buf = io.BytesIO()
with zipfile.ZipFile(buf, 'w', zipfile.ZIP_DEFLATED) as z:
    for n, c in parts.items():
        z.writestr(n, c)
data = bytearray(buf.getvalue())
size = len(parts['xl/sharedStrings.xml']).to_bytes(4, 'little')
# Every header (local and central) of that part now claims 100 bytes.
pos = 0
while True:
    pos = data.find(size, pos)
    if pos < 0:
        break
    data[pos:pos + 4] = (100).to_bytes(4, 'little')
open(sys.argv[1], 'wb').write(data)
sys.exit(0)
)"_s);
    const std::string error = error_of(file);
    EXPECT_TRUE(error.find("too large to read") != std::string::npos ||
                error.find("damaged") != std::string::npos)
        << error;
}

TEST_F(XlsxReader, RefusesFilesThatAreNoWorkbook)
{
    const QString text_file = path(u"notes.xlsx"_s);
    QFile f(text_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SKU,Name\n1,Tea\n");
    f.close();
    EXPECT_NE(error_of(text_file).find("not a ZIP archive"), std::string::npos);
    EXPECT_NE(error_of(path(u"absent.xlsx"_s)).find("does not exist"), std::string::npos);

    QByteArray empty;
    QBuffer buffer(&empty);
    EXPECT_THROW(xlsx::read_active_sheet(buffer), xlsx::XlsxError);
}

// Hostile packages made with QuaZip, each refused with the reader's own message, beside the
// harmless file each one spoils.
TEST_F(XlsxReader, RefusesHostilePackagesWithTheirMessages)
{
    using Parts = std::vector<ZipEntry>;
    struct Case {
        const char *what;
        std::function<void(Parts &)> spoil;
        QString error; // the exact message; empty: the file reads and A1 holds `a1`
        QString a1;
    };
    const QByteArray planted_sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" "
                                     "t=\"inlineStr\"><is><t>planted</t></is></c></row>"
                                     "</sheetData></worksheet>";
    const auto sheet_target = [](const char *target) {
        return [target](Parts &p) {
            set_part(p, u"xl/_rels/workbook.xml.rels"_s,
                     QByteArray("<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
                                "Target=\"") +
                         target + "\"/></Relationships>");
        };
    };
    const QString sheet_not_found =
        u"The workbook's active sheet \"S\" cannot be found in the file."_s;
    const Case cases[] = {
        {"the last shared string", [](Parts &) {}, {}, u"only"_s},
        // One string: index 1 is one past the list.
        {"a shared-string index equal to the number of strings",
         [](Parts &p) {
             set_part(p, u"xl/worksheets/sheet1.xml"_s,
                      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c>"
                      "</row></sheetData></worksheet>");
         },
         u"Cell A1 refers to a shared string that does not exist."_s, {}},
        // Inflates to one byte more than a part may hold; stored in about 130 KB.
        {"a part declaring one byte over the limit",
         [](Parts &p) {
             set_part(p, u"xl/sharedStrings.xml"_s,
                      "<sst/>" + QByteArray(xlsx::MAX_PART_BYTES + 1 - 6, ' '));
         },
         u"The workbook part xl/sharedStrings.xml is too large to read: 134,217,729 bytes "
         u"uncompressed, more than the 134,217,728 bytes a part may hold."_s, {}},
        // A resolver that let "../x.xml" through would find these entries, stored under exactly
        // those names (QuaZip writes names verbatim).
        {"the workbook's target climbing out of the package",
         [&](Parts &p) {
             set_part(p, u"_rels/.rels"_s,
                      "<Relationships><Relationship Id=\"a\" Type=\"x/officeDocument\" "
                      "Target=\"../x.xml\"/></Relationships>");
             for (ZipEntry &e : p)
                 if (e.name == u"xl/workbook.xml"_s)
                     e.name = u"../x.xml"_s;
         },
         u"The file is not an Excel workbook: it has no part xl/workbook.xml."_s, {}},
        {"a sheet target climbing out of the package",
         [&](Parts &p) {
             sheet_target("../../x.xml")(p);
             set_part(p, u"../x.xml"_s, planted_sheet);
         },
         sheet_not_found, {}},
        {"an absolute sheet target climbing out of the package",
         [&](Parts &p) {
             sheet_target("/../x.xml")(p);
             set_part(p, u"../x.xml"_s, planted_sheet);
         },
         sheet_not_found, {}},
        {"a sheet target climbing out with backslashes",
         [&](Parts &p) {
             sheet_target("worksheets\\..\\..\\..\\x.xml")(p);
             set_part(p, u"../x.xml"_s, planted_sheet);
         },
         sheet_not_found, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Parts parts = hand_made_workbook(
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "<si><t>only</t></si>");
        c.spoil(parts);
        const QString file = path(u"hostile.xlsx"_s);
        write_zip(file, parts);
        if (c.error.isEmpty()) {
            EXPECT_EQ(xlsx::read_active_sheet(file).cell(1, 1).text, c.a1);
        } else {
            EXPECT_EQ(QString::fromStdString(error_of(file)), c.error);
        }
    }
}

// A visitor is handed each row with the cells it wants (row 1 whole, as it is read before the
// visitor chooses), rows holding only unwanted values with none, and nothing after it stops:
// the broken rest of this sheet is never read. Unwanted cells are not decoded: B3 names a
// shared string that does not exist, which a whole reading refuses.
TEST_F(XlsxReader, VisitsRowsWithTheWantedCellsUntilTheVisitorStops)
{
    struct Recorder final : xlsx::RowVisitor {
        explicit Recorder(int last) : stop_after(last) {}
        bool wants(int column) const override { return rows.empty() || column != 2; }
        bool visit(const xlsx::Row &row) override
        {
            QString line = QString::number(row.number) + u':';
            for (const auto &[column, cell] : row.cells)
                line += u' ' + QString::number(column) + u'=' + cell.as_text();
            rows << line;
            return row.number != stop_after;
        }
        int stop_after;
        QStringList rows;
    };
    const QString file = path(u"rows.xlsx"_s);
    write_zip(file, hand_made_workbook(R"(
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>2</v></c><c r="C1"><v>3</v></c></row>
<row r="2"><c r="A2"><v>21</v></c><c r="B2"><v>22</v></c><c r="C2"><v>23</v></c></row>
<row r="3"><c r="B3" t="s"><v>99</v></c></row>
<row r="4"><c r="D4"/><c r="A4" t="inlineStr"><is><t>x</t></is></c><c r="C4"><v>43</v></c></row>
<row r="5"><c r="A5"><v>1</c></row>)",
                                       "<si><t>head</t></si>"));
    Recorder stopping(4);
    EXPECT_EQ(xlsx::visit_active_sheet(file, stopping), u"S"_s);
    EXPECT_EQ(stopping.rows, (QStringList{u"1: 1=head 2=2 3=3"_s, u"2: 1=21 3=23"_s, u"3:"_s,
                                          u"4: 1=x 3=43"_s}));

    Recorder going_on(0);
    try {
        xlsx::visit_active_sheet(file, going_on);
        ADD_FAILURE() << "the broken row was read without complaint";
    } catch (const xlsx::XlsxError &e) {
        EXPECT_NE(std::string(e.what()).find("not valid XML"), std::string::npos) << e.what();
    }
    EXPECT_EQ(going_on.rows.size(), 4);
    EXPECT_EQ(error_of(file), "Cell B3 refers to a shared string that does not exist.");
}

} // namespace
