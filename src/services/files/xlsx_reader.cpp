#include "services/files/xlsx_reader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace xlsx {

namespace {

[[noreturn]] void fail(const QString &text) { throw XlsxError(text.toStdString()); }

const Cell EMPTY_CELL;

// ---- the package ----

// Reads one part of the package whole, refusing one that grows beyond MAX_PART_BYTES whatever
// its header claims. Nothing when the part does not exist.
std::optional<QByteArray> read_part(QuaZip &zip, const QString &name)
{
    if (name.isEmpty() || !zip.setCurrentFile(name, QuaZip::csInsensitive))
        return std::nullopt;
    QuaZipFileInfo64 info;
    if (zip.getCurrentFileInfo(&info) &&
        info.uncompressedSize > static_cast<quint64>(MAX_PART_BYTES))
        fail(u"The workbook part %1 is too large to read (%2 MB uncompressed)."_s.arg(name).arg(
            info.uncompressedSize / (1024 * 1024)));
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        fail(u"The workbook part %1 cannot be read (error %2)."_s.arg(name).arg(
            file.getZipError()));
    QByteArray out;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            fail(u"The workbook part %1 is damaged."_s.arg(name));
        if (n == 0)
            break;
        if (out.size() + n > MAX_PART_BYTES)
            fail(u"The workbook part %1 is too large to read."_s.arg(name));
        out.append(buffer, static_cast<qsizetype>(n));
    }
    file.close();
    if (file.getZipError() != UNZ_OK)
        fail(u"The workbook part %1 is damaged (error %2)."_s.arg(name).arg(file.getZipError()));
    return out;
}

QByteArray require_part(QuaZip &zip, const QString &name)
{
    auto part = read_part(zip, name);
    if (!part)
        fail(u"The file is not an Excel workbook: it has no part %1."_s.arg(name));
    return *part;
}

// The folder of a part ("xl" for "xl/workbook.xml"; "" at the root).
QString folder_of(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// A relationship target as a part name: relative to the source's folder, or absolute from the
// package root with a leading "/". A target that climbs out of the package names no part.
QString resolve_target(const QString &source_folder, QString target)
{
    target.replace(u'\\', u'/');
    const QString joined = target.startsWith(u'/') ? target.mid(1)
                           : source_folder.isEmpty() ? target
                                                     : source_folder + u'/' + target;
    const QString clean = QDir::cleanPath(joined);
    if (clean.isEmpty() || clean == u".."_s || clean.startsWith(u"../"_s) || clean.startsWith(u'/'))
        return {};
    return clean;
}

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
// Text as Excel stores it, with the characters XML cannot carry (a carriage return, other
// control characters) written as _xHHHH_, and a literal "_x" that would read as one written
// with its underscore escaped (_x005F_). Decoded left to right, each escape once.
QString decode_escapes(const QString &text)
{
    if (!text.contains(u"_x"))
        return text;
    const auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return -1;
    };
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (i + 7 <= text.size() && text[i] == u'_' && text[i + 1] == u'x' && text[i + 6] == u'_') {
            int code = 0;
            bool ok = true;
            for (qsizetype k = i + 2; k < i + 6 && ok; ++k) {
                const int digit = hex(text[k]);
                ok = digit >= 0;
                code = code * 16 + digit;
            }
            if (ok) {
                out += QChar(char16_t(code));
                i += 7;
                continue;
            }
        }
        out += text[i++];
    }
    return out;
}

