#pragma once

// Receipt printing through Qt Print Support and the system's ordinary printer drivers. The paper
// is whatever the driver is set up for; only the font size and the horizontal placement adapt to
// the page width.

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

class QPageSize;

// A page whose usable width (after margins) is above this counts as wide.
inline constexpr double THERMAL_WIDTH_THRESHOLD_MM = 100.0;
inline constexpr double RECEIPT_MARGIN_MM = 5.0;
inline constexpr int RECEIPT_NARROW_FONT_PT = 10;
inline constexpr int RECEIPT_WIDE_FONT_PT = 14;

// A failed print; the message is meant to be shown to the cashier as it stands.
class PrintError final : public std::runtime_error {
public:
    explicit PrintError(const QString &message);
    QString message() const;
};

// Names of the installed printers, in the system's order; empty when there are none.
QStringList list_available_printers();

// The system's default printer, or nullopt when it has none.
std::optional<QString> get_default_printer_name();

// Prints the receipt as one job on the named printer; a missing or empty name means the system's
// default printer. The job carries `job_name` as its title in the print queue. A receipt taller
// than one page continues on the following pages. Throws PrintError.
void print_receipt_text(const QString &text, const std::optional<QString> &printer_name,
                        const QString &job_name = QStringLiteral("Receipt"));

// The ESC/POS pulse that opens a cash drawer wired to the receipt printer: ESC p 0 25 250.
inline constexpr char CASH_DRAWER_PULSE[] = {0x1b, 0x70, 0x00, 0x19, char(0xfa)};

// Sends the drawer pulse to the named printer's queue (a missing or empty name means the
// system's default printer) as one raw job, which the queue passes to the printer untouched.
// Throws PrintError with the same messages as printing a receipt.
void open_cash_drawer(const std::optional<QString> &printer_name);

// The same layout written to a PDF file on a page of the given size, for checking output and
// for keeping a copy. Throws PrintError.
void print_receipt_to_pdf(const QString &text, const QString &pdf_path, const QPageSize &page_size);

// How a receipt is set on a page with the given usable width (device pixels) and resolution.
struct ReceiptPageLayout {
    bool wide = false;
    int font_pt = RECEIPT_NARROW_FONT_PT;
};
ReceiptPageLayout receipt_page_layout(double available_width_px, double dots_per_inch);
