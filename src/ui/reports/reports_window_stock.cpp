// The Profit & Loss, Inventory Valuation, Sales Returns, Purchase Report and Purchase Returns
// tabs of the Reports screen.

#include "ui/reports/reports_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "core/stored_time.h"

#include <QLabel>

using namespace Qt::StringLiterals;

// Fills five report tabs, each in the same way: query a reports:: function, turn its rows into
// table cells and write a summary line. Four tabs are limited by the page's range and go through
// fill_table, whose callback adds the cells of a row and returns the amount that counts towards
// the total. The inventory valuation takes no range and fills the model itself. The totals come
// from the raw doubles, not from the formatted cells.
void ReportsWindow::run_profit_loss()
{
    const auto pl = reports::profit_loss(range(PROFIT_LOSS), charts_shown_);
    show_chart(PROFIT_LOSS, reports::profit_loss_chart(pl));
    const QString symbol = get_currency_symbol();
    // The callback returns the row's cost, not its revenue, so the sum that comes back is the cost
    // of goods sold. Quantity 3, cost price 40 and revenue 200 show a cost of 120 and a profit of
    // 80, and add 120 to the total.
    const double total_cogs =
        fill_table(PROFIT_LOSS, pl.products, [&](RecordRows &rows, const auto &p) {
            const double cogs = p.qty * p.cost_price;
            rows.add_row(p.product_id)
                .add(p.name)
                .add_general(p.qty)
                .add_amount(p.revenue, symbol)
                .add_amount(cogs, symbol)
                .add_amount(p.revenue - cogs, symbol);
            return cogs;
        });
    const double profit = pl.net_revenue - total_cogs;
    // Without revenue the margin is 0.0, which avoids a division by zero. Net revenue 200 less
    // costs of 120 leaves 80, a margin of 40.0%.
    const double margin = pl.net_revenue != 0 ? profit / pl.net_revenue * 100.0 : 0.0;
    set_summary(
        PROFIT_LOSS,
        u"Net Sales Revenue: %1    COGS: %2    Gross Profit: %3    Gross Margin: %4%"_s.arg(
            symbol + fmt_amount(pl.net_revenue), symbol + fmt_amount(total_cogs),
            symbol + fmt_amount(profit), QString::number(margin, 'f', 1)));
}

void ReportsWindow::run_inventory_report()
{
    auto &page = page_of(INVENTORY_VALUATION);
    const QString symbol = get_currency_symbol();
    RecordRows rows = page.model->reusable_rows();
    // The whole catalogue goes from the database's bytes straight into the table, which sorts it
    // by name (then id) in memory, as "ORDER BY name, id" would, and formats only what is shown.
    double total = 0;
    // These rows bypass fill_table, so the total is summed here. A stock of 12 at a cost price of
    // 2.50 adds 30.00.
    reports::for_each_stock_value([&](const reports::StockValueBytes &p) {
        const double value = p.stock_qty * p.cost_price;
        rows.add_row(p.product_id)
            .add_utf8(p.sku)
            .add_utf8(p.name)
            .add_general(p.stock_qty)
            .add_amount(p.cost_price, symbol)
            .add_amount(value, symbol);
        total += value;
    });
    // Columns count from 0 and the SKU is added first, so 1 is the name. A column put before the
    // name would need a new index here.
    rows.sort_by_text(1);
    page.model->set_rows(std::move(rows));
    set_summary(INVENTORY_VALUATION, u"Total stock value: %1"_s.arg(symbol + fmt_amount(total)));
}

void ReportsWindow::run_sales_returns()
{
    const auto returns = reports::sales_returns(range(SALES_RETURNS));
    const QString symbol = get_currency_symbol();
    const double total = fill_table(SALES_RETURNS, returns, [&](RecordRows &rows, const auto &r) {
        // sale_id is optional; a return without one gets the row id 0.
        rows.add_row(r.sale_id.value_or(0))
            .add(r.invoice_no)
            .add(r.product_name)
            .add_general(r.qty)
            .add_amount(r.value, symbol)
            .add(r.restocked ? u"Yes" : u"No")
            .add(r.processed_by)
            .add(stored_minute_text(r.created_at));
        return r.value;
    });
    // The count is of result rows, not pieces: a row with quantity 5 counts once.
    set_summary(SALES_RETURNS, u"Returns: %1   Total Value: %2"_s.arg(
                                   QString::number(returns.size()), symbol + fmt_amount(total)));
}

void ReportsWindow::run_purchase_report()
{
    const auto orders = reports::purchase_orders(range(PURCHASE_REPORT));
    const QString symbol = get_currency_symbol();
    const double total = fill_table(PURCHASE_REPORT, orders, [&](RecordRows &rows, const auto &o) {
        rows.add_row(o.id)
            .add(o.po_number)
            .add(o.supplier)
            .add(o.status)
            .add(stored_date_text(o.order_date))
            .add(QString::number(o.items))
            .add_amount(o.value, symbol);
        // The order's value arrives ready from the query. The status is not looked at here, so
        // each order the query yields counts towards the total.
        return o.value;
    });
    set_summary(PURCHASE_REPORT, u"Purchase Orders: %1   Total Order Value: %2"_s.arg(
                                     QString::number(orders.size()), symbol + fmt_amount(total)));
}

void ReportsWindow::run_purchase_returns()
{
    const auto returns = reports::purchase_returns(range(PURCHASE_RETURNS));
    const QString symbol = get_currency_symbol();
    const double total =
        fill_table(PURCHASE_RETURNS, returns, [&](RecordRows &rows, const auto &r) {
            const double line = r.qty * r.unit_cost;
            // Every row has the id 0, so the id cannot tell one purchase return from another.
            rows.add_row(0)
                .add(r.supplier)
                .add(r.product)
                .add_general(r.qty)
                .add_amount(r.unit_cost, symbol)
                .add_amount(line, symbol)
                .add(stored_minute_text(r.created_at));
            return line;
        });
    set_summary(PURCHASE_RETURNS, u"Returns: %1   Total Value: %2"_s.arg(
                                      QString::number(returns.size()), symbol + fmt_amount(total)));
}
