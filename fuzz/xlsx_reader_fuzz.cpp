// libFuzzer target: any bytes handed to the XLSX reader end in a sheet or an XlsxError, never in
// a crash, a hang, a leak or a runaway allocation.

#include "services/files/xlsx_reader.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

void add(QuaZip &zip, const char *name, const QByteArray &content)
{
    QuaZipFile file(&zip);
    file.open(QIODevice::WriteOnly, QuaZipNewInfo(QString::fromLatin1(name)), nullptr, 0, 0);
    file.write(content);
    file.close();
}

// Most mutations of a ZIP file only break its checksums, so the XML parsers would seldom see
// them. Input that starts with '<' is XML instead: it becomes both the sheet and the shared
// strings of an otherwise valid workbook.
QByteArray workbook_around(const QByteArray &xml)
{
    QByteArray out;
    QBuffer buffer(&out);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    add(zip, "_rels/.rels",
        "<Relationships><Relationship Id=\"a\" Type=\"x/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>");
    add(zip, "xl/workbook.xml",
        "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"s\"/></sheets></workbook>");
    add(zip, "xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"s\" Type=\"x/worksheet\" Target=\"s.xml\"/>"
        "<Relationship Id=\"t\" Type=\"x/sharedStrings\" Target=\"t.xml\"/></Relationships>");
    add(zip, "xl/s.xml", xml);
    add(zip, "xl/t.xml", xml);
    zip.close();
    return out;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // QuaZip warns on every broken archive; the fuzzer's own output is what matters.
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith('<'))
        bytes = workbook_around(bytes);
    QBuffer buffer(&bytes);
    try {
        const xlsx::Sheet sheet = xlsx::read_active_sheet(buffer);
        // Read what an import reads: the header row and the first column of every row.
        qsizetype chars = 0;
        for (int c = 1; c <= sheet.last_column() && c <= 64; ++c)
            chars += sheet.cell(1, c).as_text().size();
        for (int r = 1; r <= sheet.last_row() && r <= 4096; ++r)
            chars += sheet.cell(r, 1).as_text().size();
        (void)chars;
    } catch (const xlsx::XlsxError &) {
    }
    return 0;
}
