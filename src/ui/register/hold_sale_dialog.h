#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QTableWidget;

// Lists the held sales of every cashier, newest first, to resume one or discard it.
// Accepted means a held sale was chosen; its id is then in selected_held_sale_id.
class ResumeSaleDialog final : public QDialog
{
    Q_OBJECT
public:
    explicit ResumeSaleDialog(QWidget *parent = nullptr);

    void load_held_sales();
    // The held sale on the table's current row, or nullopt when no row is current.
    std::optional<int64_t> selected_id() const;
    void accept_selection();
    void delete_selected();

    std::optional<int64_t> selected_held_sale_id;

    QTableWidget *table() const { return table_; }

private:
    QTableWidget *table_;
};
