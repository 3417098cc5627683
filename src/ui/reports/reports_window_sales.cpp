// The four sales tabs of the Reports screen: Sales Report, Top Products, Sales by Cashier and
// Sales by Customer.

#include "ui/reports/reports_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "services/reports/reports.h"
#include "ui/widgets/action.h"
#include "ui/widgets/record_table_model.h"

#include <QDateEdit>
#include <QLabel>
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

QWidget *ReportsWindow::build_daily_sales_tab()
{
    auto *layout = begin_page(SALES_REPORT, &ReportsWindow::run_daily_sales);
    layout->addLayout(_date_range_row(SALES_REPORT, 0));
    add_summary(layout, SALES_REPORT);
    add_hint(layout, u"Click an invoice row to view the full invoice."_s);
    _add_export_row(layout, SALES_REPORT, u"Sales Report"_s, true);
    add_table(layout, SALES_REPORT,
              {u"Invoice"_s, u"Cashier"_s, u"Date/Time"_s, u"Subtotal"_s, u"Tax"_s, u"Total"_s}, 0);
    connect(pages_[SALES_REPORT].table, &QTableView::clicked, this,
            guarded("open invoice", [this] { _open_invoice_from_table(); }));
    return pages_[SALES_REPORT].widget;
}

void ReportsWindow::run_daily_sales()
{
    auto &page = pages_[SALES_REPORT];
    const QString symbol = get_currency_symbol();
    const reports::Range range = range_of_fields(page.from, page.to);
    RecordRows rows = page.model->reusable_rows();
    rows.reserve(reports::count_sales_stamped(range), 80);
    // A year can hold a million sales: each goes from the database's bytes and numbers straight
    // into the table, which formats only the cells shown, as fmt_amount formats.
    int64_t count = 0;
    double subtotal = 0, tax = 0, discount = 0, total = 0;
    reports::for_each_daily_sale(range, [&](const reports::DailySaleBytes &s) {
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
    page.summary->setText(
        u"Sales: %1   Subtotal: %2   Tax: %3   Discount: %4   Grand Total: %5"_s.arg(
            QString::number(count), symbol + fmt_amount(subtotal), symbol + fmt_amount(tax),
            symbol + fmt_amount(discount), symbol + fmt_amount(total)));
}

QWidget *ReportsWindow::build_top_products_tab()
{
    auto *layout = begin_page(TOP_PRODUCTS, &ReportsWindow::run_top_products);
    layout->addLayout(_date_range_row(TOP_PRODUCTS, 30));
    _add_export_row(layout, TOP_PRODUCTS, u"Top Products"_s, false);
    add_table(layout, TOP_PRODUCTS, {u"Product"_s, u"Qty Sold"_s, u"Revenue"_s, u"Sale Count"_s},
              0);
    return pages_[TOP_PRODUCTS].widget;
}

void ReportsWindow::run_top_products()
{
    auto &page = pages_[TOP_PRODUCTS];
    const auto products = reports::top_products(range_of_fields(page.from, page.to));
    const QString symbol = get_currency_symbol();
    RecordRows rows(page.model->columnCount());
    rows.reserve(static_cast<qsizetype>(products.size()), 48);
    for (const auto &p : products)
        rows.add_row(p.product_id)
            .add(p.name)
            .add(fmt_general(p.qty))
            .add({symbol, fmt_amount(p.revenue)})
            .add(QString::number(p.line_count));
    page.model->set_rows(std::move(rows));
}

namespace
{

void fill_named_totals(RecordTableModel *model, const std::vector<reports::NamedTotal> &totals)
{
    const QString symbol = get_currency_symbol();
    RecordRows rows(model->columnCount());
    for (const auto &t : totals)
        rows.add_row(0)
            .add(t.name)
            .add(QString::number(t.count))
            .add({symbol, fmt_amount(t.revenue)});
    model->set_rows(std::move(rows));
}

} // namespace

QWidget *ReportsWindow::build_sales_by_cashier_tab()
{
    auto *layout = begin_page(SALES_BY_CASHIER, &ReportsWindow::run_sales_by_cashier);
    layout->addLayout(_date_range_row(SALES_BY_CASHIER, 30));
    _add_export_row(layout, SALES_BY_CASHIER, u"Sales by Cashier"_s, false);
    add_table(layout, SALES_BY_CASHIER, {u"Cashier"_s, u"Sale Count"_s, u"Total Revenue"_s}, 0);
    return pages_[SALES_BY_CASHIER].widget;
}

void ReportsWindow::run_sales_by_cashier()
{
    auto &page = pages_[SALES_BY_CASHIER];
    fill_named_totals(page.model, reports::sales_by_cashier(range_of_fields(page.from, page.to)));
}

QWidget *ReportsWindow::build_sales_by_customer_tab()
{
    auto *layout = begin_page(SALES_BY_CUSTOMER, &ReportsWindow::run_sales_by_customer);
    layout->addLayout(_date_range_row(SALES_BY_CUSTOMER, 30));
    _add_export_row(layout, SALES_BY_CUSTOMER, u"Sales by Customer"_s, false);
    add_table(layout, SALES_BY_CUSTOMER, {u"Customer"_s, u"Sale Count"_s, u"Total Revenue"_s}, 0);
    return pages_[SALES_BY_CUSTOMER].widget;
}

void ReportsWindow::run_sales_by_customer()
{
    auto &page = pages_[SALES_BY_CUSTOMER];
    fill_named_totals(page.model, reports::sales_by_customer(range_of_fields(page.from, page.to)));
}
