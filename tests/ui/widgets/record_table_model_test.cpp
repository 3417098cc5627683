#include "ui/widgets/record_table_model.h"

#include "core/formatting.h"

#include <QSignalSpy>
#include <QTableView>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
RecordRows three_rows()
{
    RecordRows rows(3);
    rows.add_row(7).add(u"A-1"_s).add(u"Äpfel €"_s).add(u"1.5"_s);
    rows.add_row(3).add(u"B-2"_s); // cells left out are empty
    rows.add_row(9).add(QString()).add(u"x"_s).add(u"y"_s);
    return rows;
}
} // namespace

TEST(RecordTableModel, HoldsTextsAndTheRecordIdOnTheFirstCell)
{
    RecordTableModel model({u"SKU"_s, u"Name"_s, u"Stock"_s});
    model.set_rows(three_rows());

    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"Name"_s);
    const std::vector<std::vector<QString>> expected = {
        {u"A-1"_s, u"Äpfel €"_s, u"1.5"_s}, {u"B-2"_s, {}, {}}, {{}, u"x"_s, u"y"_s}};
    const std::vector<int64_t> ids = {7, 3, 9};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(model.index(r, 0).data(RecordTableModel::RECORD_ID_ROLE).toLongLong(), ids[r]);
        EXPECT_EQ(model.record_id(r), ids[r]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(model.index(r, c).data().toString(), expected[r][c]) << r << "," << c;
            EXPECT_EQ(model.text(r, c), expected[r][c]);
            EXPECT_FALSE(model.flags(model.index(r, c)) & Qt::ItemIsEditable);
        }
        // Only the first cell carries the id.
        EXPECT_FALSE(model.index(r, 1).data(RecordTableModel::RECORD_ID_ROLE).isValid());
    }
    EXPECT_FALSE(model.index(0, 2).data(Qt::TextAlignmentRole).isValid());
    model.set_column_alignment(2, Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(model.index(1, 2).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));
}

