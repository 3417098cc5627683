#pragma once

// Sheets of barcode stickers: the products they are made for, the grid of fixed-size labels on a
// printed page, and the drawing of the labels on any printer (a system printer or a PDF file).
// No dialogs here: the sticker screen asks for the counts and the path and shows the outcome.

#include "services/catalogue/catalogue.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

class QPainter;
class QPrinter;

namespace sticker_sheet
{

// Label geometry, in millimetres.
inline constexpr double LABEL_WIDTH_MM = 63.0;
inline constexpr double LABEL_HEIGHT_MM = 33.0;
inline constexpr double LABEL_MARGIN_MM = 3.0;     // the gap between neighbouring labels
inline constexpr double PAGE_MARGIN_MM = 5.0;      // asked for on every side of every page
inline constexpr double BARCODE_BAND_SHARE = 0.55; // of the label height
inline constexpr double TEXT_GAP_MM = 1.5;
inline constexpr double NAME_LINE_MM = 4.0;
inline constexpr double PRICE_LINE_MM = 3.5;
inline constexpr double NAME_FONT_MM = 3.0;
inline constexpr double SMALL_FONT_MM = 2.5;
inline constexpr int NAME_FONT_MIN_PX = 8;
inline constexpr int SMALL_FONT_MIN_PX = 7;
inline constexpr int LABEL_INSET_PX = 4;
inline constexpr int NAME_MAX_CHARS = 28;
inline const QString LABEL_FONT_FAMILY = QStringLiteral("Arial");

// A product as the sticker list reads it: each text is the UTF-8 bytes the database holds,
// valid only during the call. Its code value is what its barcode encodes: the barcode, or the
// SKU when the barcode is null or empty.
struct ProductBytes {
    int64_t id = 0;
    std::string_view sku;
    std::string_view code;
    std::string_view name;
    double sale_price = 0.0;
};
// The active products by name then id (or as stored, for a list that sorts them itself), in
// one query, handed over as they are read.
void for_each_active_product(const std::function<void(const ProductBytes &)> &visit,
                             catalogue::ProductOrder order = catalogue::ProductOrder::ByName);
// The query it runs (for measuring it against the list).
extern const char *const ACTIVE_PRODUCTS_SQL;

// One sticker: the product's name, its price as shown (fmt_money) and its code value.
struct StickerLabel {
    int64_t product_id = 0;
    QString name;
    QString price;
    QString code;
};

// How labels are laid out on a page, in device pixels: `columns` x `rows` labels, the label with
// index i on its page at label_rect(i), relative to the top-left corner of the printable area
// (the painter's origin on a printer).
struct SheetGrid {
    int columns = 1;
    int rows = 1;
    double label_width = 0, label_height = 0;
    double step_x = 0, step_y = 0; // a label and its trailing gap
    int per_page() const { return columns * rows; }
    QRectF label_rect(int index_on_page) const;
};

// The grid for a printable area of this size (device pixels) at this resolution: as many
// labels, each counted with its trailing gap, as fit across and down; at least one each way.
// The grid starts at the printable area's corner, so every label that is counted lies inside it.
SheetGrid sheet_grid(double printable_width, double printable_height, double dots_per_inch);
// The grid of a printer's page as it is set up now (its page size, margins and resolution).
SheetGrid sheet_grid(const QPrinter &printer);

// Draws every label with the painter, which is painting on the printer, row by row, left to
// right, starting a new page whenever the rows of one are used up (never an empty last page).
// Each product's barcode is made once per call, however many copies it has; a code that cannot
// be made prints "Barcode error" in red in place of the bars. Throws std::runtime_error when
// the printer cannot start a new page.
void draw_labels(QPainter &painter, QPrinter &printer, const std::vector<StickerLabel> &labels);

// A sticker job that cannot start; `title` and `message()` are what the user is shown.
class StickerJobError final : public std::runtime_error
{
public:
    StickerJobError(const QString &title, const QString &message);
    QString title() const { return title_; }
    QString message() const;

private:
    QString title_;
};

// A high-resolution printer writing a portrait PDF file of the toolkit's default page size.
std::unique_ptr<QPrinter> pdf_printer(const QString &path);
// A high-resolution printer for the named system printer, or for the system's default printer
// when the name is missing or empty; page size and orientation stay the driver's. Throws
// StickerJobError ("Printer Not Found", "No Printer") when there is no such printer.
std::unique_ptr<QPrinter> system_printer(const std::optional<QString> &name);

// Sets 5 mm page margins, begins painting on the printer and draws the labels. Returns false
// (having drawn nothing) when painting cannot begin. Painting is ended also when drawing fails;
// the failure is passed on afterwards and the output holds the pages drawn so far.
bool run_job(QPrinter &printer, const std::vector<StickerLabel> &labels,
             const std::function<void(QPainter &, QPrinter &, const std::vector<StickerLabel> &)>
                 &draw = draw_labels);

} // namespace sticker_sheet
