// The four sales tabs of the Reports screen: Sales Report, Top Products, Sales by Cashier and
// Sales by Customer.

#include "ui/reports/reports_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "services/reports/reports.h"
#include "ui/widgets/record_table_model.h"

#include <QLabel>

using namespace Qt::StringLiterals;

void ReportsWindow::run_daily_sales()
{
    auto &page = page_of(SALES_REPORT);
    const QString symbol = get_currency_symbol();
    const reports::Range range = this->range(SALES_REPORT);
    RecordRows rows = page.model->reusable_rows();
    rows.reserve(reports::count_sales_stamped(range), 80);
    // A year can hold a million sales: each goes from the database's bytes and numbers straight
    // into the table, which formats only the cells shown, as fmt_amount formats.
    int64_t count = 0;
    double subtotal = 0, tax = 0, discount = 0, total = 0;
    // The chart's days are summed from the same rows as they go by.
    report_chart::PerDay days = reports::sales_per_day_of(range);
    reports::for_each_daily_sale(range, [&](const reports::DailySaleBytes &s) {
        if (charts_shown_)
            reports::add_sale_to_day(days, s);
        rows.add_row(s.id);
        rows.add_utf8(s.invoice_no);
        rows.add_utf8(s.cashier);
        // Shown as stored, to the minute.
        rows.add_utf8(s.created_at.substr(0, 16));
        rows.add_amount(s.subtotal, symbol);
        rows.add_amount(s.tax, symbol);
        rows.add_amount(s.grand_total, symbol);
        ++count;
        subtotal += s.subtotal;
        tax += s.tax;
        discount += s.discount;
        total += s.grand_total;
    });
    page.model->set_rows(std::move(rows));
    show_chart(SALES_REPORT, reports::sales_per_day_chart(days));
    set_summary(
        SALES_REPORT,
        u"Sales: %1   Subtotal: %2   Tax: %3   Discount: %4   Grand Total: %5"_s.arg(
            QString::number(count), symbol + fmt_amount(subtotal), symbol + fmt_amount(tax),
            symbol + fmt_amount(discount), symbol + fmt_amount(total)));
}

void ReportsWindow::run_top_products()
{
    const QString symbol = get_currency_symbol();
    const auto products = reports::top_products(range(TOP_PRODUCTS));
    show_chart(TOP_PRODUCTS, reports::top_products_chart(products));
    fill_table(TOP_PRODUCTS, products,
               [&](RecordRows &rows, const auto &p) {
                   rows.add_row(p.product_id)
                       .add(p.name)
                       .add_general(p.qty)
                       .add_amount(p.revenue, symbol)
                       .add(QString::number(p.line_count));
                   return 0.0;
               });
}

void ReportsWindow::fill_named_totals(Tab tab, const std::vector<reports::NamedTotal> &totals)
{
    const QString symbol = get_currency_symbol();
    show_chart(tab, reports::named_totals_chart(
                        totals, tab == SALES_BY_CASHIER ? u"Cashier"_s : u"Customer"_s));
    fill_table(tab, totals, [&](RecordRows &rows, const reports::NamedTotal &t) {
        rows.add_row(0).add(t.name).add(QString::number(t.count)).add_amount(t.revenue, symbol);
        return 0.0;
    });
}

void ReportsWindow::run_sales_by_cashier()
{
    fill_named_totals(SALES_BY_CASHIER, reports::sales_by_cashier(range(SALES_BY_CASHIER)));
}

void ReportsWindow::run_sales_by_customer()
{
    fill_named_totals(SALES_BY_CUSTOMER, reports::sales_by_customer(range(SALES_BY_CUSTOMER)));
}
