#include "services/reports/report_export.h"

#include <QFontMetricsF>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include "core/currency.h"
#include "services/files/whole_file.h"
#include "services/files/xlsx_library.h"
#include "services/reports/chart_painter.h"

#include <algorithm>
#include <functional>
#include <system_error>
#include <memory>
#include <numeric>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace report_export
{

TableRows rows_of(const TableData &table)
{
    return {table.headers, static_cast<qsizetype>(table.rows.size()),
            [&table](qsizetype row, QStringList &cells) {
                cells = table.rows[static_cast<std::size_t>(row)];
            }};
}

namespace
{

// Lengths in points (1/72 inch), as the page is laid out.
constexpr qreal TABLE_POINT_SIZE = 10;
constexpr qreal TITLE_POINT_SIZE = 16;
constexpr qreal CELL_PADDING_PT = 4;
constexpr qreal GAP_PT = 8;
constexpr qreal RULE_PT = 0.5;
constexpr qreal CHART_HEIGHT_PT = 220;
constexpr qreal CHART_POINT_SIZE = 8;
// Rows between two calls of the progress callback.
constexpr qsizetype PDF_PROGRESS_STEP = 1000;
// Per column, this many of the longest texts (by characters) are measured for its width.
constexpr std::size_t WIDEST_MEASURED = 8;
// The columns of the plotted values in a workbook.
constexpr double PLOTTED_WIDTH = 16;

// A table laid out on the pages of a printer: column widths once for the whole table, then
// each row measured, placed and drawn as it comes, a new page (with the header row) whenever
// the next row does not fit.
class PdfTable
{
public:
    PdfTable(QPrinter &printer, QPainter &painter, const TableRows &table)
        : printer_(printer), painter_(painter), table_(table),
          columns_(static_cast<int>(table.headers.size())),
          pt_(printer.resolution() / 72.0), page_(printer.pageRect(QPrinter::DevicePixel)),
          body_font_(font_of(TABLE_POINT_SIZE, false)), head_font_(font_of(TABLE_POINT_SIZE, true)),
          body_metrics_(body_font_, &printer), head_metrics_(head_font_, &printer),
          pad_(CELL_PADDING_PT * pt_), line_height_(std::max(body_metrics_.lineSpacing(),
                                                             head_metrics_.lineSpacing()))
    {
        for (int c = 0x20; c < 0x100; ++c)
            latin1_advance_[c] = body_metrics_.horizontalAdvance(QChar(c));
        painter_.setPen(QPen(Qt::black, RULE_PT * pt_));
    }

    // The title and summary at the top of the first page; returns where the table starts.
    void draw_heading(const QString &title, const QString &summary)
    {
        qreal y = 0;
        y = draw_paragraph(title, font_of(TITLE_POINT_SIZE, true), y);
        if (!summary.isEmpty())
            y = draw_paragraph(summary, body_font_, y + GAP_PT * pt_ / 2);
        top_ = y + GAP_PT * pt_;
    }

    // The chart between the heading and the table: the page's width, a third of its height.
    void draw_chart(const report_chart::Chart &chart)
    {
        if (chart.empty())
            return;
        const qreal height = std::min(page_.height() / 3, CHART_HEIGHT_PT * pt_);
        report_chart::paint_chart(painter_, QRectF(0, top_, page_.width(), height), chart,
                                  get_currency_symbol(), font_of(CHART_POINT_SIZE, false),
                                  RULE_PT * pt_);
        painter_.setPen(QPen(Qt::black, RULE_PT * pt_));
        top_ += height + GAP_PT * pt_;
    }

    void lay_out_columns()
    {
        // Each column's natural width: its widest text among the header and the longest cells.
        std::vector<std::vector<QString>> longest(static_cast<std::size_t>(columns_));
        QStringList cells;
        for (qsizetype r = 0; r < table_.count; ++r) {
            cells.clear();
            table_.read(r, cells);
            for (int c = 0; c < std::min(columns_, int(cells.size())); ++c)
                keep_longest(longest[std::size_t(c)], cells[c]);
        }
        std::vector<qreal> natural(static_cast<std::size_t>(columns_));
        for (int c = 0; c < columns_; ++c) {
            qreal w = head_metrics_.horizontalAdvance(table_.headers[c]);
            for (const QString &text : longest[std::size_t(c)])
                w = std::max(w, body_metrics_.horizontalAdvance(text));
            natural[std::size_t(c)] = w + 2 * pad_;
        }
        widths_ = fit_widths(natural, page_.width());
        left_.assign(std::size_t(columns_) + 1, 0);
        for (int c = 0; c < columns_; ++c)
            left_[std::size_t(c) + 1] = left_[std::size_t(c)] + widths_[std::size_t(c)];
    }

    void draw_rows(const Progress &progress)
    {
        y_ = top_;
        page_top_ = top_;
        draw_header();
        QStringList cells;
        for (qsizetype r = 0; r < table_.count; ++r) {
            cells.clear();
            table_.read(r, cells);
            draw_row(cells);
            if (progress && (r + 1) % PDF_PROGRESS_STEP == 0 && r + 1 < table_.count &&
                !progress(r + 1, table_.count))
                throw std::runtime_error("the export was cancelled");
        }
        close_page();
        if (progress && !progress(table_.count, table_.count))
            throw std::runtime_error("the export was cancelled");
    }

private:
    // A cell's text as drawn: one line placed directly, or wrapped lines in a layout.
    struct Cell {
        QString text;
        std::unique_ptr<QTextLayout> layout; // only when wrapped
        qreal height = 0;
    };

    static QFont font_of(qreal point_size, bool bold)
    {
        QFont f;
        f.setPointSizeF(point_size);
        f.setBold(bold);
        return f;
    }

    static void keep_longest(std::vector<QString> &kept, const QString &text)
    {
        if (kept.size() == WIDEST_MEASURED && text.size() <= kept.back().size())
            return;
        const auto at = std::upper_bound(kept.begin(), kept.end(), text,
                                         [](const QString &a, const QString &b) {
                                             return a.size() > b.size();
                                         });
        kept.insert(at, text);
        if (kept.size() > WIDEST_MEASURED)
            kept.pop_back();
    }

    // Widths that fill the page: natural widths stretched when they fit; otherwise columns
    // narrower than an even share keep their width and the others share what is left.
    static std::vector<qreal> fit_widths(std::vector<qreal> natural, qreal page_width)
    {
        const qreal sum = std::accumulate(natural.begin(), natural.end(), qreal(0));
        if (natural.empty())
            return natural;
        if (sum <= page_width) {
            for (qreal &w : natural)
                w = sum > 0 ? w * page_width / sum : page_width / qreal(natural.size());
            return natural;
        }
        std::vector<bool> fixed(natural.size(), false);
        qreal left = page_width;
        std::size_t open = natural.size();
        for (bool changed = true; changed && open > 0;) {
            changed = false;
            const qreal share = left / qreal(open);
            for (std::size_t c = 0; c < natural.size(); ++c) {
                if (!fixed[c] && natural[c] <= share) {
                    fixed[c] = true;
                    left -= natural[c];
                    --open;
                    changed = true;
                }
            }
        }
        qreal open_sum = 0;
        for (std::size_t c = 0; c < natural.size(); ++c)
            if (!fixed[c])
                open_sum += natural[c];
        for (std::size_t c = 0; c < natural.size(); ++c)
            if (!fixed[c])
                natural[c] = natural[c] * left / open_sum;
        return natural;
    }

    qreal draw_paragraph(const QString &text, const QFont &font, qreal y)
    {
        QTextLayout layout(plain(text), font, &printer_);
        const qreal height = wrap(layout, page_.width());
        layout.draw(&painter_, QPointF(0, y));
        return y + height;
    }

    // Line breaks typed in a text break its line; nothing else in it has a meaning.
    static QString plain(QString text)
    {
        text.replace(u'\n', QChar::LineSeparator);
        return text;
    }

    static qreal wrap(QTextLayout &layout, qreal width)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }

    // Whether the text fits on one line of `width`, told quickly for plain Latin-1 text.
    bool fits_on_one_line(const QString &text, qreal width) const
    {
        qreal sum = 0;
        for (const QChar ch : text) {
            const char16_t u = ch.unicode();
            if (u < 0x20)
                return false; // a line break or a tab: laid out
            if (u >= 0x100)
                return body_metrics_.horizontalAdvance(text) <= width;
            sum += latin1_advance_[u];
        }
        // Advances summed without kerning are never much short of the drawn width.
        return sum + pt_ <= width || body_metrics_.horizontalAdvance(text) <= width;
    }

    void draw_header()
    {
        painter_.setFont(head_font_);
        const qreal height = line_height_ + 2 * pad_;
        for (int c = 0; c < columns_; ++c) {
            const QRectF box(left_[std::size_t(c)] + pad_, y_ + pad_,
                             widths_[std::size_t(c)] - 2 * pad_, line_height_);
            painter_.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                              head_metrics_.elidedText(table_.headers[c], Qt::ElideRight,
                                                       box.width()));
        }
        y_ += height;
        painter_.drawLine(QPointF(0, y_), QPointF(left_.back(), y_));
        painter_.setFont(body_font_);
    }

    void draw_row(const QStringList &texts)
    {
        std::vector<Cell> cells(static_cast<std::size_t>(columns_));
        qreal height = line_height_;
        for (int c = 0; c < columns_ && c < texts.size(); ++c) {
            Cell &cell = cells[std::size_t(c)];
            cell.text = texts[c];
            const qreal inner = widths_[std::size_t(c)] - 2 * pad_;
            if (cell.text.isEmpty() || fits_on_one_line(cell.text, inner)) {
                cell.height = line_height_;
            } else {
                cell.layout = std::make_unique<QTextLayout>(plain(cell.text), body_font_, &printer_);
                cell.height = wrap(*cell.layout, inner);
            }
            height = std::max(height, cell.height);
        }
        height += 2 * pad_;
        const qreal bottom = page_.height();
        if (y_ + height > bottom && y_ > page_top_ + line_height_ + 2 * pad_) {
            close_page();
            if (!printer_.newPage())
                throw std::runtime_error("the PDF file could not be written");
            y_ = 0;
            page_top_ = 0;
            draw_header();
        }
        // A row taller than a whole page is cut at the page's foot.
        painter_.save();
        painter_.setClipRect(QRectF(0, y_, left_.back(), bottom - y_));
        const qreal ascent = body_metrics_.ascent();
        for (int c = 0; c < columns_; ++c) {
            const Cell &cell = cells[std::size_t(c)];
            const QPointF at(left_[std::size_t(c)] + pad_, y_ + pad_);
            if (cell.layout)
                cell.layout->draw(&painter_, at);
            else if (!cell.text.isEmpty())
                painter_.drawText(QPointF(at.x(), at.y() + ascent), cell.text);
        }
        painter_.restore();
        y_ = std::min(bottom, y_ + height);
        painter_.drawLine(QPointF(0, y_), QPointF(left_.back(), y_));
    }

    // The table's frame and column rules on this page, from its header to its last row.
    void close_page()
    {
        const QRectF frame(0, page_top_, left_.back(), y_ - page_top_);
        painter_.drawRect(frame);
        for (int c = 1; c < columns_; ++c)
            painter_.drawLine(QPointF(left_[std::size_t(c)], page_top_),
                              QPointF(left_[std::size_t(c)], y_));
    }

    QPrinter &printer_;
    QPainter &painter_;
    const TableRows &table_;
    int columns_;
    qreal pt_; // device units per point
    QRectF page_;
    QFont body_font_;
    QFont head_font_;
    QFontMetricsF body_metrics_;
    QFontMetricsF head_metrics_;
    qreal pad_;
    qreal line_height_;
    qreal latin1_advance_[0x100] = {};
    std::vector<qreal> widths_;
    std::vector<qreal> left_;
    qreal top_ = 0;
    qreal page_top_ = 0;
    qreal y_ = 0;
};

