#pragma once

#include "core/database/rows.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QBoxLayout;
class QPushButton;
class QTabWidget;
class QTableView;
class RecordRows;
class RecordTableModel;

// The Inventory screen: products, categories, units and the low-stock list. Every user who can
// open it sees all four tabs; inventory.manage and inventory.adjust (read once, when the screen
// is built) decide which buttons the tabs show. Each action opens its own database session;
// only Edit keeps its session open while the product editor is shown.
class InventoryWindow final : public QWidget {
    Q_OBJECT
public:
    explicit InventoryWindow(const User &user, QWidget *parent = nullptr);

    // Products tab.
    void load_products();
    std::optional<int64_t> selected_product_id() const;
    void add_product();
    void edit_product();
    void deactivate_product();
    void adjust_stock();
    void open_bulk_import();

    // Categories tab.
    void load_categories();
    void add_category();
    void rename_category();

    // Units & Types tab.
    void load_units();
    std::optional<int64_t> selected_unit_id() const;
    void add_unit();
    void edit_unit();
    void delete_unit();

    // Low Stock tab: filled when the screen is built and on Refresh, never otherwise.
    void load_low_stock();

    QTabWidget *tabs() const { return tabs_; }
    QTableView *products_table() const { return products_table_; }
    QTableView *categories_table() const { return categories_table_; }
    QTableView *units_table() const { return units_table_; }
    QTableView *low_stock_table() const { return low_stock_table_; }

private:
    QWidget *build_products_tab();
    QWidget *build_categories_tab();
    QWidget *build_units_tab();
    QWidget *build_low_stock_tab();
    // Refills a table and keeps the user's place in it: the same record stays current (when it
    // is still listed) and the list stays scrolled where it was.
    static void reload_keeping_place(QTableView *view, RecordTableModel *model, RecordRows rows);
    QPushButton *add_action_button(QBoxLayout *row, const QString &caption, const char *context,
                                   void (InventoryWindow::*action)());
    // True when the user still holds inventory.manage (inventory.adjust); else says so.
    bool may_manage();
    bool may_adjust();

    User user_;
    bool can_manage_ = false;
    bool can_adjust_ = false;

    QTabWidget *tabs_ = nullptr;
    QTableView *products_table_ = nullptr;
    QTableView *categories_table_ = nullptr;
    QTableView *units_table_ = nullptr;
    QTableView *low_stock_table_ = nullptr;
    RecordTableModel *products_model_ = nullptr;
    RecordTableModel *categories_model_ = nullptr;
    RecordTableModel *units_model_ = nullptr;
    RecordTableModel *low_stock_model_ = nullptr;
};
