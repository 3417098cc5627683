#include "ui/reports/report_chart_view.h"

#include "core/currency.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QCursor>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QStackedBarSeries>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using report_chart::Kind;

namespace
{

// Names on an axis must differ: a repeated one gets its place in the list after it. Axis labels
// are read as markup, so each name is escaped to show as typed.
QStringList distinct_labels(const QStringList &names, int chars)
{
    QStringList out;
    for (int i = 0; i < names.size(); ++i) {
        QString label = report_chart::short_name(names[i], chars).toHtmlEscaped();
        if (out.contains(label))
            label += u" (%1)"_s.arg(i + 1);
        out << label;
    }
    return out;
}

constexpr int DAY_LABELS = 8;
constexpr int NAME_CHARS = 28;

} // namespace

ReportChartView::Colours ReportChartView::theme_colours()
{
    const bool light = qApp->styleSheet() == LIGHT_STYLESHEET;
    if (light)
        return {QColor(0xff, 0xff, 0xff),
                QColor(0x1f, 0x29, 0x37),
                QColor(0xe4, 0xe7, 0xec),
                QColor(0x98, 0xa2, 0xb3),
                {QColor(0x2f, 0x6f, 0xed), QColor(0xea, 0x58, 0x0c), QColor(0x16, 0xa3, 0x4a)},
                QColor(0x16, 0xa3, 0x4a),
                QColor(0xdc, 0x26, 0x26)};
    return {QColor(0x15, 0x1b, 0x27),
            QColor(0xe5, 0xe7, 0xeb),
            QColor(0x2b, 0x36, 0x48),
            QColor(0x5b, 0x65, 0x77),
            {QColor(0x60, 0xa5, 0xfa), QColor(0xfb, 0x92, 0x3c), QColor(0x34, 0xd3, 0x99)},
            QColor(0x34, 0xd3, 0x99),
            QColor(0xf8, 0x71, 0x71)};
}

ReportChartView::ReportChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setMouseTracking(true);
    setMinimumHeight(140);
    // Room on the right for the last label, centred on the end of its axis.
    chart()->setMargins(QMargins(4, 4, 64, 4));
    chart()->setBackgroundRoundness(0);
    chart()->layout()->setContentsMargins(0, 0, 0, 0);
}

void ReportChartView::show_chart(const report_chart::Chart &chart)
{
    const Colours colours = theme_colours();
    const QString symbol = get_currency_symbol();
    // A report run again over the same figures (nothing sold since) already shows its chart:
    // new axes and lines would cost a layout and a paint of every label for the same picture.
    if (shown_ && chart == data_ && colours == colours_ && symbol == symbol_)
        return;
    shown_ = true;
    data_ = chart;
    colours_ = colours;
    symbol_ = symbol;
    QChart *c = this->chart();
    c->removeAllSeries();
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }
    c->setBackgroundBrush(colours_.background);
    c->setPlotAreaBackgroundVisible(false);
    c->legend()->setLabelColor(colours_.text);
    c->legend()->setAlignment(Qt::AlignTop);
    c->legend()->setVisible(data_.series.size() > 1 || data_.kind == Kind::COLUMNS_AROUND_ZERO);
    setBackgroundBrush(colours_.background);
    if (data_.empty())
        return;
    switch (data_.kind) {
    case Kind::DAILY_LINES:
        add_daily_lines(symbol);
        break;
    case Kind::HORIZONTAL_BARS:
        add_bars(symbol);
        break;
    case Kind::COLUMNS_AROUND_ZERO:
        add_columns(symbol);
        break;
    }
}

void ReportChartView::style_axis(QAbstractAxis *axis) const
{
    // Money shows whole; names are shortened before they get here.
    axis->setTruncateLabels(false);
    axis->setLabelsBrush(colours_.text);
    axis->setGridLineColor(colours_.grid);
    axis->setLinePenColor(colours_.axis);
    QFont font = axis->labelsFont();
    font.setPointSizeF(8);
    axis->setLabelsFont(font);
}

QCategoryAxis *ReportChartView::value_axis(const QString &symbol) const
{
    const auto [low, high] = report_chart::value_span(data_);
    const report_chart::Ticks ticks = report_chart::nice_ticks(low, high);
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setRange(ticks.low, ticks.high);
    axis->setStartValue(ticks.low);
    for (const double v : ticks.values)
        axis->append(report_chart::value_label(v, data_.unit, symbol), v);
    style_axis(axis);
    return axis;
}

void ReportChartView::show_tip(const QString &text) const
{
    if (text.isEmpty())
        return;
    // Names in the tip show as typed, never as markup.
    QToolTip::showText(QCursor::pos(),
                       u"<p style='white-space:pre'>"_s + text.toHtmlEscaped() + u"</p>"_s,
                       const_cast<ReportChartView *>(this));
}

