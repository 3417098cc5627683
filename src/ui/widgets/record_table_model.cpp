/*
 * Stores table rows as packed cells and serves them to Qt views, with edits and greying laid over
 * them. RecordRows puts the cells' bytes in one buffer, noting where each cell ends, and makes a
 * string only when one is asked for. RecordTableModel takes filled rows in set_rows() and lends
 * the memory of the rows they replace through reusable_rows(). Edits, greyed rows and accessible
 * texts are kept by shown position, so new rows discard them. Free functions set up views, fit
 * column widths and find the current record.
 */
#include "ui/widgets/record_table_model.h"

#include "core/byte_order.h"
#include "core/memory_pages.h"
#include "core/number_chars.h"

#include <QAbstractItemView>
#include <QColor>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

RecordRows::RecordRows(int columns) : columns_(columns < 0 ? 0 : columns) {}

void RecordRows::Bytes::reserve(std::size_t bytes)
{
    if (bytes <= capacity_)
        return;
    // Not zeroed: every byte below size_ is written before it is read.
    auto larger = std::make_unique_for_overwrite<char[]>(bytes);
    // Advised before the copy, because the first write to a page is what maps it.
    advise_huge_pages(larger.get(), bytes);
    // An empty buffer may have a null data_, which memcpy must not be given even for zero bytes.
    if (size_)
        std::memcpy(larger.get(), data_.get(), size_);
    data_ = std::move(larger);
    capacity_ = bytes;
}

// Clearing keeps each vector's capacity, so filling the same object again allocates nothing until
// it outgrows its last size. The column count and the prefix stay as they were.
void RecordRows::empty_keeping_room()
{
    ids_.clear();
    cells_.clear();
    order_.clear();
    bytes_.clear(); // keeps the allocation
    row_cells_ = 0;
}

// chars_per_row counts stored bytes: an amount takes eight for its number besides its text, and a
// character beyond ASCII takes two or more.
void RecordRows::reserve(qsizetype rows, qsizetype chars_per_row)
{
    const auto cells = static_cast<std::size_t>(rows * columns_);
    ids_.reserve(static_cast<std::size_t>(rows));
    cells_.reserve(cells);
    bytes_.reserve(static_cast<std::size_t>(rows * chars_per_row));
    // Room made for a year's rows is written once, in order: in huge pages it costs a page fault
    // per 2 MB rather than per 4 kB.
    advise_huge_pages(ids_.data(), ids_.capacity() * sizeof(ids_[0]));
    advise_huge_pages(cells_.data(), cells_.capacity() * sizeof(cells_[0]));
}

// Fills up the last row with empty texts. With 3 columns, 2 rows and 4 cells it adds two, so that
// row * columns + column finds the right cell.
void RecordRows::pad_current_row()
{
    while (cells_.size() < ids_.size() * static_cast<std::size_t>(columns_))
        end_cell(Cell::Text);
}

// Picks the message for a failed check_cell_room(): either no row was started, or the current one
// is full.
void RecordRows::throw_no_cell_room() const
{
    if (ids_.empty())
        throw std::logic_error("RecordRows::add: no row was started");
    throw std::logic_error("RecordRows::add: more cells than columns");
}

// The prefix is held as UTF-16 and as UTF-8, the encoding of the stored bytes, so both copies must
// change together.
void RecordRows::set_prefix(QStringView prefix)
{
    prefix_ = prefix.toString();
    prefix_bytes_ = prefix_.toStdString();
}

void RecordRows::append_text(QStringView text)
{
    // Plain ASCII, the usual case, is narrowed as it stands.
    const std::size_t at = bytes_.size();
    // Takes one byte per UTF-16 unit, which is right for ASCII alone. "Café" writes three bytes,
    // meets the accent, goes back to `at` and is then stored whole as five.
    char *out = bytes_.extend(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            bytes_.resize(at);
            const QByteArray utf8 = text.toUtf8();
            bytes_.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
            return;
        }
        *out++ = static_cast<char>(ch.unicode());
    }
}

RecordRows &RecordRows::add(QStringView text)
{
    return add({text});
}

