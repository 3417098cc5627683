#pragma once

#include "core/database/rows.h"
#include "services/reports/reports.h"
#include "ui/widgets/record_table_model.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QDate;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QTabWidget;
class QTableView;
class QVBoxLayout;
class ReportChartView;

// The Reports screen: ten read-only reports as tabs (sales, stock and purchasing, then the
// cashiers' shifts), each with its date range (or Refresh), summary, export row and table. A
// tab's page is built, and its report run, the first time it is shown (and the report again on
// Run), so opening the screen builds and runs only the first one.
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
    // A tab's parts (its page built if it was not yet).
    QTableView *table(Tab tab) { return page_of(tab).table; }
    QLabel *summary(Tab tab) { return page_of(tab).summary; }
    QDateEdit *from_field(Tab tab) { return page_of(tab).from; }
    QDateEdit *to_field(Tab tab) { return page_of(tab).to; }
    // The chart above the table, on the tabs that have one (else null).
    ReportChartView *chart(Tab tab) { return page_of(tab).chart; }
    // Today's sales at a glance, at the top of the screen.
    QLabel *glance() const { return glance_; }
    static bool has_chart(Tab tab);
    // With charts off, the tabs do their table's work alone and leave their charts as they
    // are: the measure the charts' cost is judged against.
    void set_charts_shown(bool shown) { charts_shown_ = shown; }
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
        ReportChartView *chart = nullptr;
        std::function<void()> run;
        int runs = 0;
        int stretch_column = 0;
    };

    // What one tab shows, top to bottom: its date range (or a Refresh button), summary, hint,
    // export row and table.
    struct TabPlan {
        Tab tab;
        QString caption; // the tab's caption ("&&" shows one ampersand)
        void (ReportsWindow::*run)();
        int days_back;        // the From field's first date before today; NO_RANGE: Refresh
        bool summary;         // a summary label, exported with the table
        bool wrapped_summary; // a long summary, larger and wrapped
        QString hint;         // none when empty
        QString export_title;
        QStringList headers;
        int stretch_column;
        void (ReportsWindow::*open_row)() = nullptr; // what a click on a row opens
        const char *open_context = nullptr;
    };
    static constexpr int NO_RANGE = -1;

    static const TabPlan &plan(Tab tab);
    // The tab's page, built (and put in its tab) the first time it is asked for.
    Page &page_of(Tab tab);
    QWidget *build_page(const TabPlan &plan);
    QHBoxLayout *_date_range_row(Tab tab, int days_back);
    QHBoxLayout *refresh_row(Tab tab);
    void _add_export_row(QVBoxLayout *layout, Tab tab, const QString &title, bool with_summary);
    void add_hint(QVBoxLayout *layout, const QString &text);
    void add_table(QVBoxLayout *layout, Tab tab, const QStringList &headers, int stretch_column);
    void run_tab(Tab tab);
    QLabel *build_glance();
    void on_tab_shown(int index);

    // The range of the tab's date fields.
    reports::Range range(Tab tab);
    // Fills the tab's table with one row per record; `fill(rows, record)` adds the record's row
    // and returns what it adds to the total, which is returned.
    template <class Record, class Fill>
    double fill_table(Tab tab, const std::vector<Record> &records, Fill fill)
    {
        RecordTableModel *model = page_of(tab).model;
        RecordRows rows(model->columnCount());
        rows.reserve(static_cast<qsizetype>(records.size()));
        double total = 0;
        for (const Record &r : records)
            total += fill(rows, r);
        model->set_rows(std::move(rows));
        return total;
    }
    void set_summary(Tab tab, const QString &text);
    void show_chart(Tab tab, const report_chart::Chart &chart);
    // Sales by cashier or by customer: name, count, revenue.
    void fill_named_totals(Tab tab, const std::vector<reports::NamedTotal> &totals);

    void _open_invoice_from_table();
    void _open_invoice_from_sr_table();
    void _open_po_from_table();
    void _open_z_report_from_table();

    User user_;
    QTabWidget *tabs_ = nullptr;
    QLabel *glance_ = nullptr;
    bool charts_shown_ = true;
    std::array<Page, TAB_COUNT> pages_;
};
