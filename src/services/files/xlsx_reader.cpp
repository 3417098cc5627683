#include "services/files/xlsx_reader.h"

#include "services/files/xlsx_part.h"

#include <quazip/quazip.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace xlsx {

namespace {

const Cell EMPTY_CELL;

// ---- relationships between parts ----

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
QString rels_part_of(const QString &part)
{
    const QString folder = folder_of(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + u"_rels/"_s + file + u".rels"_s;
}

struct Relationship {
    QString target;
    QString type;
};

QHash<QString, Relationship> read_relationships(QuaZip &zip, const QString &source_part)
{
    QHash<QString, Relationship> out;
    const QString rels = rels_part_of(source_part);
    if (!select_part(zip, rels))
        return out;
    const QString folder = folder_of(source_part);
    Xml xml(zip, rels);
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
    // Asked first, so that a file without a workbook says so whatever its relationships hold.
    if (!select_part(zip, workbook))
        fail(u"The file is not an Excel workbook: it has no part %1."_s.arg(workbook));
    const auto rels = read_relationships(zip, workbook);
    std::vector<SheetRef> sheets;
    std::optional<int> active;
    Xml xml(zip, workbook);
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
    if (part.isEmpty())
        part = u"xl/sharedStrings.xml"_s;
    std::vector<QString> out;
    if (!select_part(zip, part))
        return out;
    Xml xml(zip, part);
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
    const QString trimmed = v.trimmed();
    const double x = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(x)) {
        // Not a number after all: keep what the file says, as text.
        c.type = Cell::Type::Text;
        c.text = v;
        return c;
    }
    c.type = Cell::Type::Number;
    c.number = x;
    if (auto digits = integer_digits(trimmed))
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

// A cell that make_cell would not read as empty: what a cell of an unwanted column is checked
// for, without building its value.
bool holds_value(QStringView type, const std::optional<QString> &value, bool has_inline_text)
{
    if (type == u"inlineStr")
        return has_inline_text || value;
    return value && !value->isEmpty();
}

// Hands the sheet's rows to the visitor as they are read. A row goes to the visitor when its
// end is reached, or when a cell names another row (hand-made files do).
void visit_sheet(QuaZip &zip, const QString &part, const std::vector<QString> &strings,
                 RowVisitor &visitor)
{
    Xml xml(zip, part);
    Row pending;
    bool pending_used = false; // a cell of the pending row holds a value, wanted or not
    const auto hand_over = [&] {
        const bool go_on = !pending_used || visitor.visit(pending);
        pending.cells.clear();
        pending_used = false;
        return go_on;
    };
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
            if (!hand_over())
                return;
            row = number;
            column = 0;
            pending.number = row;
        } else if (in_data && xml.is_end(u"row")) {
            if (!hand_over())
                return;
        } else if (in_data && xml.is_start(u"c")) {
            QString ref;
            QString type;
            xml.attributes({{u"r", &ref}, {u"t", &type}});
            int cell_row = row;
            int cell_column = column + 1;
            if (!ref.isEmpty() && !parse_cell_reference(ref, cell_row, cell_column))
                fail(u"The sheet has an invalid cell reference (%1)."_s.arg(ref.left(20)));
            if (cell_row < 1 || cell_column > MAX_COLUMNS)
                fail(u"The sheet has a cell outside the sheet's limits."_s);
            if (cell_row != pending.number) {
                if (!hand_over())
                    return;
                pending.number = cell_row;
            }
            row = cell_row;
            column = cell_column;
            const bool wanted = visitor.wants(column);
            std::optional<QString> value;
            std::optional<QString> inline_text;
            bool has_inline_text = false;
            while (xml.next() && !xml.is_end(u"c")) {
                if (xml.is_start(u"v")) {
                    value = xml.text();
                } else if (xml.is_start(u"is") && wanted) {
                    inline_text = xml.string_item(u"is");
                    has_inline_text = true;
                } else if (xml.is_start_element()) {
                    has_inline_text = has_inline_text || xml.is_start(u"is");
                    xml.skip(); // <f>, <extLst>, an unwanted <is>
                }
            }
            if (!wanted) {
                pending_used = pending_used || holds_value(type, value, has_inline_text);
                continue;
            }
            Cell cell = make_cell(type, value, inline_text, strings, ref);
            if (!cell.is_empty()) {
                pending.cells.emplace_back(column, std::move(cell));
                pending_used = true;
            }
        }
    }
    hand_over();
}

QString visit_from(QuaZip &zip, RowVisitor &visitor)
{
    if (!zip.open(QuaZip::mdUnzip))
        fail(u"The file is not an Excel workbook (.xlsx): it is not a ZIP archive."_s);
    const QString workbook = workbook_part(zip);
    const SheetRef ref = active_sheet_ref(zip, workbook);
    const std::vector<QString> strings = read_shared_strings(zip, workbook);
    if (!select_part(zip, ref.part))
        fail(u"The workbook's active sheet \"%1\" is missing from the file."_s.arg(ref.name));
    visit_sheet(zip, ref.part, strings, visitor);
    return ref.name;
}

// Keeps every cell of every row.
class KeepAll final : public RowVisitor {
public:
    bool visit(const Row &row) override
    {
        for (const auto &[column, cell] : row.cells)
            sheet.set(row.number, column, cell);
        return true;
    }
    Sheet sheet;
};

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

QString visit_active_sheet(QIODevice &device, RowVisitor &visitor)
{
    QuaZip zip(&device);
    return visit_from(zip, visitor);
}

QString visit_active_sheet(const QString &path, RowVisitor &visitor)
{
    QFile file(path);
    if (!file.exists())
        fail(u"The file %1 does not exist."_s.arg(path));
    QuaZip zip(&file);
    return visit_from(zip, visitor);
}

Sheet read_active_sheet(QIODevice &device)
{
    KeepAll all;
    all.sheet.set_name(visit_active_sheet(device, all));
    return std::move(all.sheet);
}

Sheet read_active_sheet(const QString &path)
{
    KeepAll all;
    all.sheet.set_name(visit_active_sheet(path, all));
    return std::move(all.sheet);
}

} // namespace xlsx
