#pragma once

// Reading barcodes back as a scanner would: page images from poppler's pdftoppm, decoded by
// zbarimg (zbar-tools).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The codes zbarimg finds in an image file, sorted; empty when it finds none.
QStringList decode_image_file(const QString &path);
// The same for PNG bytes.
QStringList decode_png(const QByteArray &png);
// Per page of the PDF, rendered at `dpi`, the codes found on it, sorted.
std::vector<QStringList> decode_pdf_pages(const QString &pdf, int dpi = 300);
// Reads a sticker sheet label by label, as a scanner held over each sticker would: labels of
// 63 x 33 mm, 3 mm apart, from the corner of 5 mm page margins, `columns` x `rows` a page. For
// each of the first `count` labels, in sheet order, the code found on it ("" when none).
QStringList decode_sticker_labels(const QString &pdf, int count, int columns = 3, int rows = 7);
// The number of pages pdfinfo reports, or -1.
int count_pdf_pages(const QString &pdf);
