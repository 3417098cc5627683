// The XLSX reader's part-size rule on a device that yields what it likes.

#include "services/files/xlsx_part.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Through QuaZip a part never yields more than its header declares, so only such a device
// reaches the second refusal.
TEST(XlsxPartStream, RefusesAPartOverTheLimitByItsHeaderOrByItsBytes)
{
    struct Case {
        const char *what;
        quint64 declared;
        qint64 yields;
        QString error; // empty: every byte is handed over
    };
    const QString by_bytes = u"The workbook part p.xml is too large to read: it inflates to more "
                             u"than 1,000 bytes, though its header says 100."_s;
    const Case cases[] = {
        {"declares and yields the limit", 1000, 1000, {}},
        {"declares less and yields the limit", 100, 1000, {}},
        {"declares one byte over the limit", 1001, 1001,
         u"The workbook part p.xml is too large to read: 1,001 bytes uncompressed, more than the "
         u"1,000 bytes a part may hold."_s},
        {"yields one byte over the limit", 100, 1001, by_bytes},
        {"yields far over the limit", 100, 300 * 1024, by_bytes},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes(c.yields, 'x');
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        qint64 handed_over = 0;
        QString error;
        try {
            xlsx::PartStream part(device, u"p.xml"_s, c.declared, 1000);
            for (QByteArray piece = part.next(); !piece.isEmpty(); piece = part.next())
                handed_over += piece.size();
        } catch (const xlsx::XlsxError &e) {
            error = QString::fromUtf8(e.what());
        }
        EXPECT_EQ(error, c.error);
        if (c.error.isEmpty()) {
            EXPECT_EQ(handed_over, c.yields);
        } else {
            EXPECT_LE(handed_over, 1000);
        }
        if (c.declared > 1000) {
            EXPECT_EQ(device.pos(), 0); // refused before reading
        }
    }
}

} // namespace
