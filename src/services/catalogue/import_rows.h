#pragma once

// The sheet of a spreadsheet import, read once and row by row: row 1 names the columns, and the
// data rows keep only the columns the import reads, each cell read at once by its value rule,
// so that what is held while the rows are written is their values, not the sheet. A missing
// required header is refused as soon as row 1 has been read, and too many rows as soon as a row
// beyond the limit is read: neither waits for the rest of the sheet.

#include "core/database/rows.h"
#include "services/files/xlsx_reader.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace bulk_import {

// How the cells of a column are read (the value rules).
enum class Rule { Text, Number, YesNo };

// The columns one import reads, in its template's order: the header (lower-cased) and the rule
// of each, and where a kept row holds its value.
struct Layout {
    Layout(const QStringList &template_headers, std::vector<Rule> column_rules);
    QStringList headers;
    std::vector<Rule> rules;
    std::vector<int> slots;
};

// A data row as an import keeps it, each value read by its column's rule. Room for the
// products import, the larger of the two: six texts, five numbers, one yes/no.
struct RowValues {
    int row = 0;
    quint16 present = 0;    // fields whose cell holds a value
    quint16 unreadable = 0; // number fields whose text is not a number (read as 0)
    std::array<QString, 6> texts;
    std::array<double, 5> numbers{};
    bool yes = true; // the yes/no field
};

// The number rule for one cell: its value, or nothing for text that is not a number (which the
// import reads as 0 and reports). Blank text counts as empty.
std::optional<double> number_of(const xlsx::Cell &c);

class ImportRows final : public xlsx::RowVisitor {
public:
    // Throws ImportError when a required header is missing.
    using Check = std::function<void(const ImportRows &)>;

    ImportRows(const Layout &layout, int max_rows, Check check);

    // Reads the workbook's active sheet. Throws ImportError and xlsx::XlsxError.
    void read(const QString &path);

    bool wants(int column) const override { return !header_read_ || field_of(column) >= 0; }
    bool visit(const xlsx::Row &row) override;

    // Whether row 1 holds the header of that field.
    bool has(int field) const { return columns_[field] > 0; }
    // The sheet's last row holding a value; 1 when it has none beyond the header.
    int last_row() const { return last_row_; }
    // The data rows holding a value in a column the import reads, in sheet order.
    const std::deque<RowValues> &rows() const { return rows_; }

    QString text(const RowValues &v, int field) const { return v.texts[layout_.slots[field]]; }
    OptText optional_text(const RowValues &v, int field) const;
    double number(const RowValues &v, int field) const { return v.numbers[layout_.slots[field]]; }

    // "Row {n}: '{text}' in {column} is not a number; imported as 0." for each number of the
    // row that could not be read, {column} being the header as the sheet writes it.
    QStringList number_notes(const RowValues &v) const;

private:
    int field_of(int column) const;
    void read_header(const xlsx::Row *row);
    void read_cell(RowValues &v, int field, const xlsx::Cell &cell);
    void sort_rows();

    const Layout &layout_;
    int max_rows_;
    Check check_;
    bool header_read_ = false;
    std::vector<int> columns_; // per field: its column, 0 when the header is absent
    QStringList names_;        // per field: its header as the sheet writes it
    int last_row_ = 1;
    bool in_order_ = true;
    std::deque<RowValues> rows_;
    QHash<qint64, QString> unreadable_; // (row, field) to the text that is not a number
};

} // namespace bulk_import
