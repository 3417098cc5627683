/*
 * Builds the tabbed reports screen and drives its reports from a table of tab plans. A plan names
 * a tab's run method, date range, labels, columns and row click; build_page turns it into widgets
 * kept in pages_, indexed by Tab. Showing a tab for the first time, or pressing Run or Refresh,
 * leads to run_tab, which gets the page from page_of, calls the plan's run method and then fits
 * the columns. The run methods read the dates through range and hand results back through the
 * model, show_chart and set_summary. The constructor must have added the empty tab holders before
 * page_of can place a page.
 */
#include "ui/reports/reports_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "core/permissions.h"
#include "services/reports/reports.h"
#include "ui/reports/invoice_detail_dialog.h"
#include "ui/reports/purchase_order_detail_dialog.h"
#include "ui/reports/report_chart_view.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"
#include "ui/widgets/table_export.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <iterator>

using namespace Qt::StringLiterals;

namespace
{

const QString HINT_STYLE = u"color: #8b95a3; font-size: 8.5pt;"_s;
// The chart's first height above its table, in pixels; ten rows of the table stay in view below
// it at 1366 x 768.
constexpr int CHART_HEIGHT = 200;

// "Profit and Loss" -> "Profit_and_Loss" (the export file name before its extension).
QString default_file_stem(const QString &title)
{
    QString stem = title;
    stem.replace(u' ', u'_');
    stem.replace(u"&"_s, u"and"_s);
    return stem;
}

} // namespace

ReportsWindow::ReportsWindow(const User &user, QWidget *parent) : QWidget(parent), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Reports"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);
    // Without the permission today's figures are not queried at all, and glance_ stays null, which
    // callers of glance() have to expect.
    if (user_has_permission(user_, u"reports.view"_s))
        layout->addWidget(glance_ = build_glance());

    tabs_ = new QTabWidget;
    // Ten captions: with the theme's tab padding and size the last ones would hide behind scroll
    // arrows in the window's opening size (1280 pixels) with the sidebar shown.
    tabs_->setStyleSheet(u"QTabBar::tab { padding: 10px 6px; font-size: 9pt; }"_s);
    // Each tab's page is built when it is first needed: entering the screen builds only the
    // Sales Report, not ten pages and six charts.
    for (int tab = 0; tab < TAB_COUNT; ++tab) {
        // An empty holder keeps the tab's place until page_of adds the real page to this layout.
        // Holders are added in the order of Tab, so a tab's index equals its enum value; page_of
        // and on_tab_shown both depend on that.
        auto *holder = new QWidget;
        auto *holder_layout = new QVBoxLayout(holder);
        holder_layout->setContentsMargins(0, 0, 0, 0);
        tabs_->addTab(holder, plan(static_cast<Tab>(tab)).caption);
    }
    layout->addWidget(tabs_);
    tabs_->setCurrentIndex(SALES_REPORT);
    // Connected only after the tabs are in: QTabWidget emits currentChanged when its first tab is
    // added, which would otherwise run the Sales Report in the middle of the loop.
    connect(tabs_, &QTabWidget::currentChanged, this,
            guarded("show report", [this](int index) { on_tab_shown(index); }));
    // Only the tab on show runs now: a year of a million sales makes nine reports too slow.
    on_tab_shown(SALES_REPORT);
}