RecordRows &RecordRows::add(std::initializer_list<QStringView> parts)
{
    // Checked before any byte is appended: bytes without a cell to end them would become the start
    // of the next cell.
    check_cell_room();
    for (QStringView part : parts)
        append_text(part);
    end_cell(Cell::Text);
    return *this;
}

namespace
{
// Copied rather than read through a cast, because the number follows text of any length and so may
// not be aligned for a double.
double value_before(const char *bytes, std::size_t end)
{
    double value = 0;
    std::memcpy(&value, bytes + end - sizeof value, sizeof value);
    return value;
}

QString from_utf8(const char *bytes, std::size_t start, std::size_t end)
{
    return QString::fromUtf8(bytes + start, static_cast<qsizetype>(end - start));
}
} // namespace

// Counts cells in stored order, unlike text(), which takes them in shown order. A cell starts
// where the one before it ends: with ends 5 and 9, cell 1 is bytes 5 to 8. The view is valid only
// until the buffer changes.
std::string_view RecordRows::bytes(std::size_t stored_cell) const
{
    const std::size_t start = stored_cell == 0 ? 0 : end_of(stored_cell - 1);
    return std::string_view(bytes_.data() + start, end_of(stored_cell) - start);
}

// Sorts without moving a row: the result is order_, which text() and record_id() look through,
// while ids and cells stay where they were stored.
void RecordRows::sort_by_text(int column)
{
    if (column < 0 || column >= columns_)
        return;
    pad_current_row();
    // Key and order_ hold row numbers in 32 bits.
    if (ids_.size() > std::numeric_limits<uint32_t>::max())
        throw std::length_error("RecordRows::sort_by_text: too many rows");
    // Each row's first sixteen bytes as two big-endian numbers (zero-padded) decide most
    // comparisons without touching the texts: numbers that differ order the rows as their
    // bytes do, and equal ones fall back to the whole texts.
    struct Key {
        uint64_t head[2];
        uint32_t row;
    };
    const auto cell_of = [&](std::size_t row) {
        return bytes(row * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(column));
    };
    std::vector<Key> keys(ids_.size());
    for (std::size_t r = 0; r < ids_.size(); ++r) {
        const std::string_view text = cell_of(r);
        Key &key = keys[r];
        // "Shirt" against "Shirts" is settled by the first number: at the sixth byte a padding
        // zero meets an "s".
        key.head[0] = byte_order_head(text, 0);
        key.head[1] = byte_order_head(text, 8);
        key.row = static_cast<uint32_t>(r);
    }
    std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) {
        if (a.head[0] != b.head[0])
            return a.head[0] < b.head[0];
        if (a.head[1] != b.head[1])
            return a.head[1] < b.head[1];
        // string_view compares bytes as unsigned chars, then the shorter first: BINARY.
        const int by_text = cell_of(a.row).compare(cell_of(b.row));
        if (by_text != 0)
            return by_text < 0;
        // Equal texts go by id, then by stored position. std::sort does not keep the order of
        // equal elements, so without this tie-break their order would be arbitrary.
        return ids_[a.row] != ids_[b.row] ? ids_[a.row] < ids_[b.row] : a.row < b.row;
    });
    // Rows stored as Pear, Apple, Fig give order_ 1, 2, 0: the row shown first is stored row 1.
    order_.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        order_[i] = keys[i].row;
}

QString RecordRows::text(std::size_t cell) const
{
    if (!order_.empty()) {
        const auto columns = static_cast<std::size_t>(columns_);
        // With 4 columns and order_ 1, 2, 0, shown cell 6 is row 1, column 2. That row is stored
        // as row 2, so the cell read is 2 * 4 + 2 = 10.
        cell = stored_row(cell / columns) * columns + cell % columns;
    }
    const std::size_t start = cell == 0 ? 0 : end_of(cell - 1);
    const std::size_t end = end_of(cell);
    switch (kind_of(cell)) {
    // An amount is text followed by the raw bytes of a double. The text must stop before those
    // bytes, which are not UTF-8; the number is formatted only now.
    case Cell::Amount: {
        QString text = from_utf8(bytes_.data(), start, end - sizeof(double));
        text.append(amount_chars(value_before(bytes_.data(), end)).view());
        return text;
    }
    case Cell::General:
        return QString(general_chars(value_before(bytes_.data(), end)).view());
    case Cell::Text:
        break;
    }
    return from_utf8(bytes_.data(), start, end);
}

