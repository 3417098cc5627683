/*
 * Gathers amounts and counts per day from stored times, and works out the ticks and texts of a
 * chart's axes. PerDay sizes its vectors once for the whole range, then turns the date at the
 * start of each time into an index into them. The free functions keep no state: value_span gives
 * the range that nice_ticks rounds outwards, and label_positions and short_name fit labels into
 * limited room.
 */
#include "services/reports/report_chart.h"

#include "core/formatting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace report_chart
{

PerDay::PerDay(const QDate &from, const QDate &to, int series) : first_(from)
{
    // Both ends count: the 1st to the 3rd is 2 days apart, so 3 days. A reversed range comes out
    // at 0 or below and is raised to 0.
    const qint64 days = from.isValid() && to.isValid() ? from.daysTo(to) + 1 : 0;
    const auto n = static_cast<std::size_t>(std::max<qint64>(0, days));
    sums_.assign(static_cast<std::size_t>(series), std::vector<double>(n, 0.0));
    count_.assign(n, 0);
}

int PerDay::index_of(std::string_view stamp)
{
    if (stamp.size() < 10)
        return -1;
    // last_index_ must be checked first, as last_day_ holds no date until a time has been found in
    // the range.
    if (last_index_ >= 0 && std::memcmp(stamp.data(), last_day_, 10) == 0)
        return last_index_;
    auto number = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) {
            const char c = stamp[i];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    if (!day.isValid())
        return -1;
    const qint64 index = first_.daysTo(day);
    // Without any days even index 0 is refused here.
    if (index < 0 || index >= qint64(count_.size()))
        return -1;
    std::memcpy(last_day_, stamp.data(), 10);
    last_index_ = static_cast<int>(index);
    return last_index_;
}

void PerDay::add(std::string_view stamp, int series, double amount)
{
    add_at(index_of(stamp), series, amount);
}

void PerDay::count(std::string_view stamp, int64_t n)
{
    if (const int i = index_of(stamp); i >= 0)
        count_[std::size_t(i)] += n;
}

const std::vector<double> &PerDay::sums(int series) const
{
    static const std::vector<double> NONE;
    return series >= 0 && std::size_t(series) < sums_.size() ? sums_[std::size_t(series)] : NONE;
}

QStringList PerDay::day_texts() const
{
    QStringList out;
    out.reserve(days());
    for (int i = 0; i < days(); ++i)
        out << first_.addDays(i).toString(u"yyyy-MM-dd"_s);
    return out;
}

Ticks nice_ticks(double min, double max, int wanted)
{
    min = std::min(min, 0.0);
    max = std::max(max, 0.0);
    // NaN or infinite input falls back to an axis from 0 to 1, through the widening below.
    if (!std::isfinite(min) || !std::isfinite(max))
        min = max = 0;
    if (max - min < 1e-9)
        max = min + 1;
    const double rough = (max - min) / std::max(1, wanted);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    // Takes the first round step not below the rough one. For 0 to 830 with 5 wanted, rough is 166
    // and power 100, so the step is 200 and the ticks run from 0 to 1000.
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= rough)
            break;
    }
    Ticks t;
    t.step = step;
    t.low = std::floor(min / step) * step;
    t.high = std::ceil(max / step) * step;
    const int steps = static_cast<int>(std::lround((t.high - t.low) / step));
    for (int i = 0; i <= steps; ++i) {
        const double v = t.low + i * step;
        // Rounding can leave a tiny remainder at zero; an exact 0.0 lets callers compare with 0.
        t.values.push_back(std::abs(v) < step / 1e6 ? 0.0 : v);
    }
    return t;
}

std::pair<double, double> value_span(const Chart &chart)
{
    double low = 0, high = 0;
    for (const Series &s : chart.series)
        for (const double v : s.values) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    return {low, high};
}

QString value_label(double value, Unit unit, const QString &symbol)
{
    if (unit == Unit::MONEY)
        return symbol + fmt_amount(value); // as fmt_money shows it, "Rs. -5.00" below zero
    return fmt_general(value);
}

std::vector<int> label_positions(int count, int max_labels)
{
    std::vector<int> out;
    if (count <= 0)
        return out;
    // With room for fewer than two labels just the first is kept, and the division by max_labels -
    // 1 below is not reached.
    if (count <= max_labels || max_labels < 2) {
        for (int i = 0; i < count && (max_labels >= 2 || i == 0); ++i)
            out.push_back(i);
        return out;
    }
    // Rounded up, so the labels don't exceed the limit. 12 points with 4 labels give step 4 and
    // positions 0, 4, 8; as 11 is only 3 after 8, the 8 gives way, leaving 0, 4, 11.
    const int step = (count - 1 + max_labels - 2) / (max_labels - 1);
    for (int i = 0; i < count - 1; i += step)
        out.push_back(i);
    // The last day always shows; the label before it makes room when they would be closer
    // than the others.
    if (out.size() > 1 && count - 1 - out.back() < step)
        out.pop_back();
    out.push_back(count - 1);
    return out;
}

QString short_name(const QString &name, int chars)
{
    const QString one_line = QString(name).replace(u'\n', u' ');
    if (one_line.size() <= chars)
        return one_line;
    // The ellipsis counts as one of the characters: a limit of 16 keeps 15 of the name.
    return one_line.left(std::max(1, chars - 1)) + u"…"_s;
}

} // namespace report_chart