// Finds a plan by position, not by its first field: plan(SALES_RETURNS) is index 6, the seventh
// row, whatever that row's tab says. A new report needs its row at the same place as its
// enumerator. Rows that stop after the stretch column leave open_row null, so a click on their
// table opens nothing. The table is static, so the returned reference stays valid.
const ReportsWindow::TabPlan &ReportsWindow::plan(Tab tab)
{
    // The tabs in the order of Tab.
    static const TabPlan pages[] = {
        {SALES_REPORT, u"Sales Report"_s, &ReportsWindow::run_daily_sales, 0, true, false,
         u"Click an invoice row to view the full invoice."_s, u"Sales Report"_s,
         {u"Invoice"_s, u"Cashier"_s, u"Date/Time"_s, u"Subtotal"_s, u"Tax"_s, u"Total"_s}, 0,
         &ReportsWindow::_open_invoice_from_table, "open invoice"},
        {PROFIT_LOSS, u"Profit && Loss"_s, &ReportsWindow::run_profit_loss, 30, true, true,
         u"COGS uses each product's current cost price — if costs changed recently, older sales "
         u"are approximated at today's cost."_s,
         u"Profit and Loss"_s,
         {u"Product"_s, u"Qty Sold"_s, u"Revenue"_s, u"COGS"_s, u"Gross Profit"_s}, 0},
        {INVENTORY_VALUATION, u"Inventory Valuation"_s, &ReportsWindow::run_inventory_report,
         NO_RANGE, true, false, {}, u"Inventory Valuation"_s,
         {u"SKU"_s, u"Name"_s, u"Stock Qty"_s, u"Cost Price"_s, u"Stock Value"_s}, 1},
        {TOP_PRODUCTS, u"Top Products"_s, &ReportsWindow::run_top_products, 30, false, false, {},
         u"Top Products"_s, {u"Product"_s, u"Qty Sold"_s, u"Revenue"_s, u"Sale Count"_s}, 0},
        {SALES_BY_CASHIER, u"Sales by Cashier"_s, &ReportsWindow::run_sales_by_cashier, 30, false,
         false, {}, u"Sales by Cashier"_s, {u"Cashier"_s, u"Sale Count"_s, u"Total Revenue"_s}, 0},
        {SALES_BY_CUSTOMER, u"Sales by Customer"_s, &ReportsWindow::run_sales_by_customer, 30,
         false, false, {}, u"Sales by Customer"_s,
         {u"Customer"_s, u"Sale Count"_s, u"Total Revenue"_s}, 0},
        {SALES_RETURNS, u"Sales Returns"_s, &ReportsWindow::run_sales_returns, 30, true, false, {},
         u"Sales Returns"_s,
         {u"Invoice"_s, u"Product"_s, u"Qty Returned"_s, u"Value"_s, u"Restocked"_s,
          u"Processed By"_s, u"Date"_s},
         1, &ReportsWindow::_open_invoice_from_sr_table, "open invoice"},
        {PURCHASE_REPORT, u"Purchase Report"_s, &ReportsWindow::run_purchase_report, 30, true,
         false, u"Click a PO row to view its full detail."_s, u"Purchase Report"_s,
         {u"PO Number"_s, u"Supplier"_s, u"Status"_s, u"Order Date"_s, u"Items"_s,
          u"Order Value"_s},
         1, &ReportsWindow::_open_po_from_table, "open purchase order"},
        {PURCHASE_RETURNS, u"Purchase Returns"_s, &ReportsWindow::run_purchase_returns, 30, true,
         false, {}, u"Purchase Returns"_s,
         {u"Supplier"_s, u"Product"_s, u"Qty"_s, u"Unit Cost"_s, u"Total"_s, u"Date"_s}, 1},
        {SHIFTS, u"Shifts"_s, &ReportsWindow::run_shifts, 30, true, false,
         u"Click a shift to view its Z report."_s, u"Shifts"_s,
         {u"Cashier"_s, u"Till"_s, u"Opened"_s, u"Closed"_s, u"Opening Cash"_s, u"Expected"_s,
          u"Counted"_s, u"Difference"_s},
         0, &ReportsWindow::_open_z_report_from_table, "open Z report"},
    };
    // Stops the build when a tab is added without a plan or the other way round. It compares only
    // the counts; the order must be kept by hand.
    static_assert(std::size(pages) == TAB_COUNT);
    return pages[tab];
}

// Builds a page on first use and afterwards returns the same one. The reference stays good while
// the window lives, because pages_ is a fixed array whose elements never move.
ReportsWindow::Page &ReportsWindow::page_of(Tab tab)
{
    Page &page = pages_[tab];
    // The widget pointer doubles as the "already built" mark.
    if (!page.widget) {
        // Built apart, then put in its tab and shown with everything in it at once.
        build_page(plan(tab));
        tabs_->widget(tab)->layout()->addWidget(page.widget);
        // The tab may already be on screen, and a widget added to a visible parent stays hidden
        // until it is shown.
        page.widget->show();
    }
    return page;
}

// Makes the line of today's figures once; running a report later does not update it.
QLabel *ReportsWindow::build_glance()
{
    // Read on each opening: the screen is built afresh every time it is chosen.
    const reports::TodayGlance g = reports::today_glance(QDate::currentDate());
    const QString symbol = get_currency_symbol();
    auto money = [&](double v) { return symbol + fmt_amount(v); };
    // The five values go into one arg() call, which fills all places in a single pass. With
    // chained calls, a "%2" inside an inserted text would be taken for a place to fill.
    auto *label = new QLabel(
        u"Today's Sales: %1   Sales: %2   Average Sale: %3   Same Day Last Week: %4 (%5 sales)"_s
            .arg(money(g.today.total), QString::number(g.today.count), money(g.today.average()),
                 money(g.last_week.total), QString::number(g.last_week.count)));
    label->setObjectName(u"todayGlance"_s);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(u"font-size: 11pt; font-weight: 600; padding: 2px 0 6px 0;"_s);
    return label;
}