TEST(RecordTableModel, ReplacingRowsIsOneResetAndMisuseIsRefused)
{
    RecordTableModel model({u"Name"_s, u"Code"_s});
    QSignalSpy about(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    RecordRows many(2);
    many.reserve(5000, 8);
    for (int i = 0; i < 5000; ++i)
        many.add_row(i + 1).add(QString::number(i)).add(u"c"_s);
    model.set_rows(std::move(many));
    EXPECT_EQ(model.rowCount(), 5000);
    EXPECT_EQ(model.text(4999, 0), u"4999"_s);
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(about.count(), 2);
    EXPECT_EQ(reset.count(), 2);
    EXPECT_EQ(inserted.count(), 0);

    RecordRows rows(2);
    EXPECT_THROW(rows.add(u"no row yet"_s), std::logic_error);
    rows.add_row(1).add(u"a"_s).add(u"b"_s);
    EXPECT_THROW(rows.add(u"third"_s), std::logic_error);
    EXPECT_THROW(model.set_rows(RecordRows(3)), std::logic_error);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(RecordTableModel, CurrentRecordIdFollowsTheViewsCurrentRow)
{
    auto *model = new RecordTableModel({u"SKU"_s, u"Name"_s, u"Stock"_s});
    std::unique_ptr<QTableView> view(make_record_view(model));
    model->setParent(view.get());
    model->set_rows(three_rows());

    EXPECT_EQ(current_record_id(*view), std::nullopt);
    view->setCurrentIndex(model->index(1, 2)); // any cell of the row will do
    EXPECT_EQ(current_record_id(*view), 3);
    view->setCurrentIndex(model->index(2, 0));
    EXPECT_EQ(current_record_id(*view), 9);
    // A reload leaves no current row, so actions then do nothing.
    model->set_rows(three_rows());
    EXPECT_EQ(current_record_id(*view), std::nullopt);

    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(view->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(view->isSortingEnabled());
}

// UTF-8 cells as the database hands them over: ASCII widened as it stands, anything else
// decoded, neither touching its neighbours.
TEST(RecordTableModel, Utf8CellsReadLikeTheirText)
{
    RecordTableModel model({u"SKU"_s, u"Name"_s});
    RecordRows rows(2);
    rows.add_row(1).add_utf8("A-1").add_utf8("\xc3\x84pfel \xe2\x82\xac");
    rows.add_row(2).add_utf8("").add_utf8("T-Shirt <S>");
    EXPECT_THROW(rows.add_utf8("extra"), std::logic_error);
    model.set_rows(std::move(rows));
    EXPECT_EQ(model.text(0, 0), u"A-1"_s);
    EXPECT_EQ(model.text(0, 1), u"Äpfel €"_s);
    EXPECT_EQ(model.text(1, 0), QString());
    EXPECT_EQ(model.text(1, 1), u"T-Shirt <S>"_s);
}

// A number column: editable, clamped to its range, read back as numbers, its edits listed in
// row order and forgotten when the rows are replaced. Other columns stay read-only.
TEST(RecordTableModel, NumberColumnKeepsEditedCounts)
{
    RecordTableModel model({u"Name"_s, u"Copies"_s});
    model.set_number_column(1, 0, 500);
    const auto load = [&] {
        RecordRows rows(2);
        for (int i = 0; i < 5; ++i)
            rows.add_row(i + 1).add(u"P%1"_s.arg(i)).add(u"0"_s);
        model.set_rows(std::move(rows));
    };
    load();
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 0), 3));
    EXPECT_FALSE(model.setData(model.index(0, 1), u"many"_s));
    EXPECT_EQ(model.text(0, 0), u"P0"_s);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(3, 1), 7));
    EXPECT_TRUE(model.setData(model.index(1, 1), 900));
    EXPECT_TRUE(model.setData(model.index(4, 1), -2));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(model.number(3, 1), 7);
    EXPECT_EQ(model.text(3, 1), u"7"_s);
    EXPECT_EQ(model.index(3, 1).data(Qt::EditRole).toInt(), 7);
    EXPECT_EQ(model.number(1, 1), 500);
    EXPECT_EQ(model.number(4, 1), 0);
    EXPECT_EQ(model.number(2, 1), 0);
    EXPECT_EQ(model.edited_rows(1), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(model.edited_rows(0).empty());

    load();
    EXPECT_TRUE(model.edited_rows(1).empty());
    EXPECT_EQ(model.number(3, 1), 0);
}

TEST(RecordTableModel, ReusedBuffersCarryNothingOver)
{
    RecordTableModel model({u"SKU"_s, u"Name"_s, u"Stock"_s});
    model.set_rows(three_rows());
    // The buffer handed out is empty whatever the model showed before, and filling it leaves
    // the shown rows alone until it is set.
    for (int round = 0; round < 3; ++round) {
        RecordRows rows = model.reusable_rows();
        EXPECT_EQ(rows.size(), 0);
        EXPECT_EQ(rows.columns(), 3);
        EXPECT_THROW(rows.add(u"no row yet"_s), std::logic_error);
        const int before = model.rowCount();
        rows.add_row(100 + round).add(u"N-%1"_s.arg(round));
        EXPECT_EQ(model.rowCount(), before);
        model.set_rows(std::move(rows));
        ASSERT_EQ(model.rowCount(), 1) << round;
        EXPECT_EQ(model.record_id(0), 100 + round);
        EXPECT_EQ(model.text(0, 0), u"N-%1"_s.arg(round));
        EXPECT_EQ(model.text(0, 1), QString());
        EXPECT_EQ(model.text(0, 2), QString());
    }
    model.set_rows(three_rows());
    EXPECT_EQ(model.text(0, 1), u"Äpfel €"_s);
}