void print_pdf(const QString &path, const QString &title, const QString &summary,
               const TableRows &table, const Progress &progress, const report_chart::Chart &chart)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (table.headers.size() > 5)
        printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("the PDF file could not be opened for writing");
    try {
        PdfTable pdf(printer, painter, table);
        pdf.draw_heading(title, summary);
        pdf.draw_chart(chart);
        pdf.lay_out_columns();
        pdf.draw_rows(progress);
    } catch (...) {
        painter.end();
        throw;
    }
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw std::runtime_error("the PDF file could not be written");
}

} // namespace

void write_pdf(const QString &path, const QString &title, const QString &summary,
               const TableData &table, const Progress &progress, const report_chart::Chart &chart)
{
    write_pdf(path, title, summary, rows_of(table), progress, chart);
}

void write_pdf(const QString &path, const QString &title, const QString &summary,
               const TableRows &table, const Progress &progress, const report_chart::Chart &chart)
{
    write_whole(path, [&](const QString &part) {
        print_pdf(part, title, summary, table, progress, chart);
    });
}

namespace
{
// The longest text of each column in characters (not UTF-16 units: a non-BMP character counts
// once), taken as the texts go by, and the widths that follow from it.
class LongestTexts
{
public:
    explicit LongestTexts(const QStringList &headers)
        : longest_(static_cast<std::size_t>(headers.size()), 0)
    {
        for (qsizetype c = 0; c < headers.size(); ++c)
            see(c, headers[c]);
    }
    void see(qsizetype column, const QString &text)
    {
        auto &l = longest_[static_cast<std::size_t>(column)];
        if (text.size() > l)
            l = std::max(l, static_cast<qsizetype>(text.toUcs4().size()));
    }
    std::vector<int> widths() const
    {
        std::vector<int> out;
        for (qsizetype l : longest_)
            out.push_back(static_cast<int>(std::min<qsizetype>(40, 4 + l)));
        return out;
    }

private:
    std::vector<qsizetype> longest_;
};
} // namespace