// Decides whether add_table gives the tab a chart. A tab whose run method calls show_chart must be
// listed here, since show_chart uses the chart pointer without a check.
bool ReportsWindow::has_chart(Tab tab)
{
    switch (tab) {
    case SALES_REPORT:
    case PROFIT_LOSS:
    case TOP_PRODUCTS:
    case SALES_BY_CASHIER:
    case SALES_BY_CUSTOMER:
    case SHIFTS:
        return true;
    default:
        return false;
    }
}

void ReportsWindow::on_tab_shown(int index)
{
    // QTabWidget reports -1 when no tab is current, and that must not index pages_.
    if (index < 0 || index >= TAB_COUNT)
        return;
    // Coming back to a tab keeps the rows it had; newer figures need Run or Refresh.
    if (pages_[static_cast<std::size_t>(index)].runs == 0)
        run_tab(static_cast<Tab>(index));
}

void ReportsWindow::run_tab(Tab tab)
{
    auto &page = page_of(tab);
    // Counted before the report runs, so one that ends in an exception still counts, and returning
    // to its tab does not start it again.
    ++page.runs;
    page.run();
    // Dates, amounts and counts shown whole: the columns beside the stretched one fit the texts
    // of the first rows (so a year of rows costs no more than a day), or their captions.
    fit_value_columns(page.table, ColumnFit::Exact);
}

// Fills pages_[tab] from the top of the page to the bottom. It works on pages_ directly, because
// page_of is what calls it.
QWidget *ReportsWindow::build_page(const TabPlan &plan)
{
    const Tab tab = plan.tab;
    auto &page = pages_[tab];
    // Set before the other parts, so page_of would return this page rather than begin a second
    // build if asked for it meanwhile.
    page.widget = new QWidget;
    page.run = [this, run = plan.run] { (this->*run)(); };
    auto *layout = new QVBoxLayout(page.widget);
    layout->addLayout(plan.days_back == NO_RANGE ? refresh_row(tab)
                                                 : _date_range_row(tab, plan.days_back));
    if (plan.summary) {
        page.summary = new QLabel;
        page.summary->setTextFormat(Qt::PlainText);
        if (plan.wrapped_summary) {
            page.summary->setWordWrap(true);
            page.summary->setStyleSheet(u"font-size: 11pt; padding: 8px 0;"_s);
        }
        layout->addWidget(page.summary);
    }
    if (!plan.hint.isEmpty())
        add_hint(layout, plan.hint);
    _add_export_row(layout, tab, plan.export_title, plan.summary);
    // Creates page.table, so it has to come before the click is connected below. The export row
    // above may come first because its buttons look the table up only when clicked.
    add_table(layout, tab, plan.headers, plan.stretch_column);
    if (plan.open_row)
        connect(page.table, &QTableView::clicked, this,
                guarded(plan.open_context, [this, open = plan.open_row] { (this->*open)(); }));
    return page.widget;
}

QHBoxLayout *ReportsWindow::refresh_row(Tab tab)
{
    auto *row = new QHBoxLayout;
    auto *refresh = new QPushButton(u"Refresh"_s);
    connect(refresh, &QPushButton::clicked, this,
            guarded("run report", [this, tab] { run_tab(tab); }));
    row->addWidget(refresh);
    row->addStretch();
    return row;
}

// Only for tabs with a date range: on a tab with a Refresh button, from and to are null. The dates
// are read afresh on each call, so a run uses what the fields hold at that moment.
reports::Range ReportsWindow::range(Tab tab)
{
    const Page &page = page_of(tab);
    return reports::range_of(page.from->date(), page.to->date());
}

