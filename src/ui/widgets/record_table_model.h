#pragma once

// The one table model behind every list of records (products, units, customers, orders, report
// rows), shown in a plain QTableView.
//
// How a screen uses it:
//   1. Build the view once: `model = new RecordTableModel({u"SKU"_s, u"Name"_s}, this);`
//      `table = make_record_view(model, this);` (read-only, whole-row selection, no sorting).
//   2. Load with ONE query per list, never a query per row: append each record to a
//      RecordRows buffer (`rows.add_row(id).add(sku).add(name);`), then `model->set_rows(...)`,
//      which replaces every row in a single model reset.
//   3. Actions act on the record of the view's current row: `current_record_id(*table)` gives
//      its id, or nullopt when no row is current (the action then does nothing).
//
// Each row's record id is item data under RECORD_ID_ROLE (1000) on its first cell. Cells are
// kept packed in one buffer of UTF-8 bytes, so 100,000 rows cost no allocation per cell, and
// amounts and quantities are kept as numbers: a cell's text is made only when the view (or an
// export) asks for it, so a load formats no number and widens no text.

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractItemView;
class QHeaderView;
class QTableView;
class QWidget;

// Rows of display texts being prepared for a RecordTableModel.
class RecordRows final
{
public:
    explicit RecordRows(int columns);

    // Optional: room for this many rows of about this many characters each.
    void reserve(qsizetype rows, qsizetype chars_per_row = 64);

    // Starts the next row, for the record with this id; its cells follow, left to right.
    // Cells not given before the next row starts are empty.
    RecordRows &add_row(int64_t id)
    {
        if (row_cells_ < columns_ && !ids_.empty())
            pad_current_row();
        if (!order_.empty())
            order_.push_back(static_cast<uint32_t>(ids_.size()));
        ids_.push_back(id);
        row_cells_ = 0;
        return *this;
    }
    // Appends the next cell's text to the current row. Throws std::logic_error when there is no
    // current row or the row already has all its cells.
    RecordRows &add(QStringView text);
    // The same for a cell made of several parts ({symbol, amount}), without joining them first.
    RecordRows &add(std::initializer_list<QStringView> parts);
    // The same for UTF-8 bytes as the database hands them over, kept as they are; a database
    // NULL (no value) is an empty cell.
    RecordRows &add_utf8(std::optional<std::string_view> bytes)
    {
        check_cell_room();
        if (bytes)
            bytes_.append(bytes->data(), bytes->size());
        end_cell(Cell::Text);
        return *this;
    }
    // An amount shown as fmt_amount shows it ("2,345.50") after a prefix, the currency symbol
    // for money; the text is made when the cell is shown.
    RecordRows &add_amount(double value, QStringView prefix = {})
    {
        check_cell_room();
        if (prefix.size() != prefix_.size() || QStringView(prefix_) != prefix)
            set_prefix(prefix);
        bytes_.append(prefix_bytes_.data(), prefix_bytes_.size());
        bytes_.append_value(value);
        end_cell(Cell::Amount);
        return *this;
    }
    // A number shown as fmt_general shows it ("1.5", "1e+06"), made when the cell is shown.
    RecordRows &add_general(double value)
    {
        check_cell_room();
        bytes_.append_value(value);
        end_cell(Cell::General);
        return *this;
    }

    // Puts the rows in the order of this column's text compared byte by byte, as SQLite's
    // BINARY collation orders UTF-8 text, and rows of equal text by record id: the order of
    // "ORDER BY name, id", made in memory, where a 100,000-row list sorts several times faster
    // than through the database's sorter. Rows added later follow in the order added.
    void sort_by_text(int column);

    int columns() const { return columns_; }
    qsizetype size() const { return static_cast<qsizetype>(ids_.size()); }

private:
    friend class RecordTableModel;
    enum class Cell : unsigned char {
        Text,    // UTF-8 bytes
        Amount,  // the prefix's UTF-8 bytes, then the value's 8 bytes
        General, // the value's 8 bytes
    };
    // The cells' bytes back to back, appended through a pointer: a list of a million rows
    // makes several million small appends, which std::string's append makes several times
    // slower.
    class Bytes final
    {
    public:
        std::size_t size() const { return size_; }
        const char *data() const { return data_.get(); }
        void clear() { size_ = 0; }
        void reserve(std::size_t bytes);
        void resize(std::size_t bytes)
        {
            if (bytes > capacity_)
                reserve(std::max(bytes, capacity_ * 2));
            size_ = bytes;
        }
        // Room for `count` more bytes at the end, to be written through the pointer.
        char *extend(std::size_t count)
        {
            if (capacity_ - size_ < count)
                reserve(std::max(size_ + count, capacity_ * 2));
            char *at = data_.get() + size_;
            size_ += count;
            return at;
        }
        void append(const char *bytes, std::size_t count)
        {
            // Cells are short: copied here, a call to memcpy would cost more than the copy.
            char *out = extend(count);
            for (std::size_t i = 0; i < count; ++i)
                out[i] = bytes[i];
        }
        void append_value(double value) { std::memcpy(extend(sizeof value), &value, sizeof value); }

    private:
        std::unique_ptr<char[]> data_;
        std::size_t size_ = 0, capacity_ = 0;
    };

