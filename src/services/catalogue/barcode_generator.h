#pragma once

// Code 128 barcode pictures for the sticker sheets, rendered by zint and handed over as PNG
// bytes held in memory (no temporary file).

#include <QByteArray>
#include <QString>

#include <stdexcept>

// A code that cannot be made into a barcode; the message says why ("Empty barcode value.", or
// the renderer's own reason).
class BarcodeError final : public std::runtime_error
{
public:
    explicit BarcodeError(const QString &message);
    QString message() const;
};

// The renderer works in modules (the width of the narrowest bar). The millimetres of the quiet
// zones and the bar height are counted in modules of this width: 1 mm is then the ten modules
// of blank that Code 128 asks for on each side, so a scanner tells the symbol from a line
// printed next to it (a sticker's outline) however far the picture is stretched.
inline constexpr double BARCODE_MODULE_MM = 0.1;
inline constexpr double BARCODE_QUIET_ZONE_MM = 1.0;
inline constexpr double BARCODE_BAR_HEIGHT_MM = 10.0;

// The Code 128 barcode of the trimmed value as PNG bytes: no human-readable text under the
// bars, a quiet zone of 1 mm on each side, bars 10 mm high. Throws BarcodeError when the trimmed
// value is empty or the renderer cannot encode it (a character outside Latin-1, a value too
// long for one symbol).
QByteArray generate_barcode_png_bytes(const QString &value);
