/*
 * Turns the active sheet of a workbook into typed row values, following a layout that gives each
 * template column a rule. The reader calls back once per row: row 1 ties sheet columns to fields
 * and is checked at once, and later rows are converted cell by cell and kept if they hold a
 * template field. Rows that arrive out of order or twice are sorted and merged at the end, so the
 * result is in ascending order with one entry per row number.
 */
#include "services/catalogue/import_rows.h"

#include "services/catalogue/bulk_import.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace bulk_import {

namespace {

using xlsx::Cell;

// The masks are 16 bits wide, so a layout can have at most 16 fields.
constexpr quint16 bit(int field) { return quint16(1u << field); }

// Packs row and field into one number: row 2, field 3 gives 131. This stays unique while fields
// are below 64.
qint64 key(int row, int field) { return qint64(row) * 64 + field; }

QString grouped(int n)
{
    QLocale c = QLocale::c();
    // The C locale leaves out group separators by default; clearing the options brings them back,
    // so 1000000 reads "1,000,000".
    c.setNumberOptions({});
    return c.toString(n);
}

} // namespace

// Texts and numbers are counted separately, as each kind has its own array in a row. Rules Text,
// Number, Text, YesNo give slots 0, 0, 1, 0. There must be a rule for each header.
Layout::Layout(const QStringList &template_headers, std::vector<Rule> column_rules)
    : rules(std::move(column_rules))
{
    int texts = 0;
    int numbers = 0;
    for (qsizetype f = 0; f < template_headers.size(); ++f) {
        headers << template_headers[f].toLower();
        slots.push_back(rules[f] == Rule::Text     ? texts++
                        : rules[f] == Rule::Number ? numbers++
                                                   : 0);
    }
}

std::optional<double> number_of(const Cell &c)
{
    switch (c.type) {
    case Cell::Type::Empty:
        return 0.0;
    case Cell::Type::Number:
        return c.number;
    case Cell::Type::Boolean:
        return c.boolean ? 1.0 : 0.0;
    case Cell::Type::Text:
        break;
    }
    const QString text = c.text.trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional(v) : std::nullopt;
}

// Column 0 stands for a header not found, so real columns have to be numbered from 1.
ImportRows::ImportRows(const Layout &layout, int max_rows, Check check)
    : layout_(layout), max_rows_(max_rows), check_(std::move(check)),
      columns_(layout.headers.size(), 0), names_(layout.headers.size())
{
}

void ImportRows::read(const QString &path)
{
    xlsx::visit_active_sheet(path, *this);
    if (!header_read_)
        read_header(nullptr); // a sheet without a single value
    if (!in_order_)
        sort_rows();
}

bool ImportRows::visit(const xlsx::Row &row)
{
    if (!header_read_) {
        // If the first row delivered is not row 1, the sheet has no headers: the check runs with
        // none found, and the row goes on as data if the check lets it.
        read_header(row.number == 1 ? &row : nullptr);
        if (row.number == 1)
            return true;
    }
    if (row.number <= 1)
        return true; // row 1 again, in a hand-made file: the header is read already
    // The limit goes by row number, so blank rows in between count too: with a limit of 5, row 6
    // is taken and row 7 refused.
    if (row.number - 1 > max_rows_)
        throw ImportError(u"The sheet has more than %1 data rows, more than one import takes. "
                          u"Split it into files of at most %1 rows and import them one after "
                          u"another."_s.arg(grouped(max_rows_))
                              .toStdString());
    last_row_ = std::max(last_row_, row.number);
    RowValues v;
    v.row = row.number;
    for (const auto &[column, cell] : row.cells)
        if (const int f = field_of(column); f >= 0)
            read_cell(v, f, cell);
    if (v.present) {
        // The comparison is strict, so a repeated row number also clears the flag and leads to the
        // merge in sort_rows.
        in_order_ = in_order_ && (rows_.empty() || rows_.back().row < v.row);
        rows_.push_back(std::move(v));
    }
    return true;
}