// The sizes come from headers_, since the parameter has been moved from by then. headers_ must
// therefore be declared before the members that use it.
RecordTableModel::RecordTableModel(QStringList headers, QObject *parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)),
      rows_(static_cast<int>(headers_.size())), spare_(static_cast<int>(headers_.size())),
      alignments_(headers_.size())
{
}

void RecordTableModel::set_rows(RecordRows rows)
{
    // Thrown before the reset begins, so a wrong column count leaves the model and its views as
    // they were.
    if (rows.columns() != columnCount())
        throw std::logic_error("RecordTableModel::set_rows: column count differs");
    rows.pad_current_row();
    beginResetModel();
    // The rows change hands without a copy, and the ones they replace come back in `rows`. The
    // overlays are reset inside the same model reset, so no view can read new rows with old edits.
    std::swap(rows_, rows);
    greyed_.assign(static_cast<std::size_t>(rows_.size()), false);
    edited_.clear();
    accessible_.clear();
    endResetModel();
    // The replaced rows lose their contents but keep their memory, ready for reusable_rows().
    rows.empty_keeping_room();
    spare_ = std::move(rows);
}

// Hands over the spare memory and leaves a fresh, empty spare. A second call before the next
// set_rows() therefore gets rows with no memory to reuse.
RecordRows RecordTableModel::reusable_rows()
{
    RecordRows rows = std::move(spare_);
    spare_ = RecordRows(columnCount());
    rows.empty_keeping_room();
    rows.columns_ = columnCount();
    return rows;
}

void RecordTableModel::clear()
{
    // The cleared rows' memory becomes the spare, so a reload right after this can still fill it
    // again.
    set_rows(RecordRows(columnCount()));
}

void RecordTableModel::set_column_alignment(int column, Qt::Alignment alignment)
{
    if (column < 0 || column >= columnCount())
        return;
    alignments_[static_cast<std::size_t>(column)] = alignment;
    // An empty model has no last row to name in the signal.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, column), index(rowCount() - 1, column),
                           {Qt::TextAlignmentRole});
}

void RecordTableModel::set_row_greyed(int row, bool greyed)
{
    if (row < 0 || row >= rowCount() || greyed_[static_cast<std::size_t>(row)] == greyed)
        return;
    greyed_[static_cast<std::size_t>(row)] = greyed;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
}

bool RecordTableModel::row_greyed(int row) const
{
    return row >= 0 && row < rowCount() && greyed_[static_cast<std::size_t>(row)];
}

// Takes the shown row and goes through stored_row(), so the id stays with its texts after a sort.
// A row outside the table gives 0.
int64_t RecordTableModel::record_id(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0;
    return rows_.ids_[rows_.stored_row(static_cast<std::size_t>(row))];
}

// A second call for a column replaces its range. An upside-down range is refused because
// std::clamp in setData() needs min to be no greater than max.
void RecordTableModel::set_number_column(int column, int min, int max)
{
    if (column < 0 || column >= columnCount() || min > max)
        return;
    std::erase_if(number_columns_, [column](const NumberColumn &c) { return c.column == column; });
    number_columns_.push_back({column, min, max});
}

// The pointer leads into number_columns_, so it must not be kept across set_number_column().
const RecordTableModel::NumberColumn *RecordTableModel::number_column(int column) const
{
    for (const NumberColumn &c : number_columns_)
        if (c.column == column)
            return &c;
    return nullptr;
}

// The key of the overlay maps and the cell number RecordRows::text() takes, both in shown order.
// With 5 columns, row 2 and column 3 give 13.
std::size_t RecordTableModel::cell_key(int row, int column) const
{
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(rows_.columns_) +
           static_cast<std::size_t>(column);
}

// An edit wins over the stored text. Stored text that is not a whole number, such as "12.5", reads
// as 0.
int RecordTableModel::number(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return 0;
    if (const auto it = edited_.find(cell_key(row, column)); it != edited_.end())
        return it->second;
    return text(row, column).toInt();
}

