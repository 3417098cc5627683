// Sticker sheets as a user's tools see them: pages and text through poppler, barcodes through
// zbarimg, colours through page images.

#include "support/app_fixture.h"
#include "support/barcode_tools.h"
#include "support/pdf_tools.h"
#include "support/sale_test_data.h"

#include "services/catalogue/sticker_sheet.h"

#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace sticker_sheet;

namespace
{

constexpr double PT_PER_MM = 72.0 / 25.4;

std::string joined(const QStringList &list)
{
    return list.join(u'|').toStdString();
}

std::unique_ptr<QPrinter> pdf_on(const QString &path, const QPageSize &size, double margin_mm,
                                 QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    auto printer = pdf_printer(path);
    printer->setPageSize(size);
    printer->setPageOrientation(orientation);
    printer->setPageMargins(QMarginsF(margin_mm, margin_mm, margin_mm, margin_mm),
                            QPageLayout::Millimeter);
    return printer;
}

StickerLabel label(const QString &name, const QString &code, const QString &price = u"Rs. 10.00"_s)
{
    return {0, name, price, code};
}

// One word of pdftotext's bounding-box output, in PDF points, with its page (from 0).
struct Word {
    QString text;
    int page;
    double x_min, y_min, x_max, y_max;
    double cx() const { return (x_min + x_max) / 2; }
    double cy() const { return (y_min + y_max) / 2; }
};

std::vector<Word> pdf_words(const QString &pdf)
{
    const QString html = run_tool(u"pdftotext"_s, {u"-bbox"_s, pdf, u"-"_s});
    static const QRegularExpression word(
        uR"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    std::vector<Word> out;
    int page = -1;
    for (const auto &m : word.globalMatch(html)) {
        if (m.captured(0) == u"<page "_s) {
            ++page;
            continue;
        }
        out.push_back({m.captured(5), page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                       m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

std::vector<Word> words_named(const std::vector<Word> &words, const QString &text)
{
    std::vector<Word> out;
    for (const Word &w : words)
        if (w.text == text)
            out.push_back(w);
    return out;
}

void write_sheet(QPrinter &printer, const std::vector<StickerLabel> &labels)
{
    ASSERT_TRUE(run_job(printer, labels));
}

} // namespace

// The grid counts each label with its trailing gap and starts at the printable area's corner,
// so every label it places lies inside the printable area, whatever the page and its margins.
TEST(StickerGrid, PlacedLabelsFitThePrintableArea)
{
    QTemporaryDir tmp;
    struct Case {
        const char *what;
        QPageSize size;
        double margin_mm;
        QPageLayout::Orientation orientation;
        int columns, rows;
    };
    const auto portrait = QPageLayout::Portrait;
    const Case cases[] = {
        {"A4, 5 mm margins", QPageSize(QPageSize::A4), 5, portrait, 3, 7},
        {"Letter, 5 mm margins", QPageSize(QPageSize::Letter), 5, portrait, 3, 7},
        // Three labels with their gaps fit across; placed one margin further in, the third
        // would stick out by 4 mm.
        {"A4, 5.5 mm margins", QPageSize(QPageSize::A4), 5.5, portrait, 3, 7},
        {"A4, 8 mm margins", QPageSize(QPageSize::A4), 8, portrait, 2, 7},
        {"Letter, 10 mm margins", QPageSize(QPageSize::Letter), 10, portrait, 2, 7},
        {"A5, 5 mm margins", QPageSize(QPageSize::A5), 5, portrait, 2, 5},
        {"140 mm wide page", QPageSize(QSizeF(140, 200), QPageSize::Millimeter), 5, portrait, 1, 5},
        {"Legal", QPageSize(QPageSize::Legal), 5, portrait, 3, 9},
        {"A4 landscape", QPageSize(QPageSize::A4), 5, QPageLayout::Landscape, 4, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto printer =
            pdf_on(tmp.filePath(u"grid.pdf"_s), c.size, c.margin_mm, c.orientation);
        const SheetGrid grid = sheet_grid(*printer);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        const QRectF area = printer->pageRect(QPrinter::DevicePixel);
        const QRectF printable(0, 0, area.width(), area.height());
        for (int i = 0; i < grid.per_page(); ++i)
            EXPECT_TRUE(printable.contains(grid.label_rect(i))) << "label " << i;
        // As many as fit: one more column or row, with its gap, would not.
        EXPECT_GT((grid.columns + 1) * grid.step_x, area.width());
        EXPECT_GT((grid.rows + 1) * grid.step_y, area.height());
    }
}

TEST(StickerGrid, PagesSmallerThanOneLabelStillTakeOne)
{
    const SheetGrid roll = sheet_grid(48 * 300 / 25.4, 90 * 300 / 25.4, 300);
    EXPECT_EQ(roll.columns, 1);
    EXPECT_EQ(roll.rows, 2);
    const SheetGrid none = sheet_grid(0, 0, 300);
    EXPECT_EQ(none.per_page(), 1);
    // Labels 63 x 33 mm with 3 mm gaps, in device pixels.
    EXPECT_DOUBLE_EQ(none.label_width, 63 * 300 / 25.4);
    EXPECT_DOUBLE_EQ(none.step_y, 36 * 300 / 25.4);
}

// Labels fill rows left to right, then rows top to bottom; the 22nd of 21 a page starts the
// second page at its top left. Every label shows its name and "{price}   {code}".
TEST(StickerSheet, LabelsGoRowByRowAndPageByPage)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(u"sheet.pdf"_s);
    std::vector<StickerLabel> labels;
    for (int i = 0; i < 22; ++i)
        labels.push_back(label(u"Item%1"_s.arg(i, 2, 10, QChar(u'0')),
                               u"89000000%1"_s.arg(1000 + i), u"Rs. %1.50"_s.arg(i)));
    const auto printer = pdf_on(pdf, QPageSize(QPageSize::A4), 5);
    write_sheet(*printer, labels);

    EXPECT_EQ(count_pdf_pages(pdf), 2);
    const auto words = pdf_words(pdf);
    for (int i = 0; i < 22; ++i) {
        SCOPED_TRACE(i);
        const auto name = words_named(words, labels[i].name);
        ASSERT_EQ(name.size(), 1u);
        const int page = i / 21, column = (i % 21) % 3, row = (i % 21) / 3;
        EXPECT_EQ(name[0].page, page);
        // Centred in its label, which starts at the printable area's corner (5 mm in).
        EXPECT_NEAR(name[0].cx(), (5 + column * 66 + 31.5) * PT_PER_MM, 1.5 * PT_PER_MM);
        const double name_centre_mm = 5 + row * 36 + 33 * 0.55 + 1.5 + 2.0;
        EXPECT_NEAR(name[0].cy(), name_centre_mm * PT_PER_MM, 1.5 * PT_PER_MM);
        // The price line sits right under the name line, the code after the price.
        const auto code = words_named(words, labels[i].code);
        ASSERT_EQ(code.size(), 1u);
        EXPECT_EQ(code[0].page, page);
        EXPECT_NEAR(code[0].cy(), (name_centre_mm + 2.0 + 1.75) * PT_PER_MM, 1.5 * PT_PER_MM);
        const auto amount = words_named(words, u"%1.50"_s.arg(i));
        ASSERT_FALSE(amount.empty());
        EXPECT_LT(amount.back().x_max, code[0].x_min);
    }
    QStringList codes;
    for (const StickerLabel &l : labels)
        codes << l.code;
    EXPECT_EQ(joined(decode_sticker_labels(pdf, 22)), joined(codes));
    // Whole pages read as well, each code once.
    const auto pages = decode_pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(joined(pages[0]), joined(codes.mid(0, 21)));
    EXPECT_EQ(joined(pages[1]), joined(codes.mid(21)));
}

// Copies of a product share one picture: the PDF holds one image per code, not per label.
TEST(StickerSheet, EachCodeIsRenderedOncePerJob)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(u"copies.pdf"_s);
    std::vector<StickerLabel> labels;
    for (int copy = 0; copy < 10; ++copy)
        labels.push_back(label(u"Tea"_s, u"890000000001"_s));
    for (int copy = 0; copy < 5; ++copy)
        labels.push_back(label(u"Coffee"_s, u"SKU-COFFEE"_s));
    write_sheet(*pdf_on(pdf, QPageSize(QPageSize::A4), 5), labels);
    // pdfimages lists every placement of an image with the PDF object it draws.
    QSet<QString> objects;
    const QStringList placements = run_tool(u"pdfimages"_s, {u"-list"_s, pdf})
                                       .split(u'\n', Qt::SkipEmptyParts)
                                       .mid(2); // two header lines
    for (const QString &line : placements)
        objects.insert(line.simplified().split(u' ').value(10));
    EXPECT_EQ(placements.size(), 15);
    EXPECT_EQ(objects.size(), 2);
    QStringList codes;
    for (const StickerLabel &l : labels)
        codes << l.code;
    EXPECT_EQ(joined(decode_sticker_labels(pdf, 15)), joined(codes));
}

// A code that cannot be made prints "Barcode error" in red where the bars go; its neighbours
// are unaffected. Names print their first 28 characters.
TEST(StickerSheet, BarcodeErrorsAndLongNames)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(u"errors.pdf"_s);
    const QString long_name = u"abcdefghijklmnopqrstuvwxyz0123456789ABCD"_s;
    ASSERT_EQ(long_name.size(), 40);
    write_sheet(*pdf_on(pdf, QPageSize(QPageSize::A4), 5),
                {label(u"Blank"_s, u""_s), label(long_name, u"4006381333931"_s),
                 label(u"Euro"_s, u"TEA-\u20ac"_s)});
    const QString text = run_tool(u"pdftotext"_s, {pdf, u"-"_s});
    EXPECT_EQ(text.count(u"Barcode error"_s), 2);
    EXPECT_TRUE(text.contains(long_name.left(28)));
    EXPECT_FALSE(text.contains(long_name.left(29)));
    EXPECT_EQ(joined(decode_sticker_labels(pdf, 3)), "|4006381333931|");

    // Red ink inside the barcode boxes of the first and third labels, none in the second's.
    QTemporaryDir work;
    run_tool(u"pdftoppm"_s, {u"-r"_s, u"100"_s, u"-png"_s, pdf, work.filePath(u"p"_s)});
    const QImage page(work.filePath(u"p-1.png"_s));
    ASSERT_FALSE(page.isNull());
    const double px_per_mm = 100 / 25.4;
    const auto red_in_label = [&](int column) {
        int red = 0;
        const int x0 = int((5 + column * 66) * px_per_mm),
                  x1 = int((5 + column * 66 + 63) * px_per_mm);
        const int y0 = int(5 * px_per_mm), y1 = int((5 + 33 * 0.55) * px_per_mm);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const QColor c = page.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 100 && c.blue() < 100;
            }
        return red;
    };
    EXPECT_GT(red_in_label(0), 20);
    EXPECT_EQ(red_in_label(1), 0);
    EXPECT_GT(red_in_label(2), 20);
}

// Painting is ended also when drawing fails: the file holds the pages drawn so far and the
// failure goes on to the caller. A file that cannot be created is reported, not thrown.
TEST(StickerSheet, FailuresWhileWritingTheJob)
{
    QTemporaryDir tmp;
    const QString pdf = tmp.filePath(u"partial.pdf"_s);
    const auto printer = pdf_on(pdf, QPageSize(QPageSize::A4), 5);
    const std::vector<StickerLabel> labels(30, label(u"Tea"_s, u"890000000001"_s));
    EXPECT_THROW(run_job(*printer, labels,
                         [](QPainter &painter, QPrinter &on, const std::vector<StickerLabel> &l) {
                             draw_labels(painter, on, {l.begin(), l.begin() + 21});
                             throw std::runtime_error("drawing failed");
                         }),
                 std::runtime_error);
    EXPECT_EQ(count_pdf_pages(pdf), 1);

    const auto nowhere =
        pdf_on(tmp.filePath(u"missing/folder/x.pdf"_s), QPageSize(QPageSize::A4), 5);
    EXPECT_FALSE(run_job(*nowhere, labels));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(u"missing/folder/x.pdf"_s)));
}

class StickerProducts : public DbTest
{
};

// Active products only, by name in the database's order, each with its code value: the
// barcode, or the SKU when the barcode is null or empty.
TEST_F(StickerProducts, ActiveProductsByNameWithTheirCodes)
{
    add_product({.name = u"tea"_s, .barcode = u"890000000001"_s, .price = 2.5});
    add_product({.name = u"Coffee"_s, .barcode = std::nullopt, .sku = u"SKU-C"_s});
    add_product({.name = u"Biscuits"_s, .barcode = u""_s, .sku = u"SKU-B"_s});
    add_product({.name = u"Old Stock"_s, .barcode = u"123"_s, .active = false});
    QStringList seen;
    sticker_sheet::for_each_active_product([&](const ProductBytes &p) {
        const std::string_view code = p.code;
        seen << QString::fromUtf8(p.name.data(), qsizetype(p.name.size())) + u"="_s +
                    QString::fromUtf8(code.data(), qsizetype(code.size())) + u"@"_s +
                    QString::number(p.sale_price);
    });
    EXPECT_EQ(seen, (QStringList{u"Biscuits=SKU-B@10"_s, u"Coffee=SKU-C@10"_s,
                                 u"tea=890000000001@2.5"_s}));
}
