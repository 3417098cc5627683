#include "ui/reports/reports_window.h"

#include "services/reports/reports.h"
#include "ui/reports/invoice_detail_dialog.h"
#include "ui/reports/purchase_order_detail_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"
#include "ui/widgets/table_export.h"

#include <QDate>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{

const QString HINT_STYLE = u"color: #8b95a3; font-size: 8.5pt;"_s;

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

    tabs_ = new QTabWidget;
    // "&&" shows one ampersand; a single one would mark a keyboard mnemonic.
    tabs_->addTab(build_daily_sales_tab(), u"Sales Report"_s);
    tabs_->addTab(build_profit_loss_tab(), u"Profit && Loss"_s);
    tabs_->addTab(build_inventory_report_tab(), u"Inventory Valuation"_s);
    tabs_->addTab(build_top_products_tab(), u"Top Products"_s);
    tabs_->addTab(build_sales_by_cashier_tab(), u"Sales by Cashier"_s);
    tabs_->addTab(build_sales_by_customer_tab(), u"Sales by Customer"_s);
    tabs_->addTab(build_sales_returns_tab(), u"Sales Returns"_s);
    tabs_->addTab(build_purchase_report_tab(), u"Purchase Report"_s);
    tabs_->addTab(build_purchase_returns_tab(), u"Purchase Returns"_s);
    tabs_->addTab(build_shifts_tab(), u"Shifts"_s);
    layout->addWidget(tabs_);
    tabs_->setCurrentIndex(SALES_REPORT);
    connect(tabs_, &QTabWidget::currentChanged, this,
            guarded("show report", [this](int index) { on_tab_shown(index); }));
    // Only the tab on show runs now: a year of a million sales makes nine reports too slow.
    on_tab_shown(SALES_REPORT);
}

void ReportsWindow::on_tab_shown(int index)
{
    if (index < 0 || index >= TAB_COUNT)
        return;
    if (pages_[static_cast<std::size_t>(index)].runs == 0)
        run_tab(static_cast<Tab>(index));
}

void ReportsWindow::run_tab(Tab tab)
{
    auto &page = pages_[tab];
    ++page.runs;
    page.run();
    // Dates, amounts and counts shown whole: the columns beside the stretched one fit their
    // texts (Qt measures the first rows only, so a year of rows costs no more than a day).
    for (int c = 0; c < page.model->columnCount(); ++c)
        if (c != page.stretch_column)
            page.table->resizeColumnToContents(c);
}

QVBoxLayout *ReportsWindow::begin_page(Tab tab, void (ReportsWindow::*run)())
{
    auto &page = pages_[tab];
    page.widget = new QWidget;
    page.run = [this, run] { (this->*run)(); };
    return new QVBoxLayout(page.widget);
}

QHBoxLayout *ReportsWindow::_date_range_row(Tab tab, int days_back)
{
    auto &page = pages_[tab];
    auto *row = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    auto date_field = [](const QDate &date) {
        auto *field = new QDateEdit(date);
        field->setCalendarPopup(true);
        field->setDisplayFormat(u"yyyy-MM-dd"_s);
        return field;
    };
    page.from = date_field(today.addDays(-days_back));
    page.to = date_field(today);
    auto *run = new QPushButton(u"Run"_s);
    connect(run, &QPushButton::clicked, this, guarded("run report", [this, tab] { run_tab(tab); }));
    row->addWidget(new QLabel(u"From:"_s));
    row->addWidget(page.from);
    row->addWidget(new QLabel(u"To:"_s));
    row->addWidget(page.to);
    row->addWidget(run);
    row->addStretch();
    return row;
}

QLabel *ReportsWindow::add_summary(QVBoxLayout *layout, Tab tab)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    pages_[tab].summary = label;
    return label;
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
    const QString stem = default_file_stem(title);
    // The summary is taken from its label at the click, as the report last ran.
    auto summary_now = [this, tab, with_summary] {
        return with_summary && pages_[tab].summary ? pages_[tab].summary->text() : QString();
    };
    connect(pdf, &QPushButton::clicked, this,
            guarded("export PDF", [this, tab, title, stem, summary_now] {
                export_table_to_pdf(this, *pages_[tab].table, title, summary_now(),
                                    stem + u".pdf"_s);
            }));
    connect(xlsx, &QPushButton::clicked, this,
            guarded("export Excel", [this, tab, title, stem, summary_now] {
                export_table_to_xlsx(this, *pages_[tab].table, title, summary_now(),
                                     stem + u".xlsx"_s);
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
    page.model = new RecordTableModel(headers, this);
    page.table = make_record_view(page.model);
    page.stretch_column = stretch_column;
    stretch_columns(page.table, {stretch_column});
    layout->addWidget(page.table);
}

void ReportsWindow::_open_invoice_from_table()
{
    if (const auto id = current_record_id(*pages_[SALES_REPORT].table); id && *id > 0) {
        InvoiceDetailDialog dialog(this, *id);
        prompter().exec(dialog);
    }
}

void ReportsWindow::_open_invoice_from_sr_table()
{
    // Rows of returns that name no sale carry no id and open nothing.
    if (const auto id = current_record_id(*pages_[SALES_RETURNS].table); id && *id > 0) {
        InvoiceDetailDialog dialog(this, *id);
        prompter().exec(dialog);
    }
}

void ReportsWindow::_open_po_from_table()
{
    if (const auto id = current_record_id(*pages_[PURCHASE_REPORT].table); id && *id > 0) {
        PurchaseOrderDetailDialog dialog(this, *id);
        prompter().exec(dialog);
    }
}
