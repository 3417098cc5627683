#pragma once

// A report's chart painted as lines, rectangles and text (vector form) on any painter: the
// exported PDF puts it above the table. Dark text and grey grid on white, as paper shows them.

#include "services/reports/report_chart.h"

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace report_chart
{

// The series colours, in order, and the columns above and below zero.
QColor series_colour(int index);
inline const QColor ABOVE_ZERO_COLOUR = QColor(0x16, 0xa3, 0x4a);
inline const QColor BELOW_ZERO_COLOUR = QColor(0xdc, 0x26, 0x26);

// Paints the chart into `box` with texts in `font`; money in the store's format with `symbol`.
// `line_width` is a thin line in the painter's units. Nothing is painted for an empty chart.
void paint_chart(QPainter &painter, const QRectF &box, const Chart &chart, const QString &symbol,
                 const QFont &font, qreal line_width);

} // namespace report_chart
