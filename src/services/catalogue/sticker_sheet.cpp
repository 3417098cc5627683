/*
 * Reads the active products for the sticker list, works out how many fixed-size labels fit a page,
 * and paints them on a QPrinter. A job starts with a printer from pdf_printer or system_printer
 * and goes to run_job, which sets the margins, begins the painter and calls the drawing function.
 * Drawing takes its grid from the printer, so the margins must be set before it. Label sizes are
 * fixed in millimetres and converted to device pixels at the printer's resolution.
 */
#include "services/catalogue/sticker_sheet.h"

#include "core/database/mapper.h"
#include "core/database/raw_query.h"
#include "core/database/session.h"
#include "services/catalogue/barcode_generator.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace sticker_sheet
{

// The code value is worked out by SQLite: one column fewer to fetch per row, on a list that can
// hold 100,000 rows.
const char *const ACTIVE_PRODUCTS_SQL =
    "SELECT id, sku, COALESCE(NULLIF(barcode, ''), sku), name, sale_price FROM products "
    "WHERE is_active = 1 ORDER BY name, id";
// Must select the same columns in the same order as ACTIVE_PRODUCTS_SQL, since one loop reads both
// by index.
static const char *const ACTIVE_PRODUCTS_AS_STORED_SQL =
    "SELECT id, sku, COALESCE(NULLIF(barcode, ''), sku), name, sale_price FROM products "
    "WHERE is_active = 1";

void for_each_active_product(const std::function<void(const ProductBytes &)> &visit,
                             catalogue::ProductOrder order)
{
    auto s = get_session();
    RawQuery q(s, order == catalogue::ProductOrder::ByName ? ACTIVE_PRODUCTS_SQL
                                                            : ACTIVE_PRODUCTS_AS_STORED_SQL);
    // One struct is refilled for each row. Its views last only until the next step, so a visitor
    // that keeps a text must copy it. The session and query stay open while the visitor runs.
    ProductBytes p;
    while (q.step()) {
        p.id = q.int64(0);
        p.sku = q.text(1);
        p.code = q.text(2);
        p.name = q.text(3);
        // A null price reads as 0, which is how such a price is shown.
        p.sale_price = q.real(4);
        visit(p);
    }
}

namespace
{

// An inch is 25.4 mm, so a 63 mm label at 300 dpi is 63 * 300 / 25.4 = 744.09 pixels wide.
double mm_to_px(double mm, double dpi)
{
    return mm * dpi / 25.4;
}

// At least one, and a whole number a hair above an exact fit still counts as a fit: the page
// sizes reach here through integer pixels.
int whole_fits(double space, double step)
{
    // A resolution of 0 makes the step 0, and this return avoids dividing by it. The minimum of
    // one also keeps per_page() above 0, which draw_labels relies on for its modulo.
    if (step <= 0)
        return 1;
    return std::max(1, static_cast<int>(std::floor(space / step + 1e-9)));
}

// The first `count` characters of the text, never splitting a character made of two halves.
QString first_chars(const QString &text, int count)
{
    // Counts characters but advances in UTF-16 units: for "a", a surrogate pair and "b", a count
    // of 2 ends at unit 3. A high surrogate that is the last unit advances by one, so the end
    // never passes the text.
    qsizetype end = 0;
    for (int n = 0; n < count && end < text.size(); ++n)
        end += (text[end].isHighSurrogate() && end + 1 < text.size()) ? 2 : 1;
    return text.left(end);
}

// Sized in pixels because the label boxes are in device pixels too. At 300 dpi, 3 mm is 35.43 and
// becomes 35; at 60 dpi it is 7.09, and the name font's minimum raises it to 8.
QFont label_font(double size_mm, int min_px, double dpi, bool bold)
{
    QFont font(LABEL_FONT_FAMILY);
    font.setPixelSize(std::max(min_px, static_cast<int>(std::floor(mm_to_px(size_mm, dpi)))));
    font.setBold(bold);
    return font;
}

// A product's barcode picture, or a null image when it cannot be made.
QImage barcode_image(const QString &code)
{
    try {
        // Bytes that cannot be decoded also give a null image, so both failures look the same to
        // draw_labels. Exceptions other than BarcodeError pass through.
        return QImage::fromData(generate_barcode_png_bytes(code), "PNG");
    } catch (const BarcodeError &) {
        return {};
    }
}

} // namespace

// Fills row by row: with 3 columns, index 4 is column 1 of row 1, so its corner is at (step_x,
// step_y).
QRectF SheetGrid::label_rect(int index_on_page) const
{
    const int column = index_on_page % columns;
    const int row = index_on_page / columns;
    return QRectF(column * step_x, row * step_y, label_width, label_height);
}

// For a printable area of 200 by 287 mm the steps are 66 and 36 mm: 200 / 66 = 3.03 gives 3
// columns and 287 / 36 = 7.97 gives 7 rows, 21 labels a page.
SheetGrid sheet_grid(double printable_width, double printable_height, double dots_per_inch)
{
    SheetGrid grid;
    grid.label_width = mm_to_px(LABEL_WIDTH_MM, dots_per_inch);
    grid.label_height = mm_to_px(LABEL_HEIGHT_MM, dots_per_inch);
    grid.step_x = grid.label_width + mm_to_px(LABEL_MARGIN_MM, dots_per_inch);
    grid.step_y = grid.label_height + mm_to_px(LABEL_MARGIN_MM, dots_per_inch);
    grid.columns = whole_fits(printable_width, grid.step_x);
    grid.rows = whole_fits(printable_height, grid.step_y);
    return grid;
}

SheetGrid sheet_grid(const QPrinter &printer)
{
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    return sheet_grid(area.width(), area.height(), printer.resolution());
}

void draw_labels(QPainter &painter, QPrinter &printer, const std::vector<StickerLabel> &labels)
{
    const double dpi = printer.resolution();
    const SheetGrid grid = sheet_grid(printer);
    const double w = grid.label_width;
    const double h = grid.label_height;
    // The boxes are relative to a label's own corner, so one set serves all labels. Down the 33 mm
    // height, the name starts at 18.15 + 1.5 = 19.65 mm and the price line ends at 27.15 mm.
    const QRectF barcode_box(LABEL_INSET_PX, LABEL_INSET_PX, w - 2 * LABEL_INSET_PX,
                             h * BARCODE_BAND_SHARE);
    const QRectF name_box(LABEL_INSET_PX, h * BARCODE_BAND_SHARE + mm_to_px(TEXT_GAP_MM, dpi),
                          w - 2 * LABEL_INSET_PX, mm_to_px(NAME_LINE_MM, dpi));
    const QRectF price_box(LABEL_INSET_PX, name_box.bottom(), w - 2 * LABEL_INSET_PX,
                           mm_to_px(PRICE_LINE_MM, dpi));
    const QFont name_font = label_font(NAME_FONT_MM, NAME_FONT_MIN_PX, dpi, true);
    const QFont small_font = label_font(SMALL_FONT_MM, SMALL_FONT_MIN_PX, dpi, false);

    // One picture per code value for the whole job; copies of a product reuse it, and the PDF
    // writer then embeds it once.
    QHash<QString, QImage> barcodes;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const StickerLabel &label = labels[i];
        const int on_page = static_cast<int>(i % static_cast<std::size_t>(grid.per_page()));
        // Beginning the painter has already opened the first page, hence i > 0. With 21 labels a
        // page, label 21 is the first to ask for a new one.
        if (i > 0 && on_page == 0 && !printer.newPage())
            throw std::runtime_error("The printer could not start a new page.");

        // Save and restore bracket each label; without them the translations would add up from one
        // label to the next.
        painter.save();
        painter.translate(grid.label_rect(on_page).topLeft());
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::gray));
        painter.drawRect(QRectF(0, 0, w, h));

        // A null image is stored as well, so a code that fails is tried only once. The iterator is
        // used before the next insert, which could invalidate it.
        auto found = barcodes.constFind(label.code);
        if (found == barcodes.constEnd())
            found = barcodes.insert(label.code, barcode_image(label.code));
        if (!found->isNull()) {
            // Stretches the picture to fill the box, whatever its own proportions.
            painter.drawImage(barcode_box, *found);
        } else {
            painter.setPen(QPen(Qt::red));
            painter.setFont(small_font);
            painter.drawText(barcode_box, Qt::AlignCenter, u"Barcode error"_s);
        }

        // The pen is still gray from the outline or red from the error text.
        painter.setPen(QPen(Qt::black));
        painter.setFont(name_font);
        painter.drawText(name_box, Qt::AlignCenter, first_chars(label.name, NAME_MAX_CHARS));
        painter.setFont(small_font);
        painter.drawText(price_box, Qt::AlignCenter, label.price + u"   "_s + label.code);
        painter.restore();
    }
}

