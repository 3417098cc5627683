// The Profit & Loss, Inventory Valuation, Sales Returns, Purchase Report and Purchase Returns
// tabs of the Reports screen.

#include "ui/reports/reports_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "core/stored_time.h"
#include "services/reports/reports.h"
#include "ui/widgets/action.h"
#include "ui/widgets/record_table_model.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{

reports::Range range_of_fields(const QDateEdit *from, const QDateEdit *to)
{
    return reports::range_of(from->date(), to->date());
}

} // namespace

QWidget *ReportsWindow::build_profit_loss_tab()
{
    auto *layout = begin_page(PROFIT_LOSS, &ReportsWindow::run_profit_loss);
    layout->addLayout(_date_range_row(PROFIT_LOSS, 30));
    QLabel *summary = add_summary(layout, PROFIT_LOSS);
    summary->setWordWrap(true);
    summary->setStyleSheet(u"font-size: 11pt; padding: 8px 0;"_s);
    add_hint(layout, u"COGS uses each product's current cost price — if costs changed recently, "
                     u"older sales are approximated at today's cost."_s);
    _add_export_row(layout, PROFIT_LOSS, u"Profit and Loss"_s, true);
    add_table(layout, PROFIT_LOSS,
              {u"Product"_s, u"Qty Sold"_s, u"Revenue"_s, u"COGS"_s, u"Gross Profit"_s}, 0);
    return pages_[PROFIT_LOSS].widget;
}

void ReportsWindow::run_profit_loss()
{
    auto &page = pages_[PROFIT_LOSS];
    const auto pl = reports::profit_loss(range_of_fields(page.from, page.to));
    const QString symbol = get_currency_symbol();
    RecordRows rows(page.model->columnCount());
    double total_cogs = 0;
    for (const auto &p : pl.products) {
        const double cogs = p.qty * p.cost_price;
        total_cogs += cogs;
        rows.add_row(p.product_id)
            .add(p.name)
            .add(fmt_general(p.qty))
            .add({symbol, fmt_amount(p.revenue)})
            .add({symbol, fmt_amount(cogs)})
            .add({symbol, fmt_amount(p.revenue - cogs)});
    }
    page.model->set_rows(std::move(rows));
    const double profit = pl.net_revenue - total_cogs;
    const double margin = pl.net_revenue != 0 ? profit / pl.net_revenue * 100.0 : 0.0;
    page.summary->setText(
        u"Net Sales Revenue: %1    COGS: %2    Gross Profit: %3    Gross Margin: %4%"_s.arg(
            symbol + fmt_amount(pl.net_revenue), symbol + fmt_amount(total_cogs),
            symbol + fmt_amount(profit), QString::number(margin, 'f', 1)));
}

QWidget *ReportsWindow::build_inventory_report_tab()
{
    auto *layout = begin_page(INVENTORY_VALUATION, &ReportsWindow::run_inventory_report);
    auto *row = new QHBoxLayout;
    auto *refresh = new QPushButton(u"Refresh"_s);
    connect(refresh, &QPushButton::clicked, this,
            guarded("run report", [this] { run_tab(INVENTORY_VALUATION); }));
    row->addWidget(refresh);
    row->addStretch();
    layout->addLayout(row);
    add_summary(layout, INVENTORY_VALUATION);
    _add_export_row(layout, INVENTORY_VALUATION, u"Inventory Valuation"_s, true);
    add_table(layout, INVENTORY_VALUATION,
              {u"SKU"_s, u"Name"_s, u"Stock Qty"_s, u"Cost Price"_s, u"Stock Value"_s}, 1);
    return pages_[INVENTORY_VALUATION].widget;
}

void ReportsWindow::run_inventory_report()
{
    auto &page = pages_[INVENTORY_VALUATION];
    const auto products = reports::inventory_valuation();
    const QString symbol = get_currency_symbol();
    RecordRows rows(page.model->columnCount());
    rows.reserve(static_cast<qsizetype>(products.size()), 64);
    double total = 0;
    for (const auto &p : products) {
        const double value = p.stock_qty * p.cost_price;
        total += value;
        rows.add_row(0)
            .add(p.sku)
            .add(p.name)
            .add(fmt_general(p.stock_qty))
            .add({symbol, fmt_amount(p.cost_price)})
            .add({symbol, fmt_amount(value)});
    }
    page.model->set_rows(std::move(rows));
    page.summary->setText(u"Total stock value: %1"_s.arg(symbol + fmt_amount(total)));
}

