#pragma once

// Helpers shared by the tests of the suppliers, customers, purchase order and purchase return
// screens: table contents, selecting a row, and the fit of a shown widget on a 1366 x 768 display.

#include "support/inventory_test_helpers.h"

#include "core/database/sqlite_connection.h"

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include <QApplication>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

namespace purchasing_test {

inline QStringList table_row(const QTableView *table, int row)
{
    QStringList out;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        out << table->model()->index(row, c).data().toString();
    return out;
}

inline QStringList column(const QTableView *table, int col)
{
    QStringList out;
    for (int r = 0; r < table->model()->rowCount(); ++r)
        out << table->model()->index(r, col).data().toString();
    return out;
}

inline QStringList headers(const QTableView *table)
{
    QStringList out;
    for (int c = 0; c < table->model()->columnCount(); ++c)
        out << table->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Makes the row whose first cell has this text current.
inline void select_row(QTableView *table, const QString &first_cell)
{
    const int row = column(table, 0).indexOf(first_cell);
    ASSERT_GE(row, 0) << first_cell.toStdString();
    table->setCurrentIndex(table->model()->index(row, 0));
}

// The labels of the dialog's form rows, in order; a whole-row check box shows as its text and a
// whole-row button box is left out.
inline QStringList form_rows(QWidget &dialog)
{
    QStringList out;
    for (auto *form : dialog.findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (auto *item = form->itemAt(row, QFormLayout::LabelRole))
                out << qobject_cast<QLabel *>(item->widget())->text();
            else if (auto *span = form->itemAt(row, QFormLayout::SpanningRole))
                if (auto *b = qobject_cast<QAbstractButton *>(span->widget()))
                    out << b->text();
        }
    }
    return out;
}

// True while no database session is open: the connection is outside any transaction.
inline bool no_session_open()
{
    return sqlite3_get_autocommit(db_connection().getHandle()) != 0;
}

// A shown widget's smallest size fits the room it gets: a screen beside the 230-pixel sidebar
// in a main window of at most 1366 x 720, a dialog on a 1366 x 768 display.
inline void expect_fits(QWidget &w, int width, int height)
{
    w.show();
    QApplication::processEvents();
    const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
    EXPECT_LE(least.width(), width) << w.metaObject()->className();
    EXPECT_LE(least.height(), height) << w.metaObject()->className();
}
inline void expect_screen_fits(QWidget &w) { expect_fits(w, 1366 - 230, 720); }
inline void expect_dialog_fits(QWidget &w) { expect_fits(w, 1366, 768); }

} // namespace purchasing_test