void ReportChartView::add_daily_lines(const QString &symbol)
{
    QChart *c = chart();
    const int n = int(data_.points.size());
    auto *x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(n == 1 ? -0.5 : 0.0, n == 1 ? 0.5 : double(n - 1));
    x->setStartValue(n == 1 ? -0.5 : 0.0);
    for (const int i : report_chart::label_positions(n, DAY_LABELS))
        x->append(data_.points[i], i);
    x->setGridLineVisible(false);
    style_axis(x);
    QCategoryAxis *y = value_axis(symbol);
    c->addAxis(x, Qt::AlignBottom);
    c->addAxis(y, Qt::AlignLeft);
    for (std::size_t s = 0; s < data_.series.size(); ++s) {
        auto *line = new QLineSeries;
        line->setName(data_.series[s].name);
        QList<QPointF> points;
        points.reserve(n);
        for (int i = 0; i < n; ++i)
            points.append(QPointF(i, data_.series[s].values[std::size_t(i)]));
        line->replace(points);
        line->setPen(QPen(colours_.series[s % 3], 2));
        line->setPointsVisible(n <= 62);
        c->addSeries(line);
        line->attachAxis(x);
        line->attachAxis(y);
    }
}

QString ReportChartView::tip_at(int point) const
{
    if (point < 0 || point >= data_.points.size())
        return {};
    const QString symbol = get_currency_symbol();
    QString tip = data_.points[point];
    for (const auto &series : data_.series)
        tip += u"\n%1: %2"_s.arg(
            series.name,
            report_chart::value_label(series.values[std::size_t(point)], data_.unit, symbol));
    if (std::size_t(point) < data_.counts.size())
        tip += u"\nSales count: %1"_s.arg(data_.counts[std::size_t(point)]);
    return tip;
}

// Over a chart of days, the day under the pointer shows its figures wherever the pointer is
// above or below it, not only on the line.
void ReportChartView::mouseMoveEvent(QMouseEvent *event)
{
    QChartView::mouseMoveEvent(event);
    if (data_.kind != Kind::DAILY_LINES || data_.empty() || chart()->series().isEmpty())
        return;
    const QPointF at = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    if (!chart()->plotArea().contains(at))
        return;
    const QPointF value = chart()->mapToValue(at, chart()->series().front());
    show_tip(tip_at(int(std::lround(value.x()))));
}

void ReportChartView::add_bars(const QString &symbol)
{
    // A category axis up the side starts at the bottom (reversing the axis does not move the
    // bars in Qt 6.4), so the bars go in from the last: the first stands at the top, as in the
    // table.
    auto *set = new QBarSet(data_.series.front().name);
    const auto &values = data_.series.front().values;
    for (auto v = values.rbegin(); v != values.rend(); ++v)
        set->append(*v);
    set->setColor(colours_.series[0]);
    set->setBorderColor(colours_.series[0]);
    auto *bars = new QHorizontalBarSeries;
    bars->append(set);
    auto *names = new QBarCategoryAxis;
    QStringList labels = distinct_labels(data_.points, NAME_CHARS);
    std::reverse(labels.begin(), labels.end());
    names->append(labels);
    names->setGridLineVisible(false);
    style_axis(names);
    add_bar_series(bars, names, Qt::AlignLeft, symbol);
}

void ReportChartView::add_columns(const QString &symbol)
{
    auto *over = new QBarSet(u"Over"_s);
    auto *short_set = new QBarSet(u"Short"_s);
    for (const double v : data_.series.front().values) {
        over->append(std::max(0.0, v));
        short_set->append(std::min(0.0, v));
    }
    over->setColor(colours_.above_zero);
    over->setBorderColor(colours_.above_zero);
    short_set->setColor(colours_.below_zero);
    short_set->setBorderColor(colours_.below_zero);
    auto *columns = new QStackedBarSeries;
    columns->append(over);
    columns->append(short_set);
    auto *points = new QBarCategoryAxis;
    points->append(distinct_labels(data_.points, 22));
    points->setGridLineVisible(false);
    points->setLabelsVisible(data_.points.size() <= 16);
    style_axis(points);
    add_bar_series(columns, points, Qt::AlignBottom, symbol);
}

void ReportChartView::add_bar_series(QAbstractBarSeries *bars, QAbstractAxis *points,
                                     Qt::Alignment points_side, const QString &symbol)
{
    QChart *c = chart();
    QCategoryAxis *values = value_axis(symbol);
    c->addSeries(bars);
    c->addAxis(points, points_side);
    c->addAxis(values, points_side == Qt::AlignLeft ? Qt::AlignBottom : Qt::AlignLeft);
    bars->attachAxis(points);
    bars->attachAxis(values);
    // A bar or two keep the thickness they have among five.
    bars->setBarWidth(0.6 * std::min(1.0, double(data_.points.size()) / 5));
    const bool from_last = points_side == Qt::AlignLeft;
    connect(bars, &QAbstractBarSeries::hovered, this,
            [this, from_last](bool shown, int i, QBarSet *) {
                if (shown)
                    show_tip(tip_at(from_last ? int(data_.points.size()) - 1 - i : i));
            });
}