QWidget *ReportsWindow::build_sales_returns_tab()
{
    auto *layout = begin_page(SALES_RETURNS, &ReportsWindow::run_sales_returns);
    layout->addLayout(_date_range_row(SALES_RETURNS, 30));
    add_summary(layout, SALES_RETURNS);
    _add_export_row(layout, SALES_RETURNS, u"Sales Returns"_s, true);
    add_table(layout, SALES_RETURNS,
              {u"Invoice"_s, u"Product"_s, u"Qty Returned"_s, u"Value"_s, u"Restocked"_s,
               u"Processed By"_s, u"Date"_s},
              1);
    connect(pages_[SALES_RETURNS].table, &QTableView::clicked, this,
            guarded("open invoice", [this] { _open_invoice_from_sr_table(); }));
    return pages_[SALES_RETURNS].widget;
}

void ReportsWindow::run_sales_returns()
{
    auto &page = pages_[SALES_RETURNS];
    const auto returns = reports::sales_returns(range_of_fields(page.from, page.to));
    const QString symbol = get_currency_symbol();
    RecordRows rows(page.model->columnCount());
    double total = 0;
    for (const auto &r : returns) {
        total += r.value;
        rows.add_row(r.sale_id.value_or(0))
            .add(r.invoice_no)
            .add(r.product_name)
            .add(fmt_general(r.qty))
            .add({symbol, fmt_amount(r.value)})
            .add(r.restocked ? u"Yes" : u"No")
            .add(r.processed_by)
            .add(stored_minute_text(r.created_at));
    }
    page.model->set_rows(std::move(rows));
    page.summary->setText(u"Returns: %1   Total Value: %2"_s.arg(QString::number(returns.size()),
                                                                 symbol + fmt_amount(total)));
}

QWidget *ReportsWindow::build_purchase_report_tab()
{
    auto *layout = begin_page(PURCHASE_REPORT, &ReportsWindow::run_purchase_report);
    layout->addLayout(_date_range_row(PURCHASE_REPORT, 30));
    add_summary(layout, PURCHASE_REPORT);
    add_hint(layout, u"Click a PO row to view its full detail."_s);
    _add_export_row(layout, PURCHASE_REPORT, u"Purchase Report"_s, true);
    add_table(
        layout, PURCHASE_REPORT,
        {u"PO Number"_s, u"Supplier"_s, u"Status"_s, u"Order Date"_s, u"Items"_s, u"Order Value"_s},
        1);
    connect(pages_[PURCHASE_REPORT].table, &QTableView::clicked, this,
            guarded("open purchase order", [this] { _open_po_from_table(); }));
    return pages_[PURCHASE_REPORT].widget;
}

void ReportsWindow::run_purchase_report()
{
    auto &page = pages_[PURCHASE_REPORT];
    const auto orders = reports::purchase_orders(range_of_fields(page.from, page.to));
    const QString symbol = get_currency_symbol();
    RecordRows rows(page.model->columnCount());
    double total = 0;
    for (const auto &o : orders) {
        total += o.value;
        rows.add_row(o.id)
            .add(o.po_number)
            .add(o.supplier)
            .add(o.status)
            .add(stored_date_text(o.order_date))
            .add(QString::number(o.items))
            .add({symbol, fmt_amount(o.value)});
    }
    page.model->set_rows(std::move(rows));
    page.summary->setText(u"Purchase Orders: %1   Total Order Value: %2"_s.arg(
        QString::number(orders.size()), symbol + fmt_amount(total)));
}

QWidget *ReportsWindow::build_purchase_returns_tab()
{
    auto *layout = begin_page(PURCHASE_RETURNS, &ReportsWindow::run_purchase_returns);
    layout->addLayout(_date_range_row(PURCHASE_RETURNS, 30));
    add_summary(layout, PURCHASE_RETURNS);
    _add_export_row(layout, PURCHASE_RETURNS, u"Purchase Returns"_s, true);
    add_table(layout, PURCHASE_RETURNS,
              {u"Supplier"_s, u"Product"_s, u"Qty"_s, u"Unit Cost"_s, u"Total"_s, u"Date"_s}, 1);
    return pages_[PURCHASE_RETURNS].widget;
}

void ReportsWindow::run_purchase_returns()
{
    auto &page = pages_[PURCHASE_RETURNS];
    const auto returns = reports::purchase_returns(range_of_fields(page.from, page.to));
    const QString symbol = get_currency_symbol();
    RecordRows rows(page.model->columnCount());
    double total = 0;
    for (const auto &r : returns) {
        const double line = r.qty * r.unit_cost;
        total += line;
        rows.add_row(0)
            .add(r.supplier)
            .add(r.product)
            .add(fmt_general(r.qty))
            .add({symbol, fmt_amount(r.unit_cost)})
            .add({symbol, fmt_amount(line)})
            .add(stored_minute_text(r.created_at));
    }
    page.model->set_rows(std::move(rows));
    page.summary->setText(u"Returns: %1   Total Value: %2"_s.arg(QString::number(returns.size()),
                                                                 symbol + fmt_amount(total)));
}
