// The Shifts tab of the Reports screen: one row per shift opened in the range, with its till,
// expected, counted and difference, and a click through to the shift's Z report.

#include "ui/reports/reports_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "core/stored_time.h"
#include "services/register/shifts.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/receipt_preview_dialog.h"
#include "ui/widgets/record_table_model.h"

#include <QLabel>
#include <QTableView>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{
constexpr int SHIFT_TILL_COLUMN = 1;
} // namespace

void ReportsWindow::run_shifts()
{
    auto &page = page_of(SHIFTS);
    const auto shifts = shifts_in_range(range(SHIFTS));
    const QString symbol = get_currency_symbol();
    auto money = [&](double v) { return symbol + fmt_amount(v); };
    RecordRows rows(page.model->columnCount());
    int open = 0;
    double difference = 0;
    // Over or short per closed shift, oldest first (the table lists the newest first).
    report_chart::Chart chart;
    chart.kind = report_chart::Kind::COLUMNS_AROUND_ZERO;
    chart.point_header = u"Shift"_s;
    chart.series.push_back({u"Difference"_s, {}});
    // Where tills share a server, each shift names the till it was opened at; a shop that never
    // had several tills is not shown the empty column.
    bool any_till = false;
    for (const ShiftFigures &f : shifts) {
        const QString till = f.shift.till_name.value_or(QString());
        any_till = any_till || !till.isEmpty();
        auto diff = f.difference();
        // A difference that rounds to nothing shows as 0.00, never as "-0.00".
        if (diff && std::abs(*diff) < 0.005)
            diff = 0.0;
        rows.add_row(f.shift.id)
            .add(f.cashier_name)
            .add(till)
            .add(stored_minute_text(f.shift.opened_at.value_or(QString())))
            .add(f.is_open() ? u"(open)"_s : stored_minute_text(*f.shift.closed_at))
            .add(money(f.opening_cash()))
            .add(money(f.expected_cash()))
            .add(f.shift.closing_cash ? money(*f.shift.closing_cash) : QString())
            .add(diff ? money(*diff) : QString());
        if (diff) {
            difference += *diff;
            chart.points << u"%1 %2"_s.arg(
                stored_minute_text(f.shift.opened_at.value_or(QString())), f.cashier_name);
            chart.series.front().values.push_back(*diff);
        } else {
            ++open;
        }
    }
    page.model->set_rows(std::move(rows));
    page.table->setColumnHidden(SHIFT_TILL_COLUMN, !any_till);
    std::reverse(chart.points.begin(), chart.points.end());
    std::reverse(chart.series.front().values.begin(), chart.series.front().values.end());
    show_chart(SHIFTS, chart);
    set_summary(SHIFTS, u"Shifts: %1   Open: %2   Total Difference: %3"_s.arg(
        QString::number(shifts.size()), QString::number(open), money(difference)));
}

void ReportsWindow::_open_z_report_from_table()
{
    const auto id = current_record_id(*pages_[SHIFTS].table);
    if (!id)
        return;
    // Rebuilt from the database, so it shows what the shift's figures are now.
    const auto figures = shift_figures(*id);
    if (!figures)
        return;
    ReceiptPreviewDialog preview(this, build_z_report_text(*figures),
                                 z_report_name(*id, QDateTime::currentDateTime()));
    preview.setWindowTitle(u"Z Report"_s);
    prompter().exec(preview);
}
