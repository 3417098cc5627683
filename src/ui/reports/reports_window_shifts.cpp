// The Shifts tab of the Reports screen: one row per shift opened in the range, with its
// expected, counted and difference, and a click through to the shift's Z report.

#include "ui/reports/reports_window.h"

#include "core/currency.h"
#include "core/formatting.h"
#include "core/stored_time.h"
#include "services/register/shifts.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/receipt_preview_dialog.h"
#include "ui/widgets/record_table_model.h"

#include <QDateEdit>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

QWidget *ReportsWindow::build_shifts_tab()
{
    auto *layout = begin_page(SHIFTS, &ReportsWindow::run_shifts);
    layout->addLayout(_date_range_row(SHIFTS, 30));
    add_summary(layout, SHIFTS);
    add_hint(layout, u"Click a shift to view its Z report."_s);
    _add_export_row(layout, SHIFTS, u"Shifts"_s, true);
    add_table(layout, SHIFTS,
              {u"Cashier"_s, u"Opened"_s, u"Closed"_s, u"Opening Cash"_s, u"Expected"_s,
               u"Counted"_s, u"Difference"_s},
              0);
    connect(pages_[SHIFTS].table, &QTableView::clicked, this,
            guarded("open Z report", [this] { _open_z_report_from_table(); }));
    return pages_[SHIFTS].widget;
}

void ReportsWindow::run_shifts()
{
    auto &page = pages_[SHIFTS];
    const auto shifts = shifts_in_range(
        reports::range_of(page.from->date(), page.to->date()));
    const QString symbol = get_currency_symbol();
    auto money = [&](double v) { return symbol + fmt_amount(v); };
    RecordRows rows(page.model->columnCount());
    int open = 0;
    double difference = 0;
    for (const ShiftFigures &f : shifts) {
        auto diff = f.difference();
        // A difference that rounds to nothing shows as 0.00, never as "-0.00".
        if (diff && std::abs(*diff) < 0.005)
            diff = 0.0;
        rows.add_row(f.shift.id)
            .add(f.cashier_name)
            .add(stored_minute_text(f.shift.opened_at.value_or(QString())))
            .add(f.is_open() ? u"(open)"_s : stored_minute_text(*f.shift.closed_at))
            .add(money(f.opening_cash()))
            .add(money(f.expected_cash()))
            .add(f.shift.closing_cash ? money(*f.shift.closing_cash) : QString())
            .add(diff ? money(*diff) : QString());
        if (diff)
            difference += *diff;
        else
            ++open;
    }
    page.model->set_rows(std::move(rows));
    page.summary->setText(u"Shifts: %1   Open: %2   Total Difference: %3"_s.arg(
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