TEST(RecordTableModel, ColumnsWidenForASampleAndNeverNarrow)
{
    RecordTableModel model({u"SKU"_s, u"Barcode"_s});
    QTableView *view = make_record_view(&model);
    view->setColumnWidth(0, 20);
    widen_column_for(view, 0, BARCODE_SAMPLE);
    EXPECT_GE(view->columnWidth(0),
              view->fontMetrics().horizontalAdvance(u"4006381333931"_s) + 8);
    view->setColumnWidth(1, 900);
    widen_column_for(view, 1, BARCODE_SAMPLE);
    EXPECT_EQ(view->columnWidth(1), 900);
    delete view;
}

// Value columns are measured from a table of character widths: whatever the texts (kerning
// pairs, ligatures, narrow and wide letters, text beyond ASCII), a column is never narrower than
// Qt's own measure of its values; Exact narrows to the values or the caption; a very long value
// leaves room for the rest.
TEST(RecordTableModel, ValueColumnsFitTheirTextsWhole)
{
    const QStringList texts = {u"AVAVAVAV To Ty"_s, u"office ffi fl"_s, u"WWWWWWWWWW"_s,
                               u"iiiiiiiiiiiiiiiiiiii"_s, u"1,234,567.89"_s, u"Ürün Çay € 12"_s,
                               u"日本語のテキスト"_s, u"a\tb"_s};
    RecordTableModel model({u"Name"_s, u"Code"_s, u"Amount"_s});
    QTableView *view = make_record_view(&model);
    stretch_columns(view, {0});
    RecordRows rows(3);
    for (int i = 0; i < texts.size(); ++i)
        rows.add_row(i).add(u"x"_s).add(texts[i]).add(texts[texts.size() - 1 - i]);
    model.set_rows(std::move(rows)); // fitted on the reset, widening only
    const QFontMetrics metrics = view->fontMetrics();
    for (int c = 1; c <= 2; ++c)
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_GE(view->columnWidth(c), metrics.horizontalAdvance(text) + 24);
        }

    RecordRows shorter(3);
    shorter.add_row(1).add(u"x"_s).add(u"1"_s).add(u"2"_s);
    model.set_rows(std::move(shorter));
    const int wide = view->columnWidth(1);
    fit_value_columns(view, ColumnFit::Exact);
    EXPECT_LT(view->columnWidth(1), wide);
    EXPECT_EQ(view->columnWidth(1), header_caption_width(*view->horizontalHeader(), 1));

    RecordRows long_name(3);
    long_name.add_row(1).add(u"x"_s).add(QString(200, u'W')).add(u"2"_s);
    model.set_rows(std::move(long_name));
    fit_value_columns(view, ColumnFit::Exact);
    EXPECT_EQ(view->columnWidth(1), 320);
    delete view;
}

// Amounts and numbers are kept as numbers and formatted when shown: each reads exactly as
// fmt_amount (after its own prefix) and fmt_general write it, beside text cells of any kind.
TEST(RecordTableModel, NumberCellsReadAsTheirFormattedTexts)
{
    const std::vector<double> values = {0.0,
                                        -0.0,
                                        0.125, // a tie: rounds as printf rounds the exact double
                                        0.005,
                                        2345.5,
                                        -1234567.891,
                                        1e-5,
                                        1e6,
                                        1e21,
                                        std::numeric_limits<double>::infinity(),
                                        std::nan("")};
    // The prefix changes from cell to cell, and can be empty or beyond ASCII.
    const std::vector<QString> prefixes = {u"$"_s, u"\u20ac "_s, QString(), u"Rs. "_s};
    RecordTableModel model({u"Name"_s, u"Amount"_s, u"Number"_s});
    RecordRows rows(3);
    for (std::size_t i = 0; i < values.size(); ++i)
        rows.add_row(static_cast<int64_t>(i))
            .add_utf8("\xc3\x84")
            .add_amount(values[i], prefixes[i % prefixes.size()])
            .add_general(values[i]);
    model.set_rows(std::move(rows));
    ASSERT_EQ(model.rowCount(), static_cast<int>(values.size()));
    for (int r = 0; r < model.rowCount(); ++r) {
        const double v = values[static_cast<std::size_t>(r)];
        EXPECT_EQ(model.text(r, 0), u"\u00c4"_s);
        EXPECT_EQ(model.index(r, 1).data().toString(),
                  prefixes[static_cast<std::size_t>(r) % prefixes.size()] + fmt_amount(v))
            << v;
        EXPECT_EQ(model.text(r, 2), fmt_general(v)) << v;
    }
    EXPECT_EQ(model.text(1, 1), u"\u20ac -0.00"_s);
    EXPECT_EQ(model.text(2, 1), u"0.12"_s);
    EXPECT_EQ(model.text(4, 1), u"$2,345.50"_s);
    EXPECT_EQ(model.text(7, 2), u"1e+06"_s);
}