std::vector<int> xlsx_column_widths(const TableRows &table)
{
    LongestTexts longest(table.headers);
    QStringList cells;
    for (qsizetype r = 0; r < table.count; ++r) {
        cells.clear();
        table.read(r, cells);
        for (qsizetype c = 0; c < std::min(cells.size(), table.headers.size()); ++c)
            longest.see(c, cells[c]);
    }
    return longest.widths();
}

std::vector<int> xlsx_column_widths(const TableData &table)
{
    return xlsx_column_widths(rows_of(table));
}

QString xlsx_sheet_name(const QString &title)
{
    return title.isEmpty() ? u"Report"_s : title.left(31);
}

namespace
{

struct WorkbookCloser {
    void operator()(lxw_workbook *wb) const { xlsx_library().workbook_close(wb); }
};

void check(lxw_error err)
{
    if (err != LXW_NO_ERROR)
        throw std::runtime_error(xlsx_library().lxw_strerror(err));
}

} // namespace

namespace
{

// UTF-8 of a text into a buffer kept from cell to cell, NUL-terminated.
const char *utf8_into(std::string &buffer, const QString &text)
{
    buffer.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            u = QChar::surrogateToUcs4(char16_t(u), text[++i].unicode());
        else if (QChar::isSurrogate(u))
            u = 0xFFFD; // a lone half of a pair, as Qt's own conversion writes it
        if (u < 0x80) {
            buffer += char(u);
        } else if (u < 0x800) {
            buffer += char(0xC0 | (u >> 6));
            buffer += char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            buffer += char(0xE0 | (u >> 12));
            buffer += char(0x80 | ((u >> 6) & 0x3F));
            buffer += char(0x80 | (u & 0x3F));
        } else {
            buffer += char(0xF0 | (u >> 18));
            buffer += char(0x80 | ((u >> 12) & 0x3F));
            buffer += char(0x80 | ((u >> 6) & 0x3F));
            buffer += char(0x80 | (u & 0x3F));
        }
    }
    return buffer.c_str();
}

