/*
 * Paints a chart by dividing one rectangle from the outside in: the legend takes a strip off the
 * top, labels take margins measured from the font, and what remains is the plot. The ticks are
 * computed once on construction, and a Scale built from them turns values into positions for grid
 * lines, labels and data alike, so they all line up. Bars run along a horizontal value axis; lines
 * and columns share the code for a vertical one. paint() restores the painter's state when it is
 * done.
 */
#include "services/reports/chart_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace report_chart
{

// Colours repeat after the fourth: index 5 gets the second one again. The index counts from 0.
QColor series_colour(int index)
{
    static const QColor COLOURS[] = {QColor(0x2f, 0x6f, 0xed), QColor(0xea, 0x58, 0x0c),
                                     QColor(0x16, 0xa3, 0x4a), QColor(0x93, 0x33, 0xea)};
    return COLOURS[index % 4];
}

namespace
{

const QColor TEXT_COLOUR(0x1f, 0x29, 0x37);
const QColor GRID_COLOUR(0xc9, 0xce, 0xd6);

// Maps values of the ticks' span onto a length of the page.
struct Scale {
    double low, high;
    qreal from, to; // where low and high fall
    // `from` may be the larger end, which turns the axis round: with low 0, high 100, from 300 and
    // to 100, the value 25 falls at 300 - 50 = 250. It needs high to differ from low, which
    // nice_ticks ensures by widening an empty span.
    qreal at(double v) const { return from + (v - low) / (high - low) * (to - from); }
};

class ChartPainter
{
public:
    // The metrics are taken for the painter's device, so that measured widths are in the units the
    // text is drawn in.
    ChartPainter(QPainter &p, const Chart &c, const QString &symbol, const QFont &font, qreal line)
        : p_(p), c_(c), symbol_(symbol), font_(font), metrics_(font, p.device()), line_(line),
          ticks_(nice_ticks(value_span(c).first, value_span(c).second))
    {
    }

    void paint(QRectF box)
    {
        p_.save();
        p_.setFont(font_);
        box = legend(box);
        if (c_.kind == Kind::HORIZONTAL_BARS)
            bars(box);
        else
            over_points(box);
        p_.restore();
    }

private:
    qreal text_height() const { return metrics_.height(); }
    qreal gap() const { return metrics_.averageCharWidth(); }

    QString label(double v) const { return value_label(v, c_.unit, symbol_); }

    // Measures each tick, as the highest value need not have the longest text: "-50" can be wider
    // than "50".
    qreal widest_value_label() const
    {
        qreal w = 0;
        for (const double v : ticks_.values)
            w = std::max(w, metrics_.horizontalAdvance(label(v)));
        return w;
    }

    void text(const QRectF &r, int flags, const QString &s)
    {
        p_.setPen(TEXT_COLOUR);
        p_.drawText(r, flags | Qt::TextSingleLine, s);
    }

    void rule(QPointF a, QPointF b, const QColor &colour)
    {
        p_.setPen(QPen(colour, line_));
        p_.drawLine(a, b);
    }

    // The series names with their colours along the top; returns what is left below.
    QRectF legend(QRectF box)
    {
        qreal x = box.left();
        const qreal h = text_height();
        for (int i = 0; i < int(c_.series.size()); ++i) {
            const QString name = c_.series[std::size_t(i)].name;
            // With a text height of 20 the swatch is 16 wide and runs from 5 to 15 below the top,
            // level with the middle of the name, which starts 20 to the right.
            p_.fillRect(QRectF(x, box.top() + h * 0.25, h * 0.8, h * 0.5), legend_colour(i));
            x += h;
            const qreal w = metrics_.horizontalAdvance(name);
            text(QRectF(x, box.top(), w + 1, h), Qt::AlignLeft | Qt::AlignVCenter, name);
            x += w + 2 * gap();
        }
        // All names share one row, so the strip is one and a half lines high for any number of
        // series.
        box.setTop(box.top() + h * 1.5);
        return box;
    }

    QColor legend_colour(int series) const
    {
        return c_.kind == Kind::COLUMNS_AROUND_ZERO ? ABOVE_ZERO_COLOUR : series_colour(series);
    }

    // Days or shifts along the bottom, values up the left side.
    void over_points(const QRectF &box)
    {
        const qreal h = text_height();
        // The half line on top leaves room for the highest tick's label, which is centred on its
        // grid line. The two lines at the bottom hold a half line of space and the point labels.
        const QRectF plot(box.left() + widest_value_label() + gap(), box.top() + h / 2,
                          box.width() - widest_value_label() - 2 * gap(),
                          box.height() - h * 2 - h / 2);
        // A box too small for a plot keeps just its legend; the divisions by the plot's size below
        // rely on this too.
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const Scale y{ticks_.low, ticks_.high, plot.bottom(), plot.top()};
        for (const double v : ticks_.values) {
            const qreal at = y.at(v);
            // The exact comparison works because nice_ticks stores the tick at zero as exactly
            // 0.0.
            rule({plot.left(), at}, {plot.right(), at}, v == 0 ? TEXT_COLOUR : GRID_COLOUR);
            text(QRectF(box.left(), at - h / 2, widest_value_label(), h),
                 Qt::AlignRight | Qt::AlignVCenter, label(v));
        }
        const int n = int(c_.points.size());
        const bool columns = c_.kind == Kind::COLUMNS_AROUND_ZERO;
        const qreal slot = plot.width() / n;
        // Columns stand in the middle of equal slots, while lines run from edge to edge. Four
        // points on a width of 300 give lines at 0, 100, 200 and 300, but columns at 37.5, 112.5
        // and so on. A single point is centred, which also avoids dividing by n - 1 = 0.
        auto x_of = [&](int i) {
            if (columns || n == 1)
                return plot.left() + slot * (i + 0.5);
            return plot.left() + plot.width() * i / (n - 1);
        };
        qreal widest_point = 0;
        for (const QString &p : c_.points)
            widest_point = std::max(widest_point, metrics_.horizontalAdvance(short_name(p, 16)));
        // How many labels fit side by side: a plot 500 wide with labels of 60 and gaps of 5 has
        // room for 500 / 70, so 7.
        const int room = std::max(1, int(plot.width() / (widest_point + 2 * gap())));
        for (const int i : label_positions(n, room)) {
            const QString s = short_name(c_.points[i], 16);
            const qreal w = metrics_.horizontalAdvance(s) + 2;
            // Centred under its point, but pushed inwards at the ends of the box. The inner max
            // keeps clamp's upper bound from falling below its lower one when a label is wider
            // than the box.
            const qreal left =
                std::clamp(x_of(i) - w / 2, box.left(), std::max(box.left(), box.right() - w));
            text(QRectF(left, plot.bottom() + h / 2, w, h), Qt::AlignHCenter | Qt::AlignTop, s);
        }
        if (columns) {
            const auto &values = c_.series.front().values;
            for (int i = 0; i < n; ++i) {
                // Each column spans from zero to its value. As y grows downwards, -30 has its top
                // at zero and its bottom at -30, so the height is not negative.
                const qreal top = y.at(std::max(0.0, values[std::size_t(i)]));
                const qreal bottom = y.at(std::min(0.0, values[std::size_t(i)]));
                p_.fillRect(QRectF(x_of(i) - slot * 0.3, top, slot * 0.6, bottom - top),
                            values[std::size_t(i)] < 0 ? BELOW_ZERO_COLOUR : ABOVE_ZERO_COLOUR);
            }
            return;
        }
        for (int s = 0; s < int(c_.series.size()); ++s) {
            const auto &values = c_.series[std::size_t(s)].values;
            QPainterPath path;
            for (int i = 0; i < n; ++i) {
                const QPointF pt(x_of(i), y.at(values[std::size_t(i)]));
                i == 0 ? path.moveTo(pt) : path.lineTo(pt);
            }
            // With a brush set, drawPath would also fill the area enclosed by the line.
            p_.setBrush(Qt::NoBrush);
            p_.setPen(
                QPen(series_colour(s), line_ * 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // A path of a single point has no segment to stroke, so a small circle marks it.
            if (n == 1)
                p_.drawEllipse(path.currentPosition(), line_ * 3, line_ * 3);
            else
                p_.drawPath(path);
        }
    }

    // Names down the left side, first at the top; values along the bottom.
    void bars(const QRectF &box)
    {
        const qreal h = text_height();
        qreal names_width = 0;
        QStringList names;
        for (const QString &p : c_.points) {
            // Names are cut twice, first to 40 characters and then to 30% of the box, so that long
            // ones leave room for the bars.
            names << metrics_.elidedText(short_name(p, 40), Qt::ElideRight, box.width() * 0.3);
            names_width = std::max(names_width, metrics_.horizontalAdvance(names.back()));
        }
        // The highest tick's label is centred on the plot's right edge, so half of it needs space
        // beyond.
        const qreal last_label = metrics_.horizontalAdvance(label(ticks_.high));
        const QRectF plot(box.left() + names_width + gap(), box.top(),
                          box.width() - names_width - gap() - last_label / 2,
                          box.height() - h * 1.5);
        if (plot.width() <= 0 || plot.height() <= 0)
            return;
        const Scale x{ticks_.low, ticks_.high, plot.left(), plot.right()};
        const qreal widest = widest_value_label() + 2 * gap();
        // Grid lines are drawn for all ticks, labels for every n-th. Six labels of 60 on a width
        // of 300 need 360, which gives 1 + 1 = 2, so every second tick is labelled.
        const int every = std::max<int>(1, int(widest * ticks_.values.size() / plot.width()) + 1);
        for (std::size_t t = 0; t < ticks_.values.size(); ++t) {
            const double v = ticks_.values[t];
            const qreal at = x.at(v);
            rule({at, plot.top()}, {at, plot.bottom()}, v == 0 ? TEXT_COLOUR : GRID_COLOUR);
            if (t % std::size_t(every) == 0) {
                const qreal w = metrics_.horizontalAdvance(label(v)) + 2;
                text(QRectF(at - w / 2, plot.bottom() + h / 4, w, h), Qt::AlignHCenter, label(v));
            }
        }
        const int n = int(c_.points.size());
        // At least five slots, so that a few bars don't grow thick: two names on a height of 200
        // get slots of 40 and leave the lower part empty.
        const qreal slot = plot.height() / std::max(n, 5);
        const auto &values = c_.series.front().values;
        for (int i = 0; i < n; ++i) {
            const qreal mid = plot.top() + slot * (i + 0.5);
            text(QRectF(box.left(), mid - h / 2, names_width, h), Qt::AlignRight | Qt::AlignVCenter,
                 names[i]);
            const qreal a = x.at(std::min(0.0, values[std::size_t(i)]));
            const qreal b = x.at(std::max(0.0, values[std::size_t(i)]));
            p_.fillRect(QRectF(a, mid - slot * 0.3, b - a, slot * 0.6), series_colour(0));
        }
    }

    // The painter, chart and symbol are borrowed and must outlive this object.
    QPainter &p_;
    const Chart &c_;
    const QString &symbol_;
    QFont font_;
    QFontMetricsF metrics_;
    qreal line_;
    Ticks ticks_;
};

} // namespace

void paint_chart(QPainter &painter, const QRectF &box, const Chart &chart, const QString &symbol,
                 const QFont &font, qreal line_width)
{
    // The painting code divides by the number of points and reads the first series, so both must
    // exist.
    if (chart.empty())
        return;
    ChartPainter(painter, chart, symbol, font, line_width).paint(box);
}

} // namespace report_chart