QString rels_part_of(const QString &part)
{
    const QString folder = folder_of(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + u"_rels/"_s + file + u".rels"_s;
}

// ---- XML ----

// A stream reader that refuses document type declarations (and with them every entity
// expansion) and turns any XML error into an XlsxError naming the part.
class Xml {
public:
    Xml(const QByteArray &data, QString part) : reader_(data), part_(std::move(part))
    {
        reader_.setNamespaceProcessing(true);
    }

    // The next start or end element; false at the end of the document.
    bool next()
    {
        for (;;) {
            const auto token = reader_.readNext();
            switch (token) {
            case QXmlStreamReader::DTD:
                fail(u"The workbook part %1 declares a document type, which is not accepted."_s
                         .arg(part_));
            case QXmlStreamReader::EntityReference:
                fail(u"The workbook part %1 uses an undeclared entity."_s.arg(part_));
            case QXmlStreamReader::Invalid:
                fail(u"The workbook part %1 is not valid XML: %2"_s.arg(part_,
                                                                        reader_.errorString()));
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
                return true;
            default:
                break;
            }
        }
    }

    bool is_start(QStringView name) const
    {
        return reader_.isStartElement() && reader_.name() == name;
    }
    bool is_end(QStringView name) const { return reader_.isEndElement() && reader_.name() == name; }
    bool is_start_element() const { return reader_.isStartElement(); }

    QString attribute(QStringView name) const
    {
        for (const QXmlStreamAttribute &a : reader_.attributes())
            if (a.name() == name && a.namespaceUri().isEmpty())
                return a.value().toString();
        return {};
    }
    // A namespaced attribute by local name ("r:id"), whichever relationships namespace it uses.
    QString qualified_attribute(QStringView local_name) const
    {
        for (const QXmlStreamAttribute &a : reader_.attributes())
            if (a.name() == local_name && !a.namespaceUri().isEmpty())
                return a.value().toString();
        return {};
    }

    // The text of the current element, whose content must be text only.
    QString text()
    {
        QString out = reader_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (reader_.hasError())
            fail(u"The workbook part %1 is not valid XML: %2"_s.arg(part_, reader_.errorString()));
        return out;
    }

    // Skips the current element with everything inside it.
    void skip()
    {
        int depth = 1;
        while (depth > 0 && next()) {
            if (reader_.isStartElement())
                ++depth;
            else
                --depth;
        }
    }

    // The text of a string item (<si> or <is>) that has just started: its <t>, or its rich-text
    // runs' <t> joined; phonetic runs (<rPh>) are not part of the value.
    QString string_item(QStringView item)
    {
        QString out;
        while (next() && !is_end(item)) {
            if (is_start(u"rPh"))
                skip();
            else if (is_start(u"t"))
                out += decode_escapes(text());
        }
        return out;
    }

private:
    QXmlStreamReader reader_;
    QString part_;
};

struct Relationship {
    QString target;
    QString type;
};

QHash<QString, Relationship> read_relationships(QuaZip &zip, const QString &source_part)
{
    QHash<QString, Relationship> out;
    const QString rels = rels_part_of(source_part);
    const auto data = read_part(zip, rels);
    if (!data)
        return out;
    const QString folder = folder_of(source_part);
    Xml xml(*data, rels);
    while (xml.next()) {
        if (!xml.is_start(u"Relationship") || xml.attribute(u"TargetMode") == u"External"_s)
            continue;
        out.insert(xml.attribute(u"Id"),
                   {resolve_target(folder, xml.attribute(u"Target")), xml.attribute(u"Type")});
    }
    return out;
}

QString workbook_part(QuaZip &zip)
{
    for (const Relationship &r : read_relationships(zip, QString()))
        if (r.type.endsWith(u"/officeDocument"_s) && !r.target.isEmpty())
            return r.target;
    return u"xl/workbook.xml"_s;
}

struct SheetRef {
    QString name;
    QString part;
};

SheetRef active_sheet_ref(QuaZip &zip, const QString &workbook)
{
    const QByteArray data = require_part(zip, workbook);
    const auto rels = read_relationships(zip, workbook);
    std::vector<SheetRef> sheets;
    std::optional<int> active;
    Xml xml(data, workbook);
    while (xml.next()) {
        if (xml.is_start(u"workbookView") && !active) {
            bool ok = false;
            const int tab = xml.attribute(u"activeTab").toInt(&ok);
            active = ok ? tab : 0;
        } else if (xml.is_start(u"sheet")) {
            const auto rel = rels.constFind(xml.qualified_attribute(u"id"));
            sheets.push_back({xml.attribute(u"name"),
                              rel == rels.constEnd() ? QString() : rel->target});
        }
    }
    if (sheets.empty())
        fail(u"The workbook has no sheets."_s);
    // An index beyond the sheets (a file written by hand) falls back to the first sheet.
    const int index = active.value_or(0);
    const SheetRef &ref = sheets[index >= 0 && std::size_t(index) < sheets.size() ? index : 0];
    if (ref.part.isEmpty())
        fail(u"The workbook's active sheet \"%1\" cannot be found in the file."_s.arg(ref.name));
    return ref;
}

std::vector<QString> read_shared_strings(QuaZip &zip, const QString &workbook)
{
    QString part;
    for (const Relationship &r : read_relationships(zip, workbook))
        if (r.type.endsWith(u"/sharedStrings"_s))
            part = r.target;
    std::vector<QString> out;
    const auto data = read_part(zip, part.isEmpty() ? u"xl/sharedStrings.xml"_s : part);
    if (!data)
        return out;
    Xml xml(*data, part);
    while (xml.next())
        if (xml.is_start(u"si"))
            out.push_back(xml.string_item(u"si"));
    return out;
}

// ---- cells ----

// An integer literal ("-0042") as its plain digits ("-42"), or nothing.
std::optional<QString> integer_digits(const QString &v)
{
    qsizetype i = 0;
    const bool negative = v.startsWith(u'-');
    if (negative || v.startsWith(u'+'))
        i = 1;
    if (i >= v.size())
        return std::nullopt;
    for (qsizetype k = i; k < v.size(); ++k)
        if (!v[k].isDigit() || v[k].unicode() > u'9')
            return std::nullopt;
    while (i + 1 < v.size() && v[i] == u'0')
        ++i;
    QString digits = v.mid(i);
    if (negative && digits != u"0"_s)
        digits.prepend(u'-');
    return digits;
}

Cell number_cell(const QString &v)
{
    Cell c;
    bool ok = false;
    const double x = v.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(x)) {
        // Not a number after all: keep what the file says, as text.
        c.type = Cell::Type::Text;
        c.text = v;
        return c;
    }
    c.type = Cell::Type::Number;
    c.number = x;
    if (auto digits = integer_digits(v.trimmed()))
        c.text = *digits;
    return c;
}

