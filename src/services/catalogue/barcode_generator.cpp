/*
 * Turns a text value into a Code 128 picture: zint draws the bars into a bitmap in memory, and Qt
 * encodes that as PNG. Failures at any of these steps are thrown as BarcodeError.
 */
#include "services/catalogue/barcode_generator.h"

#include <QBuffer>
#include <QImage>

#include <zint.h>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

BarcodeError::BarcodeError(const QString &message) : std::runtime_error(message.toStdString()) {}

QString BarcodeError::message() const
{
    return QString::fromUtf8(what());
}

QByteArray generate_barcode_png_bytes(const QString &value)
{
    const QString code = value.trimmed();
    if (code.isEmpty())
        throw BarcodeError(u"Empty barcode value."_s);

    // The deleter frees the symbol on every way out, the throws below included.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(),
                                                                       ZBarcode_Delete);
    if (!symbol)
        throw BarcodeError(u"The barcode renderer could not start."_s);
    symbol->symbology = BARCODE_CODE128;
    // Without it zint takes the bytes as Latin-1 and silently encodes UTF-8 wrongly.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    // 1.0 mm / 0.1 mm makes 10 modules of blank. Rounding matters because a quotient a hair under
    // 10 would be cut to 9 by the cast. The bar height below comes to 100 modules.
    symbol->whitespace_width =
        static_cast<int>(std::lround(BARCODE_QUIET_ZONE_MM / BARCODE_MODULE_MM));
    symbol->height = static_cast<float>(BARCODE_BAR_HEIGHT_MM / BARCODE_MODULE_MM);

    const QByteArray utf8 = code.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(
        symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
        static_cast<int>(utf8.size()), 0);
    // Codes below ZINT_ERROR are warnings: the symbol was still made, so it is used.
    if (rc >= ZINT_ERROR)
        throw BarcodeError(QString::fromUtf8(symbol->errtxt));
    if (!symbol->bitmap || symbol->bitmap_width <= 0 || symbol->bitmap_height <= 0)
        throw BarcodeError(u"The barcode renderer produced no image."_s);

    // zint's bitmap is packed RGB, three bytes a pixel and no row padding; the image is copied
    // before the symbol (which owns the bitmap) is freed.
    const QImage image = QImage(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height,
                                symbol->bitmap_width * 3, QImage::Format_RGB888)
                             .copy();
    QByteArray png;
    // The buffer writes straight into `png`, which must therefore outlive it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw BarcodeError(u"The barcode image could not be written."_s);
    return png;
}
