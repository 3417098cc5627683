#include "services/files/print_service.h"

#include "services/files/cups_library.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

PrintError::PrintError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString PrintError::message() const { return QString::fromUtf8(what()); }

QStringList list_available_printers() { return QPrinterInfo::availablePrinterNames(); }

std::optional<QString> get_default_printer_name()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty())
        return std::nullopt;
    return info.printerName();
}

ReceiptPageLayout receipt_page_layout(double available_width_px, double dots_per_inch)
{
    ReceiptPageLayout layout;
    if (dots_per_inch <= 0)
        return layout;
    const double usable_mm = available_width_px / (dots_per_inch / 25.4);
    layout.wide = usable_mm > THERMAL_WIDTH_THRESHOLD_MM;
    layout.font_pt = layout.wide ? RECEIPT_WIDE_FONT_PT : RECEIPT_NARROW_FONT_PT;
    return layout;
}

namespace {

// One laid-out line of the receipt, at its place in the whole text (device pixels).
struct PlacedLine {
    QTextLine line;
    QPointF layout_origin;
    double top;
    double bottom;
};

std::vector<PlacedLine> placed_lines(QTextDocument &doc)
{
    // The document lays out lazily; finish it before reading every block's lines.
    (void)doc.size();
    std::vector<PlacedLine> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const double top = origin.y() + line.y();
            out.push_back({line, origin, top, top + line.height()});
        }
    }
    return out;
}

// Lays the text out for the printer's own resolution and draws it. Lines that do not fit under
// the previous ones on a page go on the next page, whole, so a long receipt keeps its end.
void draw_receipt(QPainter &painter, QPrinter &printer, const QString &text)
{
    const QRect area = painter.viewport();
    const double available_width = area.width();
    const double page_height = area.height();
    const ReceiptPageLayout layout = receipt_page_layout(available_width, printer.resolution());

    QTextDocument doc;
    // Font metrics of the printer, not of the screen, so that a point is a printed point.
    doc.documentLayout()->setPaintDevice(&printer);
    // The 5 mm page margins are the only margins.
    doc.setDocumentMargin(0);
    QFont font(u"Consolas"_s, layout.font_pt);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    doc.setDefaultFont(font);
    doc.setPlainText(text);
    doc.setTextWidth(available_width);

    double shift = 0.0;
    if (layout.wide)
        shift = std::max(0.0, (available_width - doc.idealWidth()) / 2.0);

    painter.setPen(QPen(Qt::black));
    const std::vector<PlacedLine> lines = placed_lines(doc);
    double page_top = lines.empty() ? 0.0 : lines.front().top;
    for (const PlacedLine &placed : lines) {
        if (placed.bottom - page_top > page_height && placed.top > page_top) {
            if (!printer.newPage())
                throw PrintError(u"Could not start a new page of the print job."_s);
            page_top = placed.top;
        }
        const QPointF origin = placed.layout_origin;
        placed.line.draw(&painter, QPointF(shift + origin.x(), origin.y() - page_top));
    }
}

void print_on(QPrinter &printer, const QString &text, const QString &begin_failure)
{
    printer.setPageMargins(QMarginsF(RECEIPT_MARGIN_MM, RECEIPT_MARGIN_MM, RECEIPT_MARGIN_MM,
                                     RECEIPT_MARGIN_MM),
                           QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(begin_failure);
    // Ending the painter completes (or abandons) the job; it must happen even after an error.
    std::exception_ptr failure;
    try {
        draw_receipt(painter, printer, text);
    } catch (...) {
        failure = std::current_exception();
    }
    painter.end();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

namespace {

const QString JOB_START_FAILURE = u"Could not start the print job (printer busy or offline?)."_s;

// The named printer, or the system's default one for a missing or empty name.
QPrinterInfo chosen_printer(const std::optional<QString> &printer_name)
{
    if (printer_name && !printer_name->isEmpty()) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(*printer_name);
        if (info.isNull())
            throw PrintError(u"Printer '%1' is not installed or is offline."_s.arg(*printer_name));
        return info;
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull() || info.printerName().isEmpty())
        throw PrintError(u"No default printer is set up on this PC. Install a printer, or "
                         u"pick one in Store Setup."_s);
    return info;
}

} // namespace

void print_receipt_text(const QString &text, const std::optional<QString> &printer_name,
                        const QString &job_name)
{
    QPrinter printer(chosen_printer(printer_name), QPrinter::HighResolution);
    printer.setDocName(job_name);
    print_on(printer, text, JOB_START_FAILURE);
}

void open_cash_drawer(const std::optional<QString> &printer_name)
{
    const QByteArray queue = chosen_printer(printer_name).printerName().toUtf8();
    const CupsLibrary *cups = nullptr;
    try {
        cups = &cups_library();
    } catch (const std::runtime_error &e) {
        throw PrintError(QString::fromUtf8(e.what()));
    }
    const char *const title = "Cash Drawer";
    const int job = cups->createJob(CUPS_HTTP_DEFAULT, queue.constData(), title, 0, nullptr);
    if (job == 0)
        throw PrintError(JOB_START_FAILURE);
    // Raw: the queue hands the bytes to the printer as they are, without a filter.
    bool sent = cups->startDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, title,
                                    CUPS_FORMAT_RAW, 1) == HTTP_STATUS_CONTINUE;
    sent = sent && cups->writeRequestData(CUPS_HTTP_DEFAULT, CASH_DRAWER_PULSE,
                                          sizeof CASH_DRAWER_PULSE) == HTTP_STATUS_CONTINUE;
    sent = cups->finishDocument(CUPS_HTTP_DEFAULT, queue.constData()) == IPP_STATUS_OK && sent;
    if (!sent) {
        cups->cancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        throw PrintError(JOB_START_FAILURE);
    }
}

void print_receipt_to_pdf(const QString &text, const QString &pdf_path, const QPageSize &page_size)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf_path);
    printer.setPageSize(page_size);
    printer.setDocName(u"Receipt"_s);
    print_on(printer, text, u"Could not write the PDF file '%1'."_s.arg(pdf_path));
}