Cell make_cell(QStringView type, const std::optional<QString> &value,
               const std::optional<QString> &inline_text, const std::vector<QString> &strings,
               QStringView ref)
{
    Cell c;
    if (type == u"inlineStr") {
        if (inline_text) {
            c.type = Cell::Type::Text;
            c.text = *inline_text;
        } else if (value) {
            c.type = Cell::Type::Text;
            c.text = decode_escapes(*value);
        }
        return c;
    }
    // A cell without a stored value (a formula never computed) is empty.
    if (!value || value->isEmpty())
        return c;
    if (type == u"s") {
        bool ok = false;
        const qulonglong index = value->trimmed().toULongLong(&ok);
        if (!ok || index >= strings.size())
            fail(u"Cell %1 refers to a shared string that does not exist."_s.arg(ref));
        c.type = Cell::Type::Text;
        c.text = strings[index];
    } else if (type == u"b") {
        c.type = Cell::Type::Boolean;
        const QString v = value->trimmed();
        c.boolean = v == u"1"_s || v.compare(u"true"_s, Qt::CaseInsensitive) == 0;
    } else if (type == u"str" || type == u"e" || type == u"d") {
        // Formula text results, error values ("#DIV/0!") and ISO dates read as their text.
        c.type = Cell::Type::Text;
        c.text = type == u"str" ? decode_escapes(*value) : *value;
    } else {
        c = number_cell(*value);
    }
    return c;
}

