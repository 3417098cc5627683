#pragma once

#include "services/reports/report_chart.h"

#include <QAbstractAxis>
#include <QAbstractBarSeries>
#include <QCategoryAxis>
#include <QChartView>
#include <QColor>

// The chart above a report's table: the figures of its last run drawn with Qt Charts in the
// colours of the application's theme (dark or light, as applied when the chart is drawn), with
// value axes in the store's money format. Hovering a point or a bar shows its figures.
class ReportChartView final : public QChartView
{
    Q_OBJECT
public:
    struct Colours {
        QColor background, text, grid, axis;
        QColor series[3];
        QColor above_zero, below_zero;

        bool operator==(const Colours &) const = default;
    };
    // The colours for the theme now applied to the application.
    static Colours theme_colours();

    explicit ReportChartView(QWidget *parent = nullptr);

    // Replaces what the chart shows.
    void show_chart(const report_chart::Chart &chart);
    const report_chart::Chart &data() const { return data_; }
    const Colours &colours() const { return colours_; }
    // What hovering a point shows: its name and figures (the number of sales on a day of the
    // Sales Report).
    QString tip_at(int point) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void add_daily_lines(const QString &symbol);
    void add_bars(const QString &symbol);
    void add_columns(const QString &symbol);
    // Adds bars or columns with their points' axis on one side and values on the other.
    void add_bar_series(QAbstractBarSeries *bars, QAbstractAxis *points, Qt::Alignment points_side,
                        const QString &symbol);
    void style_axis(QAbstractAxis *axis) const;
    // A value axis labelled with round values in the chart's unit.
    QCategoryAxis *value_axis(const QString &symbol) const;
    void show_tip(const QString &text) const;

    report_chart::Chart data_;
    Colours colours_;
    QString symbol_;     // the currency symbol of the values' labels
    bool shown_ = false; // data_ is on show
};