OptText ImportRows::optional_text(const RowValues &v, int field) const
{
    const QString &t = v.texts[layout_.slots[field]];
    return t.isEmpty() ? OptText() : OptText(t);
}

// Needs the row as read here, since the cell's text is looked up by row number and field. The
// column is named as the sheet spells it.
QStringList ImportRows::number_notes(const RowValues &v) const
{
    QStringList notes;
    for (int f = 0; v.unreadable && f < int(layout_.rules.size()); ++f)
        if (v.unreadable & bit(f))
            notes << u"Row %1: '%2' in %3 is not a number; imported as 0."_s.arg(
                QString::number(v.row), unreadable_.value(key(v.row, f)), names_[f]);
    return notes;
}

int ImportRows::field_of(int column) const
{
    for (std::size_t f = 0; f < columns_.size(); ++f)
        if (columns_[f] == column)
            return int(f);
    return -1;
}

// Every non-empty cell of row 1 is a header: its text, trimmed and lower-cased, names the
// column; the rightmost of equal headers wins.
void ImportRows::read_header(const xlsx::Row *row)
{
    // Set before the check runs, so the header is handled once per import.
    header_read_ = true;
    static const std::vector<std::pair<int, Cell>> none;
    for (const auto &[column, cell] : row ? row->cells : none) {
        const QString name = cell.as_text().trimmed();
        const qsizetype f = layout_.headers.indexOf(name.toLower());
        if (f >= 0 && column > columns_[f]) {
            columns_[f] = column;
            names_[f] = name;
        }
    }
    check_(*this);
}

void ImportRows::read_cell(RowValues &v, int f, const Cell &cell)
{
    v.present |= bit(f);
    const int slot = layout_.slots[f];
    switch (layout_.rules[f]) {
    case Rule::Text:
        v.texts[slot] = cell.as_text().trimmed();
        break;
    case Rule::Number: {
        const std::optional<double> n = number_of(cell);
        v.numbers[slot] = n.value_or(0.0);
        // A later cell for the same field replaces the earlier result, so a readable number clears
        // the mark. The old text may stay in the map, but number_notes looks only at marked
        // fields.
        v.unreadable = n ? v.unreadable & ~bit(f) : v.unreadable | bit(f);
        if (!n)
            unreadable_.insert(key(v.row, f), cell.text.trimmed());
        break;
    }
    case Rule::YesNo:
        v.yes = yes_no_from_text(cell.as_text());
        break;
    }
}

// Rows out of order or written twice (hand-made files): in row order, the values of a row
// written twice merged as the cells were, the later one winning.
void ImportRows::sort_rows()
{
    std::vector<RowValues> all(std::make_move_iterator(rows_.begin()),
                               std::make_move_iterator(rows_.end()));
    rows_.clear();
    // The sort must be stable: entries with the same row number keep their file order, which
    // decides which value is the later one.
    std::stable_sort(all.begin(), all.end(),
                     [](const RowValues &a, const RowValues &b) { return a.row < b.row; });
    for (RowValues &v : all) {
        if (rows_.empty() || rows_.back().row != v.row) {
            rows_.push_back(std::move(v));
            continue;
        }
        RowValues &into = rows_.back();
        for (int f = 0; f < int(layout_.rules.size()); ++f) {
            // Only fields the later entry holds are taken over. If row 5 comes first with a name
            // and an unreadable price, then again with price 3, the result keeps the name, has
            // price 3 and loses the mark.
            if (!(v.present & bit(f)))
                continue;
            const int slot = layout_.slots[f];
            if (layout_.rules[f] == Rule::Text)
                into.texts[slot] = std::move(v.texts[slot]);
            else if (layout_.rules[f] == Rule::Number)
                into.numbers[slot] = v.numbers[slot];
            else
                into.yes = v.yes;
            into.unreadable = (into.unreadable & ~bit(f)) | (v.unreadable & bit(f));
        }
        into.present |= v.present;
    }
}

} // namespace bulk_import