// Sorting by a column's text gives SQLite's own "ORDER BY name, id" (BINARY collation): bytes
// compared unsigned, a prefix first, equal names by id, also where names agree beyond the
// first 8 or 16 bytes that the sort compares as numbers.
TEST(RecordTableModel, SortByTextMatchesTheDatabasesOrder)
{
    const std::vector<std::pair<int64_t, std::string>> rows = {
        {9, "b"},
        {8, "B"},
        {7, "a"},
        {6, "ab"},
        {5, "a"},
        {4, ""},
        {3, "\xc3\x84pfel"},
        {2, "Apfel"},
        {30, "Product 000123 large"},
        {31, "Product 000123 large"},
        {1, "Product 000123 larg"},
        {12, "Product 000123 largE"},
        {13, "Product 0001"},
        {14, "Product 00012"},
        {15, "Product 0001\x7f"},
        {16, "z\xc3\xa9"},
        {17, "zz"},
        {18, "0"},
        {19, " a"},
        {20, "\xf0\x9f\x8d\x8e Apple"},
        {21, "Product 000123 large"},
        {22, "Product "},
        {23, "Product"},
    };
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(150) NOT NULL)");
    SQLite::Statement insert(db, "INSERT INTO t (id, name) VALUES (?, ?)");
    RecordRows sorted(2);
    for (const auto &[id, name] : rows) {
        insert.bind(1, static_cast<int64_t>(id));
        insert.bind(2, name);
        insert.exec();
        insert.reset();
        sorted.add_row(id).add_utf8("x").add_utf8(name);
    }
    sorted.sort_by_text(1);
    // A row added after the sort follows the sorted ones.
    sorted.add_row(99).add_utf8("last").add_utf8("0");

    RecordTableModel model({u"Other"_s, u"Name"_s});
    model.set_rows(std::move(sorted));
    SQLite::Statement expected(db, "SELECT id, name FROM t ORDER BY name, id");
    int row = 0;
    while (expected.executeStep()) {
        ASSERT_LT(row, model.rowCount());
        EXPECT_EQ(model.record_id(row), expected.getColumn(0).getInt64()) << row;
        EXPECT_EQ(model.text(row, 1), QString::fromStdString(expected.getColumn(1).getString()));
        EXPECT_EQ(model.index(row, 0).data(RecordTableModel::RECORD_ID_ROLE).toLongLong(),
                  model.record_id(row));
        ++row;
    }
    ASSERT_EQ(model.rowCount(), row + 1);
    EXPECT_EQ(model.record_id(row), 99);
    EXPECT_EQ(model.text(row, 0), u"last"_s);

    // The order belongs to the rows: a reused buffer starts in the order of its own adds.
    RecordRows again = model.reusable_rows();
    again.add_row(2).add_utf8("b").add_utf8("b");
    again.add_row(1).add_utf8("a").add_utf8("a");
    model.set_rows(std::move(again));
    EXPECT_EQ(model.record_id(0), 2);
    EXPECT_EQ(model.text(1, 1), u"a"_s);
}