std::vector<int> RecordTableModel::edited_rows(int column) const
{
    std::vector<int> rows;
    if (column < 0 || column >= columnCount())
        return rows;
    // The map is ordered by cell, so by row.
    for (const auto &[key, value] : edited_)
        if (key % static_cast<std::size_t>(rows_.columns_) == static_cast<std::size_t>(column))
            rows.push_back(static_cast<int>(key / static_cast<std::size_t>(rows_.columns_)));
    return rows;
}

bool RecordTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    const NumberColumn *c = number_column(index.column());
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!c || !ok)
        return false;
    // The edit is kept beside the stored rows, which do not change. A number out of range is
    // clamped, not refused: 150 in a range of 0 to 99 becomes 99. Entering the stored value again
    // still marks the cell as edited.
    edited_[cell_key(index.row(), index.column())] = std::clamp(number, c->min, c->max);
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QString RecordTableModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    // Tables without edits skip the map lookup, which would otherwise come with each cell painted.
    if (!edited_.empty())
        if (const auto it = edited_.find(cell_key(row, column)); it != edited_.end())
            return QString::number(it->second);
    return rows_.text(cell_key(row, column));
}

int RecordTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

void RecordTableModel::set_accessible_text(int row, int column, const QString &text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    accessible_[cell_key(row, column)] = text;
    const QModelIndex cell = index(row, column);
    Q_EMIT dataChanged(cell, cell, {Qt::AccessibleTextRole});
}

QVariant RecordTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::EditRole:
        // An int rather than a string, so that Qt's default delegate opens a spin box.
        if (number_column(index.column()))
            return number(index.row(), index.column());
        return {};
    case Qt::AccessibleTextRole:
        if (const auto found = accessible_.find(cell_key(index.row(), index.column()));
            found != accessible_.end())
            return found->second;
        // Without a text of its own the cell answers nothing, and Qt's accessibility falls back on
        // the displayed text.
        return {};
    case RECORD_ID_ROLE:
        // Answered in the first column only, which is where current_record_id() asks.
        if (index.column() == 0)
            return QVariant::fromValue<qlonglong>(record_id(index.row()));
        return {};
    case Qt::TextAlignmentRole:
        if (const auto &a = alignments_[static_cast<std::size_t>(index.column())])
            return QVariant::fromValue(a->toInt());
        return {};
    case Qt::ForegroundRole:
        if (row_greyed(index.row()))
            return QColor(QString::fromLatin1(GREYED_TEXT_COLOUR));
        return {};
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columnCount())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Tested before the number columns, so a greyed row can be neither selected nor edited even
    // there.
    if (row_greyed(index.row()))
        return Qt::ItemIsEnabled;
    if (number_column(index.column()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QTableView *make_record_view(RecordTableModel *model, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    // Number columns do not open an editor either until the caller sets other triggers.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSortingEnabled(false);
    // Rows share one height, so the view never measures 100,000 rows one by one.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    return view;
}

int header_caption_width(const QHeaderView &header, int column)
{
    // The stylesheet draws captions semi-bold with 8 px of padding on each side.
    QFont font = header.font();
    font.setWeight(QFont::DemiBold);
    const QString caption = header.model()->headerData(column, header.orientation()).toString();
    // A caption 60 px wide gives 60 + 16 + 4 = 80.
    return QFontMetrics(font).horizontalAdvance(caption) + 2 * 8 + 4;
}

namespace
{
// Fitting looks at the first rows only, so its cost does not grow with the table; a longer text
// further down may be cut.
constexpr int FITTED_ROWS = 200;
constexpr int MAX_FITTED_WIDTH = 320;
} // namespace

namespace
{
// The width of texts in one font, from a table of its characters' widths: a text of plain
// ASCII costs a sum, where measuring it whole would shape it. Kerning and ligatures only narrow
// a text, so the sum is never too narrow; other texts are measured whole.
class TextWidths
{
public:
    // -1 marks a character not measured yet, as 0 can be a real width. Each is measured when a
    // text first needs it.
    explicit TextWidths(const QFont &font) : metrics_(font), whole_(font) { ascii_.fill(-1); }

    int width(const QString &text)
    {
        qreal sum = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u >= ascii_.size())
                return whole_.horizontalAdvance(text);
            if (ascii_[u] < 0)
                ascii_[u] = metrics_.horizontalAdvance(ch);
            sum += ascii_[u];
        }
        // Rounded up once for the whole text: two characters of 10.4 px give 21, where rounding
        // each would give 22.
        return static_cast<int>(std::ceil(sum));
    }

private:
    QFontMetricsF metrics_;
    QFontMetrics whole_;
    std::array<qreal, 128> ascii_;
};
} // namespace