// The plotted values beside the report and the chart that reads them. Rows of the sheet are
// written in order, once each (the workbook streams them to disk), so each row of the plotted
// table is written with the report's row beside it.
class PlottedTable
{
public:
    PlottedTable(const XlsxLibrary &lib, lxw_workbook *wb, lxw_worksheet *ws,
                 const report_chart::Chart &chart, lxw_col_t first_col, lxw_format *bold)
        : lib_(lib), wb_(wb), ws_(ws), chart_(chart), col_(first_col), bold_(bold)
    {
        if (chart_.empty())
            return;
        money_format_ = money_number_format();
        number_ = lib_.workbook_add_format(wb_);
        if (chart_.unit == report_chart::Unit::MONEY)
            lib_.format_set_num_format(number_, money_format_.c_str());
    }

    qsizetype size() const { return chart_.empty() ? 0 : chart_.points.size(); }

    // Row `k` of the plotted table (-1: its header) at sheet row `row`.
    void write_row(qsizetype k, lxw_row_t row, std::string &utf8)
    {
        if (chart_.empty() || k >= chart_.points.size())
            return;
        if (k < 0) {
            first_row_ = row;
            check(lib_.worksheet_write_string(ws_, row, col_, utf8_into(utf8, chart_.point_header),
                                              bold_));
            for (std::size_t s = 0; s < chart_.series.size(); ++s)
                check(lib_.worksheet_write_string(ws_, row, col_ + lxw_col_t(s + 1),
                                                  utf8_into(utf8, chart_.series[s].name), bold_));
            return;
        }
        if (!chart_.points[k].isEmpty())
            check(lib_.worksheet_write_string(ws_, row, col_, utf8_into(utf8, chart_.points[k]),
                                              nullptr));
        for (std::size_t s = 0; s < chart_.series.size(); ++s)
            check(lib_.worksheet_write_number(ws_, row, col_ + lxw_col_t(s + 1),
                                              chart_.series[s].values[std::size_t(k)], number_));
    }