// The base class holds the message as UTF-8, and message() decodes it again, so non-ASCII printer
// names survive the round trip.
StickerJobError::StickerJobError(const QString &title, const QString &message)
    : std::runtime_error(message.toStdString()), title_(title)
{
}

QString StickerJobError::message() const
{
    return QString::fromUtf8(what());
}

std::unique_ptr<QPrinter> pdf_printer(const QString &path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setDocName(u"Barcode Stickers"_s);
    return printer;
}

// A named printer that is not found is an error; the job does not fall back to the default
// printer.
std::unique_ptr<QPrinter> system_printer(const std::optional<QString> &name)
{
    if (name && !name->isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(*name);
        if (info.isNull())
            throw StickerJobError(u"Printer Not Found"_s,
                                  u"Printer '%1' is not available."_s.arg(*name));
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty())
        throw StickerJobError(u"No Printer"_s,
                              u"No default printer configured. Set one in Store Setup."_s);
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

bool run_job(
    QPrinter &printer, const std::vector<StickerLabel> &labels,
    const std::function<void(QPainter &, QPrinter &, const std::vector<StickerLabel> &)> &draw)
{
    // Set before painting begins, because the grid is computed from the printable area these
    // margins leave.
    printer.setPageMargins(
        QMarginsF(PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM),
        QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // Ending the painter completes the file or the job; it must happen even after an error.
    std::exception_ptr failure;
    try {
        draw(painter, printer, labels);
    } catch (...) {
        // Held until the painter has ended, then rethrown with its original type.
        failure = std::current_exception();
    }
    painter.end();
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

} // namespace sticker_sheet
