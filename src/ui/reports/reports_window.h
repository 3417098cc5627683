#pragma once

#include "core/database/rows.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QDate;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class RecordTableModel;

// The Reports screen: ten read-only reports as tabs (sales, stock and purchasing, then the
// cashiers' shifts), each with its date range (or Refresh), summary, export row and table. A tab runs its report the first time it is shown and again on
// Run, so opening the screen runs only the first one.
class ReportsWindow final : public QWidget
{
    Q_OBJECT
public:
    enum Tab {
        SALES_REPORT,
        PROFIT_LOSS,
        INVENTORY_VALUATION,
        TOP_PRODUCTS,
        SALES_BY_CASHIER,
        SALES_BY_CUSTOMER,
        SALES_RETURNS,
        PURCHASE_REPORT,
        PURCHASE_RETURNS,
        SHIFTS,
        TAB_COUNT
    };

    explicit ReportsWindow(const User &user, QWidget *parent = nullptr);

    void run_daily_sales();
    void run_top_products();
    void run_sales_by_cashier();
    void run_sales_by_customer();
    void run_profit_loss();
    void run_inventory_report();
    void run_sales_returns();
    void run_purchase_report();
    void run_purchase_returns();
    void run_shifts();

    QTabWidget *tabs() const { return tabs_; }
    QTableView *table(Tab tab) const { return pages_[tab].table; }
    QLabel *summary(Tab tab) const { return pages_[tab].summary; }
    QDateEdit *from_field(Tab tab) const { return pages_[tab].from; }
    QDateEdit *to_field(Tab tab) const { return pages_[tab].to; }
    // How many times each tab's report has run (for checking that tabs run lazily).
    int run_count(Tab tab) const { return pages_[tab].runs; }

private:
    struct Page {
        QWidget *widget = nullptr;
        QDateEdit *from = nullptr;
        QDateEdit *to = nullptr;
        QLabel *summary = nullptr;
        RecordTableModel *model = nullptr;
        QTableView *table = nullptr;
        std::function<void()> run;
        int runs = 0;
        int stretch_column = 0;
    };

    // Builders of the shared parts.
    QHBoxLayout *_date_range_row(Tab tab, int days_back);
    void _add_export_row(QVBoxLayout *layout, Tab tab, const QString &title, bool with_summary);
    QVBoxLayout *begin_page(Tab tab, void (ReportsWindow::*run)());
    QLabel *add_summary(QVBoxLayout *layout, Tab tab);
    void add_hint(QVBoxLayout *layout, const QString &text);
    void add_table(QVBoxLayout *layout, Tab tab, const QStringList &headers, int stretch_column);
    void run_tab(Tab tab);
    void on_tab_shown(int index);

    QWidget *build_daily_sales_tab();
    QWidget *build_top_products_tab();
    QWidget *build_sales_by_cashier_tab();
    QWidget *build_sales_by_customer_tab();
    QWidget *build_profit_loss_tab();
    QWidget *build_inventory_report_tab();
    QWidget *build_sales_returns_tab();
    QWidget *build_purchase_report_tab();
    QWidget *build_purchase_returns_tab();
    QWidget *build_shifts_tab();

    void _open_invoice_from_table();
    void _open_invoice_from_sr_table();
    void _open_po_from_table();
    void _open_z_report_from_table();

    User user_;
    QTabWidget *tabs_ = nullptr;
    std::array<Page, TAB_COUNT> pages_;
};