void fit_value_columns(QTableView *view, ColumnFit fit)
{
    const QAbstractItemModel *model = view->model();
    // Without rows there is nothing to widen for, but an exact fit still goes on and sets the
    // columns by their captions.
    if (!model || (model->rowCount() == 0 && fit == ColumnFit::Widen))
        return;
    view->ensurePolished(); // the stylesheet's font, not the default one
    TextWidths widths(view->font());
    QHeaderView *header = view->horizontalHeader();
    const int rows = std::min(model->rowCount(), FITTED_ROWS);
    for (int c = 0; c < model->columnCount(); ++c) {
        // Only columns the user can drag are fitted; a stretched one gets its width from the
        // header.
        if (header->sectionResizeMode(c) != QHeaderView::Interactive)
            continue;
        int widest = 0;
        for (int r = 0; r < rows; ++r)
            widest = std::max(widest, widths.width(model->index(r, c).data().toString()));
        // A selected row's cells take the stylesheet's 6 px padding a side on top of Qt's text
        // margin of 3 px a side; a little more keeps the text clear of the grid.
        const int needed = std::min(widest + 2 * 6 + 2 * 3 + 6, MAX_FITTED_WIDTH);
        // Texts 100 px wide need 100 + 24 = 124, and 400 px ones stop at 320. An exact fit may
        // narrow a column but not below its caption, even one over 320; widening leaves a column
        // that is wide enough alone.
        if (fit == ColumnFit::Exact)
            header->resizeSection(c, std::max(needed, header_caption_width(*header, c)));
        else if (header->sectionSize(c) < needed)
            header->resizeSection(c, needed);
    }
}

void stretch_columns(QTableView *view, std::initializer_list<int> columns)
{
    QHeaderView *header = view->horizontalHeader();
    // The other columns start wide enough for their captions ("Permission Count" is wider than
    // the default section), never narrower than the default, and widen to show their values.
    for (int c = 0; c < header->count(); ++c)
        header->resizeSection(c,
                              std::max(header->sectionSize(c), header_caption_width(*header, c)));
    // Set before the fitting below, which then passes these columns by.
    for (int c : columns)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    fit_value_columns(view);
    // A reset, such as set_rows() makes, fits the columns to the new rows. The model must be set
    // before this function is called, since a later one is not followed. With the view as context,
    // the connection ends when the view does.
    if (view->model())
        QObject::connect(view->model(), &QAbstractItemModel::modelReset, view,
                         [view] { fit_value_columns(view); });
}

// Whichever cell is current, the id is read from column 0 of its row. No current cell, no model,
// or a model that has no id there gives nullopt.
std::optional<int64_t> current_record_id(const QAbstractItemView &view)
{
    const QModelIndex current = view.currentIndex();
    if (!current.isValid() || !view.model())
        return std::nullopt;
    const QVariant id =
        view.model()->index(current.row(), 0).data(RecordTableModel::RECORD_ID_ROLE);
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

void widen_column_for(QTableView *view, int column, const QString &sample)
{
    // Qt keeps a text margin of 3 px on each side; a little more keeps the text clear of the
    // grid. (A selected row's cells also get the stylesheet's padding and may then cut the
    // text: widening every barcode column for that would squeeze the names beside them.)
    const int needed = view->fontMetrics().horizontalAdvance(sample) + 2 * 4 + 8;
    // Only ever widens: a sample of 90 px needs 90 + 8 + 8 = 106, and a column already at 120
    // stays as it is.
    if (view->columnWidth(column) < needed)
        view->setColumnWidth(column, needed);
}
