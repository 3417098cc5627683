/*
 * Renders PDF pages to grey images with pdftoppm and has zbarimg look for Code 128 barcodes in
 * them. PNG bytes, whole pages and cut-out labels all end up as an image file for
 * decode_image_file, and differ only in how that file is made. The images live in temporary
 * folders that go when the function returns. A tool that fails is reported as a test failure, and
 * the caller goes on with empty results.
 */
#include "support/barcode_tools.h"

#include "support/pdf_tools.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

QStringList decode_image_file(const QString &path)
{
    QProcess p;
    // The order counts: all symbologies are switched off first, then Code 128 alone is switched
    // on. --raw leaves out the symbology prefix, so each output line is just the code.
    p.start(u"zbarimg"_s, {u"--quiet"_s, u"--raw"_s, u"-Sdisable"_s, u"-Scode128.enable"_s, path});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "zbarimg did not start: install zbar-tools";
        return {};
    }
    p.waitForFinished(120000);
    // zbarimg exits with 4 when it finds no code at all.
    if (p.exitStatus() != QProcess::NormalExit || (p.exitCode() != 0 && p.exitCode() != 4)) {
        ADD_FAILURE() << "zbarimg failed: "
                      << QString::fromUtf8(p.readAllStandardError()).toStdString();
        return {};
    }
    QStringList codes =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

QStringList decode_png(const QByteArray &png)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"code.png"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
        return {};
    }
    // Closing flushes the buffered bytes, which zbarimg, a separate process, could otherwise miss.
    f.close();
    return decode_image_file(path);
}

std::vector<QStringList> decode_pdf_pages(const QString &pdf, int dpi)
{
    QTemporaryDir work;
    run_tool(u"pdftoppm"_s,
             {u"-r"_s, QString::number(dpi), u"-gray"_s, pdf, work.filePath(u"page"_s)});
    std::vector<QStringList> pages;
    // pdftoppm pads page numbers to equal width, so name order is page order.
    for (const QString &f : QDir(work.path()).entryList({u"page*.pgm"_s}, QDir::Files, QDir::Name))
        pages.push_back(decode_image_file(work.filePath(f)));
    return pages;
}

QStringList decode_sticker_labels(const QString &pdf, int count, int columns, int rows)
{
    constexpr int DPI = 300;
    const auto px = [](double mm) { return int(mm * DPI / 25.4 + 0.5); };
    QTemporaryDir work;
    run_tool(u"pdftoppm"_s,
             {u"-r"_s, QString::number(DPI), u"-gray"_s, u"-png"_s, pdf, work.filePath(u"page"_s)});
    const QStringList files =
        QDir(work.path()).entryList({u"page*.png"_s}, QDir::Files, QDir::Name);
    QStringList codes;
    for (int i = 0; i < count; ++i) {
        // With 3 x 7 labels, i = 22 gives page 1 and at = 1: second column, first row, so left is
        // 71.5 mm and top 5.5 mm.
        const int page = i / (columns * rows), at = i % (columns * rows);
        if (page >= files.size()) {
            // An empty entry keeps codes[i] matched to label i when the PDF has too few pages.
            codes << QString();
            continue;
        }
        const QImage image(work.filePath(files[page]));
        // The label's own area, just inside its outline.
        const double left = 5 + (at % columns) * 66 + 0.5, top = 5 + (at / columns) * 36 + 0.5;
        // The 0.5 mm inset on each side leaves 62 x 32 of the 63 x 33 mm; 62 mm at 300 dpi is 732
        // pixels.
        const QImage label = image.copy(px(left), px(top), px(62), px(32));
        const QString path = work.filePath(u"label%1.png"_s.arg(i));
        label.save(path);
        const QStringList found = decode_image_file(path);
        // Several codes in one label are joined with "+", so they can't pass for a single clean
        // read.
        codes << (found.size() == 1 ? found.front() : found.join(u'+'));
    }
    return codes;
}

int count_pdf_pages(const QString &pdf)
{
    static const QRegularExpression pages(u"^Pages:\\s+(\\d+)"_s,
                                          QRegularExpression::MultilineOption);
    // When pdfinfo fails, run_tool returns an empty string, which doesn't match and so gives -1.
    const auto m = pages.match(run_tool(u"pdfinfo"_s, {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
