#pragma once

#include "core/database/rows.h"

#include <QHash>
#include <QWidget>

#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableView;
class RecordTableModel;

// The Returns screen: find a past sale, see what of each line has come back, and record the
// return of one line at a time, with or without putting the goods back on the shelf.
class ReturnsWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MAX_MATCHES = 30;

    explicit ReturnsWindow(const User &user, QWidget *parent = nullptr);

    void search_sales();
    void on_match_selected();
    void load_sale(int64_t sale_id);
    void process_return();

    QLineEdit *search_field() const { return search_; }
    QTableView *match_table() const { return matches_table_; }
    QTableView *lines_table() const { return lines_table_; }
    QLabel *sale_label() const { return sale_label_; }
    QCheckBox *restock_box() const { return restock_; }
    std::optional<int64_t> current_sale_id() const { return current_sale_id_; }

private:
    void clear_sale();

    User user_;
    QLineEdit *search_ = nullptr;
    RecordTableModel *matches_model_ = nullptr;
    QTableView *matches_table_ = nullptr;
    QLabel *sale_label_ = nullptr;
    RecordTableModel *lines_model_ = nullptr;
    QTableView *lines_table_ = nullptr;
    QCheckBox *restock_ = nullptr;
    std::optional<int64_t> current_sale_id_;
    QHash<int64_t, double> returned_by_item;
};