    void add_chart(const QByteArray &sheet, const QString &title, std::string &utf8)
    {
        if (chart_.empty())
            return;
        using report_chart::Kind;
        const uint8_t type = chart_.kind == Kind::DAILY_LINES      ? LXW_CHART_LINE
                             : chart_.kind == Kind::HORIZONTAL_BARS ? LXW_CHART_BAR
                                                                    : LXW_CHART_COLUMN;
        lxw_chart *chart = lib_.workbook_add_chart(wb_, type);
        if (!chart)
            throw std::runtime_error("the chart could not be added");
        const lxw_row_t first = first_row_ + 1, last = first_row_ + lxw_row_t(size());
        // A column per point when the colour tells above from below zero.
        std::vector<lxw_chart_fill> fills;
        std::vector<lxw_chart_point> points;
        std::vector<lxw_chart_point *> point_list;
        if (chart_.kind == Kind::COLUMNS_AROUND_ZERO) {
            const auto &values = chart_.series.front().values;
            fills.reserve(values.size());
            points.reserve(values.size());
            for (const double v : values) {
                const QColor c =
                    v < 0 ? report_chart::BELOW_ZERO_COLOUR : report_chart::ABOVE_ZERO_COLOUR;
                fills.push_back({lxw_color_t(c.rgb() & 0xFFFFFF), 0, 0});
                points.push_back({nullptr, &fills.back(), nullptr});
            }
            for (auto &p : points)
                point_list.push_back(&p);
            point_list.push_back(nullptr);
        }
        for (std::size_t s = 0; s < chart_.series.size(); ++s) {
            lxw_chart_series *series = lib_.chart_add_series(chart, nullptr, nullptr);
            if (!series)
                throw std::runtime_error("the chart's series could not be added");
            const lxw_col_t values = col_ + lxw_col_t(s + 1);
            lib_.chart_series_set_categories(series, sheet.constData(), first, col_, last, col_);
            lib_.chart_series_set_values(series, sheet.constData(), first, values, last, values);
            lib_.chart_series_set_name_range(series, sheet.constData(), first_row_, values);
            if (!point_list.empty())
                check(lib_.chart_series_set_points(series, point_list.data()));
        }
        lib_.chart_title_set_name(chart, utf8_into(utf8, title));
        lib_.chart_legend_set_position(chart, chart_.series.size() > 1 ? LXW_CHART_LEGEND_BOTTOM
                                                                      : LXW_CHART_LEGEND_NONE);
        // The library names a chart's axes by where they stand: in a bar chart the x axis is
        // the horizontal one, of the values, and the names run down the y axis, reversed so
        // the first stands at the top, as in the table.
        const bool bars = chart_.kind == Kind::HORIZONTAL_BARS;
        if (bars)
            lib_.chart_axis_set_reverse(chart->y_axis);
        if (chart_.unit == report_chart::Unit::MONEY)
            lib_.chart_axis_set_num_format(bars ? chart->x_axis : chart->y_axis,
                                           money_format_.c_str());
        lxw_chart_options options{};
        options.x_scale = 1.5;
        options.y_scale = 1.3;
        check(lib_.worksheet_insert_chart_opt(
            ws_, first_row_, col_ + lxw_col_t(chart_.series.size() + 2), chart, &options));
    }

private:
    // The store's money format as a number format: its symbol as literal text.
    std::string money_number_format() const
    {
        QString symbol = get_currency_symbol();
        symbol.remove(u'"');
        const std::string quoted = (u"\""_s + symbol + u"\""_s).toStdString();
        return quoted + "#,##0.00;-" + quoted + "#,##0.00";
    }

