// The test build's printers: a failed comparison of Qt values reads as the values.
#include <QStringList>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace Qt::StringLiterals;

TEST(TestPrinters, AFailedTextComparisonShowsBothTexts)
{
    // EXPECT_NONFATAL_FAILURE passes only when the inner check fails exactly once and its message
    // contains the given text. One substring is checked at a time, so each operand of the same
    // comparison gets its own line.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(u"T-Shirt <S>"_s, u"Zoë's \"Tea\""_s), R"("T-Shirt <S>")");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(u"T-Shirt <S>"_s, u"Zoë's \"Tea\""_s), R"("Zoë's \"Tea\"")");
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ((QStringList{u"a"_s}), (QStringList{u"b"_s})), R"({ "b" })");
}

TEST(TestPrinters, QtValuesPrintAsTheyRead)
{
    // Both sides are plain std::string, so this comparison does not itself depend on the Qt
    // printers under test.
    struct Case {
        std::string printed;
        std::string expected;
    };
    // The expected texts are raw strings: a \n in them is a backslash and an n, which shows that
    // control characters are printed escaped. A null QString prints like an empty one, while an
    // invalid date and an empty QVariant have texts of their own.
    const Case cases[] = {
        {testing::PrintToString(u"Rs. 2,345.50"_s), R"("Rs. 2,345.50")"},
        {testing::PrintToString(u"line\none\ttab \\"_s), R"("line\none\ttab \\")"},
        {testing::PrintToString(QString()), R"("")"},
        {testing::PrintToString(QByteArray("PK\x03\x04\xff", 5)), R"("PK\x03\x04\xFF" (5 bytes))"},
        {testing::PrintToString(QDate(2026, 12, 15)), "2026-12-15"},
        {testing::PrintToString(QDate()), "(invalid date)"},
        {testing::PrintToString(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7, 120))),
         "2026-03-01T09:05:07.120"},
        {testing::PrintToString(QVariant(u"Tea"_s)), R"(QVariant(QString, "Tea"))"},
        {testing::PrintToString(QVariant(2.5)), R"(QVariant(double, "2.5"))"},
        {testing::PrintToString(QVariant()), "QVariant()"},
        {testing::PrintToString(std::optional<QString>(u"0300"_s)), R"(("0300"))"},
        {testing::PrintToString(QStringList{u"Name"_s, u"Phone"_s}), R"({ "Name", "Phone" })"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.printed, c.expected);
}