    void pad_current_row();
    void check_cell_room() const
    {
        if (ids_.empty() || row_cells_ >= columns_)
            throw_no_cell_room();
    }
    [[noreturn]] void throw_no_cell_room() const;
    void end_cell(Cell kind)
    {
        cells_.push_back(bytes_.size() << 2 | static_cast<std::size_t>(kind));
        ++row_cells_;
    }
    void set_prefix(QStringView prefix);
    void append_text(QStringView text);
    // Empties the buffer and keeps its room for the next fill.
    void empty_keeping_room();
    std::size_t end_of(std::size_t stored_cell) const { return cells_[stored_cell] >> 2; }
    Cell kind_of(std::size_t stored_cell) const { return Cell(cells_[stored_cell] & 3); }
    // The text of a cell, counted row by row from the first as the rows are shown.
    QString text(std::size_t cell) const;
    // The row as added that is shown at this place.
    std::size_t stored_row(std::size_t row) const { return order_.empty() ? row : order_[row]; }
    std::string_view bytes(std::size_t stored_cell) const;

    int columns_;
    std::vector<int64_t> ids_;
    Bytes bytes_;                   // every cell's bytes, back to back
    int row_cells_ = 0;             // the cells given so far in the current row
    // Each cell, row by row: its end offset in bytes_ times 4, plus what it holds (Cell).
    std::vector<std::size_t> cells_;
    std::vector<uint32_t> order_;   // after a sort: the stored row shown at each place
    // The last amount prefix and its UTF-8 bytes, so a column of amounts encodes it once.
    QString prefix_;
    std::string prefix_bytes_;
};

class RecordTableModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int RECORD_ID_ROLE = 1000;

    explicit RecordTableModel(QStringList headers, QObject *parent = nullptr);

    // Replaces every row in one model reset. The buffer must have this model's column count.
    void set_rows(RecordRows rows);
    // An empty buffer for the next set_rows: the one the rows before last were kept in, with its
    // room. A list of 100,000 rows reloaded this way writes into memory already in use instead of
    // fresh pages (which cost a page fault each).
    RecordRows reusable_rows();
    void clear();

    // A greyed row shows its texts in GREYED_TEXT_COLOUR and cannot be selected (it can still
    // become the current row). Every row starts ungreyed after set_rows.
    static constexpr const char *GREYED_TEXT_COLOUR = "#5b6577";
    void set_row_greyed(int row, bool greyed);
    bool row_greyed(int row) const;

    // Alignment of every cell of a column (Qt's default when never set).
    void set_column_alignment(int column, Qt::Alignment alignment);

    // Makes a column's cells editable whole numbers from `min` to `max` (a count the user sets
    // per row, such as copies to print), edited through a delegate of the view. A cell holds
    // the text it was loaded with until it is edited; setData keeps the number, clamped into
    // the range, as the cell's text. set_rows forgets every edit.
    void set_number_column(int column, int min, int max);
    // The cell's number: its edited value, or its loaded text read as a whole number (0 when it
    // is not one).
    int number(int row, int column) const;
    // The rows whose cell in this column was edited, in row order.
    std::vector<int> edited_rows(int column) const;

    // What assistive technology reads for a cell that a widget edits in place (a spin box set
    // over it): the widget's value, kept here as it changes. Forgotten by set_rows.
    void set_accessible_text(int row, int column, const QString &text);

    int64_t record_id(int row) const;
    QString text(int row, int column) const;
    QStringList headers() const { return headers_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

private:
    struct NumberColumn {
        int column = -1;
        int min = 0, max = 0;
    };
    const NumberColumn *number_column(int column) const;
    std::size_t cell_key(int row, int column) const;

    QStringList headers_;
    RecordRows rows_;
    RecordRows spare_; // the rows before the current ones, emptied, for reusable_rows()
    std::vector<std::optional<Qt::Alignment>> alignments_;
    std::vector<bool> greyed_;
    std::vector<NumberColumn> number_columns_;
    // Edited cells only (row * columns + column), so 100,000 untouched rows cost nothing.
    std::map<std::size_t, int> edited_;
    std::map<std::size_t, QString> accessible_;
};

// A read-only QTableView over the model: whole-row single selection, no editing, no header
// sorting, default column widths.
QTableView *make_record_view(RecordTableModel *model, QWidget *parent = nullptr);

// Makes these columns of the view share the spare width. Every other column starts at least as
// wide as its caption and, whenever the model is filled, widens to show the values of its first
// rows whole (to a limit): codes, dates and amounts show whole; the stretched names give way.
void stretch_columns(QTableView *view, std::initializer_list<int> columns);

// Widens each column that does not stretch to show the values of its first rows whole (up to a
// limit, so that a very long name leaves room for the rest); never narrows one. stretch_columns
// runs it whenever its model is filled; a view filled item by item runs it after filling.
// ColumnFit::Exact sets each such column to its values' width, or its caption's when wider,
// narrowing it when new rows are narrower.
enum class ColumnFit { Widen, Exact };
void fit_value_columns(QTableView *view, ColumnFit fit = ColumnFit::Widen);

// Makes the column at least wide enough to show this sample text whole (a 13-digit barcode).
void widen_column_for(QTableView *view, int column, const QString &sample);

// A sample as wide as the usual barcode, EAN-13.
inline const QString BARCODE_SAMPLE = QStringLiteral("0000000000000");

// The width a column needs to show its header caption whole.
int header_caption_width(const QHeaderView &header, int column);

// The record id of the view's current row (RECORD_ID_ROLE on its first cell); nullopt when no
// row is current or the row carries no id.
std::optional<int64_t> current_record_id(const QAbstractItemView &view);
