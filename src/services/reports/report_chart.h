#pragma once

// What a report's chart plots, taken from the same figures as the report's table: the points
// (days of the range or the first names of a ranking), one or more series of values, and the
// axis ticks and labels both the screen and the exported files use.

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string_view>
#include <vector>

namespace report_chart
{

enum class Kind {
    DAILY_LINES,         // lines over every day of the range (days without sales are 0)
    HORIZONTAL_BARS,     // the first names of a ranking, first at the top
    COLUMNS_AROUND_ZERO, // one column per point, above or below zero
};

enum class Unit { MONEY, GENERAL };

struct Series {
    QString name;
    std::vector<double> values; // one per point

    bool operator==(const Series &) const = default;
};

struct Chart {
    Kind kind = Kind::DAILY_LINES;
    Unit unit = Unit::MONEY;
    QString point_header; // what a point is: "Date", "Product", "Cashier", "Shift"
    QStringList points;
    std::vector<Series> series;
    std::vector<int64_t> counts; // per point, the number of sales (shown on hover); may be empty

    bool empty() const { return points.isEmpty() || series.empty(); }
    bool operator==(const Chart &) const = default;
};

// Rankings show their first ten.
constexpr int TOP_COUNT = 10;

// Sums per day of a range, every day present: days without records keep 0.
class PerDay
{
public:
    PerDay() = default;
    // The days from `from` to `to`, both included; none when `from` is after `to`.
    PerDay(const QDate &from, const QDate &to, int series);

    int days() const { return static_cast<int>(count_.size()); }
    QDate first_day() const { return first_; }
    // Adds to the day of a stored time ("YYYY-MM-DD ..."); a time outside the range adds nothing.
    // Consecutive times of one day cost a comparison of their date.
    void add(std::string_view stamp, int series, double amount);
    void count(std::string_view stamp, int64_t n = 1);
    // The day of a stored time, -1 outside the range; then add to that day.
    int index_of(std::string_view stamp);
    void add_at(int day, int series, double amount)
    {
        if (day >= 0)
            sums_[std::size_t(series)][std::size_t(day)] += amount;
    }
    void count_at(int day)
    {
        if (day >= 0)
            ++count_[std::size_t(day)];
    }
    // The sums of a series (empty for a series it does not have).
    const std::vector<double> &sums(int series) const;
    const std::vector<int64_t> &counts() const { return count_; }
    // "YYYY-MM-DD" of each day.
    QStringList day_texts() const;

private:
    QDate first_;
    std::vector<std::vector<double>> sums_;
    std::vector<int64_t> count_;
    char last_day_[10] = {};
    int last_index_ = -1;
};

// Axis ticks: round values from `low` to `high` in steps of 1, 2 or 5 times a power of ten,
// covering the values and 0, about `wanted` of them.
struct Ticks {
    double low = 0, high = 1, step = 1;
    std::vector<double> values;
};
Ticks nice_ticks(double min, double max, int wanted = 5);
// The lowest and highest value of every series (0 when there are none).
std::pair<double, double> value_span(const Chart &chart);

// A value as its axis shows it: money as the store shows money ("Rs. 1,500.00"), other values
// in the general format.
QString value_label(double value, Unit unit, const QString &symbol);

// Which of `count` points get a label when at most `max_labels` fit: evenly spread, the first
// and the last always included.
std::vector<int> label_positions(int count, int max_labels);

// A name shortened to at most `chars` characters with "…", for an axis.
QString short_name(const QString &name, int chars);

} // namespace report_chart