    const XlsxLibrary &lib_;
    lxw_workbook *wb_;
    lxw_worksheet *ws_;
    const report_chart::Chart &chart_;
    lxw_col_t col_;
    lxw_format *bold_;
    lxw_format *number_ = nullptr;
    lxw_row_t first_row_ = 0;
    std::string money_format_;
};

void write_workbook(const QString &path, const QString &title, const QString &summary,
                    const TableRows &table, const Progress &progress,
                    const report_chart::Chart &chart)
{
    const QByteArray file = QFile::encodeName(path);
    const XlsxLibrary &lib = xlsx_library();
    // Rows go out to disk as they are written (they are written in order, once each), so a
    // year of sales takes no more memory than a day's; the spill files sit beside the export.
    QByteArray spill = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = spill.data();
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(
        lib.workbook_new_opt(file.constData(), &options));
    if (!wb)
        throw std::runtime_error("the workbook could not be created");
    const QByteArray sheet_name = xlsx_sheet_name(title).toUtf8();
    lxw_worksheet *ws = xlsx_library().workbook_add_worksheet(wb.get(), sheet_name.constData());
    if (!ws)
        throw std::runtime_error("invalid worksheet name: " + sheet_name.toStdString());
    lxw_format *title_format = xlsx_library().workbook_add_format(wb.get());
    xlsx_library().format_set_bold(title_format);
    xlsx_library().format_set_font_size(title_format, 14);
    lxw_format *bold = xlsx_library().workbook_add_format(wb.get());
    xlsx_library().format_set_bold(bold);

    // Strings only: worksheet_write_string never turns "=..." into a formula.
    std::string utf8;
    auto put = [&](lxw_row_t r, lxw_col_t c, const QString &text, lxw_format *f) {
        if (text.isEmpty())
            return;
        check(lib.worksheet_write_string(ws, r, c, utf8_into(utf8, text), f));
    };
    lxw_row_t row = 0;
    put(row++, 0, title, title_format);
    if (!summary.isEmpty())
        put(row++, 0, summary, nullptr);
    ++row; // the blank row
    for (qsizetype c = 0; c < table.headers.size(); ++c)
        put(row, static_cast<lxw_col_t>(c), table.headers[c], bold);
    PlottedTable plotted(lib, wb.get(), ws, chart, lxw_col_t(table.headers.size() + 1), bold);
    plotted.write_row(-1, row, utf8);
    ++row;
    const qsizetype total = table.count;
    // Each text is read once: the widths are taken from the rows as they are written, and set
    // at the end (a column's width is stored apart from its rows, even when the rows have
    // already gone out to disk).
    LongestTexts longest(table.headers);
    QStringList cells;
    for (qsizetype done = 0; done < total;) {
        cells.clear();
        table.read(done, cells);
        for (qsizetype c = 0; c < std::min(cells.size(), table.headers.size()); ++c) {
            put(row, static_cast<lxw_col_t>(c), cells[c], nullptr);
            longest.see(c, cells[c]);
        }
        plotted.write_row(done, row, utf8);
        ++row;
        ++done;
        if (progress && done % 5000 == 0 && !progress(done, total))
            throw std::runtime_error("the export was cancelled");
    }
    for (qsizetype k = total; k < plotted.size(); ++k)
        plotted.write_row(k, row++, utf8);
    plotted.add_chart(sheet_name, title, utf8);
    const auto widths = longest.widths();
    for (std::size_t c = 0; c < widths.size(); ++c)
        check(lib.worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                       widths[c], nullptr));
    if (plotted.size() > 0)
        check(lib.worksheet_set_column(ws, lxw_col_t(widths.size() + 1),
                                       lxw_col_t(widths.size() + 1 + chart.series.size()),
                                       PLOTTED_WIDTH, nullptr));
    check(xlsx_library().workbook_close(wb.release()));
    if (progress)
        progress(total, total);
}

} // namespace

void write_xlsx(const QString &path, const QString &title, const QString &summary,
                const TableData &table, const Progress &progress, const report_chart::Chart &chart)
{
    write_xlsx(path, title, summary, rows_of(table), progress, chart);
}

void write_xlsx(const QString &path, const QString &title, const QString &summary,
                const TableRows &table, const Progress &progress, const report_chart::Chart &chart)
{
    write_whole(path, [&](const QString &part) {
        write_workbook(part, title, summary, table, progress, chart);
    });
}

} // namespace report_export