void ReportsWindow::set_summary(Tab tab, const QString &text)
{
    QLabel *summary = page_of(tab).summary;
    // An unchanged text needs no new layout, which spares the pass below over the pending layout
    // requests of the whole application. The tab's plan must have a summary, or the label is null.
    if (summary->text() == text)
        return;
    summary->setText(text);
    // The screen laid out for the new text now: laid out after the next paint, it would be
    // painted a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void ReportsWindow::show_chart(Tab tab, const report_chart::Chart &chart)
{
    if (charts_shown_)
        page_of(tab).chart->show_chart(chart);
}

QHBoxLayout *ReportsWindow::_date_range_row(Tab tab, int days_back)
{
    auto &page = pages_[tab];
    auto *row = new QHBoxLayout;
    // Read once, so both fields count from the same day even if midnight passes in between.
    const QDate today = QDate::currentDate();
    auto date_field = [](const QDate &date) {
        auto *field = new QDateEdit(date);
        field->setCalendarPopup(true);
        field->setDisplayFormat(u"yyyy-MM-dd"_s);
        return field;
    };
    // With days_back 30 on 31 March, From starts at 1 March and To at 31 March; with 0 both start
    // at today.
    page.from = date_field(today.addDays(-days_back));
    page.to = date_field(today);
    auto *run = new QPushButton(u"Run"_s);
    // Changing a date runs nothing by itself; the new range takes effect at the next run.
    connect(run, &QPushButton::clicked, this, guarded("run report", [this, tab] { run_tab(tab); }));
    row->addWidget(new QLabel(u"From:"_s));
    row->addWidget(page.from);
    row->addWidget(new QLabel(u"To:"_s));
    row->addWidget(page.to);
    row->addWidget(run);
    row->addStretch();
    return row;
}

void ReportsWindow::add_hint(QVBoxLayout *layout, const QString &text)
{
    auto *hint = new QLabel(text);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    hint->setStyleSheet(HINT_STYLE);
    layout->addWidget(hint);
}

void ReportsWindow::_add_export_row(QVBoxLayout *layout, Tab tab, const QString &title,
                                    bool with_summary)
{
    auto *row = new QHBoxLayout;
    auto *pdf = new QPushButton(u"Export PDF"_s);
    pdf->setStyleSheet(u"background-color: #dc2626;"_s);
    auto *xlsx = new QPushButton(u"Export Excel"_s);
    xlsx->setStyleSheet(u"background-color: #16a34a;"_s);
    // "Sales Report" becomes "Sales_Report", offered as "Sales_Report.pdf" or "Sales_Report.xlsx".
    const QString stem = default_file_stem(title);
    // The summary is taken from its label at the click, as the report last ran.
    auto summary_now = [this, tab, with_summary] {
        return with_summary && pages_[tab].summary ? pages_[tab].summary->text() : QString();
    };
    // The chart goes with the table it was drawn from.
    auto chart_now = [this, tab] {
        // Tabs without a chart pass an empty one to the export.
        return pages_[tab].chart ? pages_[tab].chart->data() : report_chart::Chart();
    };
    connect(pdf, &QPushButton::clicked, this,
            guarded("export PDF", [this, tab, title, stem, summary_now, chart_now] {
                // The table is looked up at the click through pages_, since it does not exist yet
                // when this button is made.
                export_table_to_pdf(this, *pages_[tab].table, title, summary_now(),
                                    stem + u".pdf"_s, chart_now());
            }));
    connect(xlsx, &QPushButton::clicked, this,
            guarded("export Excel", [this, tab, title, stem, summary_now, chart_now] {
                export_table_to_xlsx(this, *pages_[tab].table, title, summary_now(),
                                     stem + u".xlsx"_s, chart_now());
            }));
    row->addWidget(pdf);
    row->addWidget(xlsx);
    row->addStretch();
    layout->addLayout(row);
}

void ReportsWindow::add_table(QVBoxLayout *layout, Tab tab, const QStringList &headers,
                              int stretch_column)
{
    auto &page = pages_[tab];
    // The headers fix the number of columns, so a tab's run method must add its cells in the same
    // number and order.
    page.model = new RecordTableModel(headers, this);
    page.table = make_record_view(page.model);
    page.stretch_column = stretch_column;
    stretch_columns(page.table, {stretch_column});
    if (!has_chart(tab)) {
        layout->addWidget(page.table);
        return;
    }
    // The chart above the table, the line between them movable; the chart may be pushed away.
    page.chart = new ReportChartView;
    auto *split = new QSplitter(Qt::Vertical);
    // The chart becomes index 0 and the table index 1, the numbers used by the calls below.
    split->addWidget(page.chart);
    split->addWidget(page.table);
    split->setCollapsible(1, false);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    // 200 and 200 * 3 / 2 = 300, the same two to three as the stretch factors. When the real
    // height differs from their sum, QSplitter shares it out by these relative weights.
    split->setSizes({CHART_HEIGHT, CHART_HEIGHT * 3 / 2});
    layout->addWidget(split);
}

void ReportsWindow::_open_invoice_from_table()
{
    // Two cases open nothing: no id for a current row, and an id of zero or less, which names no
    // record.
    if (const auto id = current_record_id(*pages_[SALES_REPORT].table); id && *id > 0) {
        InvoiceDetailDialog dialog(this, *id);
        prompter().exec(dialog);
    }
}

// The id in these rows is the sale's, not the return's, as it goes to the invoice dialog; rows
// from one sale therefore open the same invoice.
void ReportsWindow::_open_invoice_from_sr_table()
{
    // Rows of returns that name no sale carry no id and open nothing.
    if (const auto id = current_record_id(*pages_[SALES_RETURNS].table); id && *id > 0) {
        InvoiceDetailDialog dialog(this, *id);
        prompter().exec(dialog);
    }
}

// The order is found by the row's record id, not by the PO number on show, so the report has to
// store the order's id with each row.
void ReportsWindow::_open_po_from_table()
{
    if (const auto id = current_record_id(*pages_[PURCHASE_REPORT].table); id && *id > 0) {
        PurchaseOrderDetailDialog dialog(this, *id);
        prompter().exec(dialog);
    }
}
