#pragma once

// The read-only reports: each is one query over a date range (or the whole catalogue), handed
// back as plain rows for the screen to format; the per-product reports add the names and costs
// of the products sold in one read of the catalogue. Nothing here writes.

#include <QDate>
#include <QDateTime>
#include <QString>

#include "services/reports/report_chart.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace reports
{

// The bound of a range for a picked date: 00:00:00 of the date for the start and 00:00:00 of
// the next day for the end, which is exclusive. Records stamped 23:59:59.5 on the To date thus
// belong to it. Dates and stored times are compared as they stand (stored times are UTC).
QDateTime qdate_to_dt(const QDate &date, bool end_of_day);

struct Range {
    QString start;         // inclusive, "YYYY-MM-DD 00:00:00"
    QString end_exclusive; // the day after To, "YYYY-MM-DD 00:00:00"
    QDate from, to;        // the picked dates
};
Range range_of(const QDate &from, const QDate &to);

// Only sales with this status are counted (checkout writes it on every sale).
inline const QString PAID = QStringLiteral("paid");

struct DailySale {
    int64_t id = 0;
    QString invoice_no;
    std::optional<QString> cashier;
    QString created_at;
    double subtotal = 0, tax = 0, discount = 0, grand_total = 0;
};
// The counted sales of the range, oldest first.
std::vector<DailySale> daily_sales(const Range &range);

// The same rows as the database holds them, for a screen that formats a year of sales straight
// into its table: the texts are views valid only during the call.
struct DailySaleBytes {
    int64_t id = 0;
    std::string_view invoice_no;
    std::optional<std::string_view> cashier;
    std::string_view created_at;
    double subtotal = 0, tax = 0, discount = 0, grand_total = 0; // null reads as 0
};
void for_each_daily_sale(const Range &range,
                         const std::function<void(const DailySaleBytes &)> &visit);
// How many sales are stamped within the range, paid or not: at least the rows above, counted
// from the date index alone, to make room for them first.
int64_t count_sales_stamped(const Range &range);

struct ProductSales {
    int64_t product_id = 0;
    QString name;
    double qty = 0, revenue = 0;
    int64_t line_count = 0;
    double cost_price = 0; // the current cost
};
// Per product sold in the range: quantity, revenue (line totals) and number of lines, by
// quantity, most first; ties by name (the database's text order), then id. Lines whose product
// no longer exists are left out.
std::vector<ProductSales> top_products(const Range &range);

struct NamedTotal {
    QString name;
    int64_t count = 0;
    double revenue = 0;
};
// Per cashier (sales without one left out) and per stored customer name ("Walk-in Customer"
// for a null name), by total revenue, most first.
std::vector<NamedTotal> sales_by_cashier(const Range &range);
std::vector<NamedTotal> sales_by_customer(const Range &range);

// The Sales Report's sums per day: series 0 the grand totals of the counted sales, with their
// number per day.
enum SalesPerDaySeries { GRAND_TOTAL };
report_chart::PerDay sales_per_day_of(const Range &range);
// Adds one counted sale, as the Sales Report reads it, to its day.
void add_sale_to_day(report_chart::PerDay &days, const DailySaleBytes &sale);
// The same sums grouped by day in the database, for a glance at a few days.
report_chart::PerDay sales_per_day(const Range &range);
report_chart::Chart sales_per_day_chart(const report_chart::PerDay &days);

struct ProfitLoss {
    std::vector<ProductSales> products; // by revenue, most first; ties as in top_products
    // Sum over the counted sales of grand total minus tax: what was charged without tax,
    // after every discount. Summed over sales, never over a join with their lines.
    double net_revenue = 0;
    // Per day, what the rows add up: the line totals (Revenue) and the quantities at the
    // current cost (COGS) of the lines of products that exist. Series as ProfitLossSeries.
    report_chart::PerDay per_day;
};
enum ProfitLossSeries { LINE_REVENUE, LINE_COGS };
// Without `per_day`, the days are left empty (the table alone).
ProfitLoss profit_loss(const Range &range, bool per_day = true);
// Revenue, cost of goods and their difference (Gross Profit) per day.
report_chart::Chart profit_loss_chart(const ProfitLoss &pl);

// The first ten products by quantity sold, as horizontal bars of Qty Sold.
report_chart::Chart top_products_chart(const std::vector<ProductSales> &products);
// The first ten names by total revenue, as horizontal bars of Total Revenue.
report_chart::Chart named_totals_chart(const std::vector<NamedTotal> &totals,
                                       const QString &point_header);

// Today's sales at a glance: the counted sales of the day and of the same day a week before.
struct DayGlance {
    double total = 0;
    int64_t count = 0;
    double average() const { return count ? total / double(count) : 0.0; }
};
struct TodayGlance {
    DayGlance today, last_week;
};
TodayGlance today_glance(const QDate &today);

// The active products in id order, from the catalogue kept for the run (product_list.h), for a
// screen that puts a whole catalogue straight into its table and sorts it there by name: the
// texts are views valid only during the call. Call it outside any session.
struct StockValueBytes {
    int64_t product_id = 0;
    std::optional<std::string_view> sku, name;
    double stock_qty = 0, cost_price = 0; // null reads as 0
};
void for_each_stock_value(const std::function<void(const StockValueBytes &)> &visit);

struct SalesReturnRow {
    std::optional<int64_t> sale_id;
    QString invoice_no; // empty when the return names no (existing) sale
    QString product_name;
    double qty = 0;
    double value = 0; // qty times the base price of the return's sale line; 0 without one
    bool restocked = false;
    QString processed_by;
    QString created_at;
};
std::vector<SalesReturnRow> sales_returns(const Range &range);

struct PurchaseOrderRow {
    int64_t id = 0;
    QString po_number, supplier, status, order_date;
    int64_t items = 0;
    double value = 0; // ordered quantities times unit costs
};
std::vector<PurchaseOrderRow> purchase_orders(const Range &range);

struct PurchaseReturnRow {
    QString supplier, product;
    double qty = 0, unit_cost = 0;
    QString created_at;
};
std::vector<PurchaseReturnRow> purchase_returns(const Range &range);

// One sale in full, for the invoice view.
struct InvoiceLine {
    std::optional<QString> product;
    double qty = 0, unit_price = 0, line_total = 0;
};
struct InvoicePayment {
    QString method;
    double amount = 0;
};
struct InvoiceDetail {
    QString invoice_no, created_at;
    std::optional<QString> cashier, customer, notes;
    double subtotal = 0, discount = 0, tax = 0, grand_total = 0;
    std::vector<InvoiceLine> lines;
    std::vector<InvoicePayment> payments;
};
std::optional<InvoiceDetail> invoice_detail(int64_t sale_id);

// One purchase order in full, for the purchase-order view.
struct OrderLine {
    std::optional<QString> product;
    double qty_ordered = 0, qty_received = 0, unit_cost = 0;
};
struct PurchaseOrderDetail {
    QString po_number;
    std::optional<QString> supplier, created_by, notes;
    QString status, order_date;
    std::vector<OrderLine> lines;
    double total = 0;
};
std::optional<PurchaseOrderDetail> purchase_order_detail(int64_t po_id);

} // namespace reports