Sheet read_sheet(const QByteArray &data, const QString &part,
                 const std::vector<QString> &strings)
{
    Sheet sheet;
    Xml xml(data, part);
    bool in_data = false;
    int row = 0;
    int column = 0;
    while (xml.next()) {
        if (xml.is_start(u"sheetData")) {
            in_data = true;
        } else if (xml.is_end(u"sheetData")) {
            in_data = false;
        } else if (in_data && xml.is_start(u"row")) {
            const QString r = xml.attribute(u"r");
            bool ok = true;
            const int number = r.isEmpty() ? row + 1 : r.toInt(&ok);
            if (!ok || number < 1 || number > MAX_ROWS)
                fail(u"The sheet has a row number out of range (%1)."_s.arg(r.left(20)));
            row = number;
            column = 0;
        } else if (in_data && xml.is_start(u"c")) {
            const QString ref = xml.attribute(u"r");
            int cell_row = row;
            int cell_column = column + 1;
            if (!ref.isEmpty() && !parse_cell_reference(ref, cell_row, cell_column))
                fail(u"The sheet has an invalid cell reference (%1)."_s.arg(ref.left(20)));
            if (cell_row < 1 || cell_column > MAX_COLUMNS)
                fail(u"The sheet has a cell outside the sheet's limits."_s);
            row = cell_row;
            column = cell_column;
            const QString type = xml.attribute(u"t");
            std::optional<QString> value;
            std::optional<QString> inline_text;
            while (xml.next() && !xml.is_end(u"c")) {
                if (xml.is_start(u"v"))
                    value = xml.text();
                else if (xml.is_start(u"is"))
                    inline_text = xml.string_item(u"is");
                else if (xml.is_start_element())
                    xml.skip(); // <f>, <extLst>
            }
            Cell cell = make_cell(type, value, inline_text, strings, ref);
            if (!cell.is_empty())
                sheet.set(row, column, std::move(cell));
        }
    }
    return sheet;
}

Sheet read_from(QuaZip &zip)
{
    if (!zip.open(QuaZip::mdUnzip))
        fail(u"The file is not an Excel workbook (.xlsx): it is not a ZIP archive."_s);
    const QString workbook = workbook_part(zip);
    const SheetRef ref = active_sheet_ref(zip, workbook);
    const std::vector<QString> strings = read_shared_strings(zip, workbook);
    const auto data = read_part(zip, ref.part);
    if (!data)
        fail(u"The workbook's active sheet \"%1\" is missing from the file."_s.arg(ref.name));
    Sheet sheet = read_sheet(*data, ref.part, strings);
    sheet.set_name(ref.name);
    return sheet;
}

} // namespace

QString Cell::as_text() const
{
    switch (type) {
    case Type::Empty:
        return {};
    case Type::Text:
        return text;
    case Type::Boolean:
        return boolean ? u"True"_s : u"False"_s;
    case Type::Number:
        if (!text.isEmpty())
            return text;
        if (std::trunc(number) == number)
            return number == 0 ? u"0"_s : QString::number(number, 'f', 0);
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

const Cell &Sheet::cell(int row, int column) const
{
    const auto it = cells_.constFind(key(row, column));
    return it == cells_.constEnd() ? EMPTY_CELL : *it;
}

void Sheet::set(int row, int column, Cell cell)
{
    cells_.insert(key(row, column), std::move(cell));
    last_row_ = std::max(last_row_, row);
    last_column_ = std::max(last_column_, column);
}

bool parse_cell_reference(QStringView ref, int &row, int &column)
{
    qsizetype i = 0;
    int col = 0;
    while (i < ref.size() && i < 4) {
        const char16_t ch = ref[i].unicode();
        const char16_t upper = (ch >= u'a' && ch <= u'z') ? char16_t(ch - 32) : ch;
        if (upper == u'$' && i == 0) {
            ++i;
            continue;
        }
        if (upper < u'A' || upper > u'Z')
            break;
        col = col * 26 + (upper - u'A' + 1);
        ++i;
    }
    if (col < 1 || col > MAX_COLUMNS)
        return false;
    if (i < ref.size() && ref[i] == u'$')
        ++i;
    const QStringView digits = ref.mid(i);
    if (digits.isEmpty() || digits.size() > 7)
        return false;
    int r = 0;
    for (const QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return false;
        r = r * 10 + (ch.unicode() - u'0');
    }
    if (r < 1 || r > MAX_ROWS)
        return false;
    row = r;
    column = col;
    return true;
}

Sheet read_active_sheet(QIODevice &device)
{
    QuaZip zip(&device);
    return read_from(zip);
}

Sheet read_active_sheet(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        fail(u"The file %1 does not exist."_s.arg(path));
    QuaZip zip(&file);
    return read_from(zip);
}

} // namespace xlsx
