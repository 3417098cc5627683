#pragma once

// A small reader of XLSX workbooks (Office Open XML spreadsheets): the active sheet's cell
// values, with formulas as their stored results. Files come from anywhere, so the reader refuses
// anything odd with an XlsxError instead of trusting it: entries larger than a sane limit, XML
// with a document type declaration (entity expansion), cell references beyond a spreadsheet's
// 1,048,576 rows and 16,384 columns, references to strings that do not exist.
//
// A sheet is read as it is inflated, row by row, and never held whole: a workbook of a few
// hundred kilobytes can hold a hundred megabytes of cells. Callers that need only some columns,
// or only the first rows, say so while reading (RowVisitor); read_active_sheet keeps everything.
//
// Depends on Qt Core and QuaZip only, so that the fuzz target builds it alone.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

class QIODevice;

namespace xlsx {

struct XlsxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The largest uncompressed size of any one part read from a workbook.
inline constexpr qint64 MAX_PART_BYTES = 128LL * 1024 * 1024;
inline constexpr int MAX_ROWS = 1048576;
inline constexpr int MAX_COLUMNS = 16384;

struct Cell {
    enum class Type { Empty, Text, Number, Boolean };
    Type type = Type::Empty;
    // Text cells: the text. Number cells: the number as written in the file when it is a whole
    // number literal ("8964000001234"), otherwise empty (see as_text).
    QString text;
    double number = 0.0;
    bool boolean = false;

    bool is_empty() const { return type == Type::Empty; }
    // The value as text: a whole number without a decimal point ("8964000001234", never
    // "8.964e+12"), other numbers in their shortest exact form, TRUE/FALSE as "True"/"False".
    QString as_text() const;
};

// The cells of one sheet that hold a value. Rows and columns count from 1.
class Sheet {
public:
    const Cell &cell(int row, int column) const;
    // The last row and column holding a value; 0 for an empty sheet.
    int last_row() const { return last_row_; }
    int last_column() const { return last_column_; }
    QString name() const { return name_; }
    qsizetype cell_count() const { return cells_.size(); }

    void set(int row, int column, Cell cell);
    void set_name(const QString &name) { name_ = name; }

private:
    static qint64 key(int row, int column) { return qint64(row) * (MAX_COLUMNS + 1) + column; }
    QHash<qint64, Cell> cells_;
    int last_row_ = 0;
    int last_column_ = 0;
    QString name_;
};

// One row of a sheet as it is read: the cells holding a value that the reader was asked for.
struct Row {
    int number = 0;
    std::vector<std::pair<int, Cell>> cells; // (column, cell) in the file's order
};

// What a row-by-row reading asks of its caller.
class RowVisitor {
public:
    virtual ~RowVisitor() = default;
    // Whether the cells of this column are wanted. Cells of other columns are passed over: they
    // only make their row count as holding a value. Asked for each cell as it is read, so the
    // answer may change once the first row has been visited.
    virtual bool wants(int /*column*/) const { return true; }
    // A row holding at least one value, with its wanted cells, in the file's order (rising, in
    // files written by spreadsheet programs; a hand-made file may repeat or reorder rows).
    // Returning false stops the reading: nothing after that row is read or checked.
    virtual bool visit(const Row &row) = 0;
};

// Reads the workbook's active sheet (the one selected when it was last saved) row by row and
// returns the sheet's name. Throws XlsxError; whatever the visitor throws passes through.
QString visit_active_sheet(const QString &path, RowVisitor &visitor);
// The same from a device holding the file's bytes (open or not).
QString visit_active_sheet(QIODevice &device, RowVisitor &visitor);

// The whole active sheet, kept in memory. Throws XlsxError.
Sheet read_active_sheet(const QString &path);
Sheet read_active_sheet(QIODevice &device);

// "B12" -> row 12, column 2; false for anything that is not a reference within the limits.
bool parse_cell_reference(QStringView ref, int &row, int &column);

} // namespace xlsx
