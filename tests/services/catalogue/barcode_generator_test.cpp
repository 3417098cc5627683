#include "services/catalogue/barcode_generator.h"

#include "support/barcode_tools.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

QString failure_of(const QString &value)
{
    try {
        generate_barcode_png_bytes(value);
    } catch (const BarcodeError &e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(BarcodeGenerator, PicturesDecodeToTheTrimmedValue)
{
    struct Case {
        QString value;
        QString decoded;
    };
    const Case cases[] = {
        {u"890000000001"_s, u"890000000001"_s},        // digits: the compact numeric code set
        {u"SKU-Tea-01"_s, u"SKU-Tea-01"_s},            // mixed case and punctuation
        {u"  4006381333931 \t"_s, u"4006381333931"_s}, // blanks around are not encoded
        {u"A b c"_s, u"A b c"_s},                      // inner blanks are
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const QByteArray png = generate_barcode_png_bytes(c.value);
        ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        EXPECT_EQ(decode_png(png), QStringList{c.decoded});
    }
}

// Bars only, the full height of the picture (no text under them), with a quiet zone of 1 mm
// (ten modules of 0.1 mm) on each side and bars 10 mm (a hundred modules) high.
TEST(BarcodeGenerator, QuietZonesBarHeightAndNoText)
{
    const QImage img = QImage::fromData(generate_barcode_png_bytes(u"890000000001"_s), "PNG");
    ASSERT_FALSE(img.isNull());
    const auto dark = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    // Every column is one colour from top to bottom: nothing is printed under the bars.
    int first_bar = -1, last_bar = -1;
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 1; y < img.height(); ++y)
            ASSERT_EQ(dark(x, y), dark(x, 0)) << "column " << x << " row " << y;
        if (dark(x, 0)) {
            if (first_bar < 0)
                first_bar = x;
            last_bar = x;
        }
    }
    ASSERT_GE(first_bar, 0);
    // The narrowest bar or space is one module.
    int module = img.width();
    for (int x = first_bar, run = 1; x <= last_bar; ++x, ++run) {
        if (x == last_bar || dark(x, 0) != dark(x + 1, 0)) {
            module = std::min(module, run);
            run = 0;
        }
    }
    ASSERT_GT(module, 0);
    EXPECT_EQ(first_bar, 10 * module);
    EXPECT_EQ(img.width() - 1 - last_bar, 10 * module);
    EXPECT_EQ(img.height(), 100 * module);
}

TEST(BarcodeGenerator, ValuesThatCannotBeEncodedFail)
{
    EXPECT_EQ(failure_of(u""_s), u"Empty barcode value."_s);
    EXPECT_EQ(failure_of(u" \t "_s), u"Empty barcode value."_s);
    // Code 128 carries Latin-1 only; the renderer refuses the rest with its own reason.
    for (const QString &value : {u"Tea \u20ac"_s, u"\u7d05\u8336"_s, QString(400, u'7')}) {
        SCOPED_TRACE(value.toStdString());
        const QString reason = failure_of(value);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_NE(reason, u"Empty barcode value."_s);
    }
}
