/*
 * These tests pin down the text form of money, plain numbers and timestamps, the parsing of
 * decimal text and the currency table. The money tests store a symbol in the settings row and read
 * it back through the formatter, which remembers the symbol until it is told to forget it. The
 * other tests compare tables of inputs with exact results. Formatting and parsing must give the
 * same answers under any system locale, so one test changes the locale and sets it back.
 */
#include "support/app_fixture.h"

#include "core/currency.h"
#include "core/database/mapper.h"
#include "core/formatting.h"

#include <QLocale>
#include <QRegularExpression>

#include <clocale>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Leaves exactly one settings row, with std::nullopt stored as a null symbol. The commit comes
// before the symbol is forgotten, so the next read finds the new row.
void set_symbol(const std::optional<QString> &symbol)
{
    auto s = get_session();
    s.exec("DELETE FROM store_settings");
    StoreSettings row;
    row.id = 1;
    row.currency_symbol = symbol;
    dbmap::insert(s, row);
    s.commit();
    forget_currency_symbol(); // as saving the store settings does
}
} // namespace

class MoneyTest : public DbTest {};

TEST_F(MoneyTest, AmountsRoundFromTheExactDouble)
{
    struct Case {
        double value;
        const char *text;
    };
    // Rounding works on the stored binary value. 0.125 and 0.375 are exact ties and go to the even
    // digit, giving 0.12 and 0.38, while 2.675 is stored slightly below its decimal text and gives
    // 2.67. A small negative keeps its sign as -0.00, and 999.995 carries into a new digit group.
    const Case cases[] = {
        {2345.5, "2,345.50"},     {0.125, "0.12"},     {0.375, "0.38"},
        {2.675, "2.67"},          {-0.001, "-0.00"},   {1000000, "1,000,000.00"},
        {2345678.891, "2,345,678.89"}, {-5, "-5.00"},  {-1234.5, "-1,234.50"},
        {999.995, "1,000.00"},    {0, "0.00"},         {123, "123.00"},
        {1234, "1,234.00"},       {123456, "123,456.00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt_amount(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST_F(MoneyTest, DefaultSymbolWithoutSettingsRow)
{
    // Numbers, optionals and text are all accepted. A missing value or text that is not a number
    // is shown as zero rather than as an error.
    EXPECT_EQ(fmt_money(2345.5), u"Rs. 2,345.50"_s);
    EXPECT_EQ(fmt_money(12), u"Rs. 12.00"_s);
    EXPECT_EQ(fmt_money(std::nullopt), u"Rs. 0.00"_s);
    EXPECT_EQ(fmt_money(std::optional<double>()), u"Rs. 0.00"_s);
    EXPECT_EQ(fmt_money(u"12.5"_s), u"Rs. 12.50"_s);
    EXPECT_EQ(fmt_money(u"abc"_s), u"Rs. 0.00"_s);
    EXPECT_EQ(fmt_money(u""_s), u"Rs. 0.00"_s);
}

TEST_F(MoneyTest, ConfiguredSymbolIsUsedExactlyAndKeptUntilForgotten)
{
    // The formatter adds no space of its own: "CHF " brings one along and "$" does not. A minus
    // sign stands between the symbol and the digits.
    set_symbol(u"CHF "_s);
    EXPECT_EQ(fmt_money(12), u"CHF 12.00"_s);
    set_symbol(u"$"_s);
    EXPECT_EQ(fmt_money(12), u"$12.00"_s);
    EXPECT_EQ(fmt_money(-5), u"$-5.00"_s);
    set_symbol(u"\u20AC"_s);
    EXPECT_EQ(fmt_money(2345678.891), u"\u20AC2,345,678.89"_s);
    EXPECT_EQ(get_currency_symbol(), u"\u20AC"_s);

    // Written behind its back, the symbol stays as read until it is forgotten.
    auto s = get_session();
    s.exec("UPDATE store_settings SET currency_symbol = 'X'");
    s.commit();
    EXPECT_EQ(fmt_money(1), u"\u20AC1.00"_s);
    forget_currency_symbol();
    EXPECT_EQ(fmt_money(1), u"X1.00"_s);
}

TEST_F(MoneyTest, EmptyOrNullSymbolFallsBack)
{
    set_symbol(u""_s);
    EXPECT_EQ(get_currency_symbol(), u"Rs. "_s);
    // A null column and an empty text are separate cases in the database, but both give the
    // default symbol.
    set_symbol(std::nullopt);
    EXPECT_EQ(fmt_money(1), u"Rs. 1.00"_s);
}

TEST_F(MoneyTest, UnreadableDatabaseFallsBack)
{
    auto s = get_session();
    // With the table gone the symbol cannot be queried, and the caller must get the default
    // instead of an exception.
    s.exec("DROP TABLE store_settings");
    s.commit();
    EXPECT_EQ(get_currency_symbol(), u"Rs. "_s);
}

TEST_F(MoneyTest, SystemLocalePlaysNoPart)
{
    // A null argument only asks for the current locale. The answer is copied into a string because
    // later setlocale() calls may overwrite the buffer it points to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // German and French use a decimal comma, which would show up in the results. Where neither
    // locale is installed, only Qt's default locale below puts the code to the test.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        std::setlocale(LC_NUMERIC, "C.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(fmt_amount(2345.5), u"2,345.50"_s);
    EXPECT_EQ(parse_decimal(u"12.5"_s), 12.5);
    EXPECT_EQ(fmt_general(2.5), u"2.5"_s);
    // Both locales are process-wide, so they must not stay German for the tests that follow.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, old.c_str());
}

TEST(GeneralFormat, SixSignificantDigits)
{
    struct Case {
        double value;
        const char *text;
    };
    // Trailing zeros are dropped, so 2.0 gives "2". 999999 still fits six digits, but 1000000
    // switches to an exponent; at the small end 0.0001 stays plain and 0.00001 becomes 1e-05.
    const Case cases[] = {
        {1, "1"},           {1.5, "1.5"},         {2.0, "2"},           {0.1, "0.1"},
        {1000000, "1e+06"}, {999999, "999999"},   {123456.7, "123457"}, {0.0001, "0.0001"},
        {0.00001, "1e-05"}, {12.3456789, "12.3457"}, {-3, "-3"},       {100000, "100000"},
        {23456.78, "23456.8"}, {0, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt_general(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(ParseDecimal, AcceptsOnlyDecimalNumbers)
{
    struct Case {
        const char *text;
        std::optional<double> value;
    };
    // Outer spaces, a single sign and a missing digit group on one side of the point are accepted.
    // A thousands comma is not, so the output of fmt_amount() cannot always be parsed back. 1e999
    // is too large for a double and is refused instead of becoming infinite.
    const Case cases[] = {
        {"12.5", 12.5}, {" 7 ", 7.0},   {"1e+06", 1e6},     {"-3", -3.0},  {"+4", 4.0},
        {".5", 0.5},    {"5.", 5.0},    {"", std::nullopt}, {".", std::nullopt},
        {"abc", std::nullopt},          {"1,000", std::nullopt},          {"inf", std::nullopt},
        {"nan", std::nullopt},          {"1e999", std::nullopt},          {"+-1", std::nullopt},
        {"0x10", std::nullopt},         {"1.2.3", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse_decimal(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Timestamps, UtcTextAndLocalStamp)
{
    // Only the shape is checked, since the time itself changes: six fraction digits in the UTC
    // text and fourteen digits without separators in the local stamp.
    const QRegularExpression stamp(u"^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{6}$"_s);
    EXPECT_TRUE(stamp.match(utc_now_text()).hasMatch());
    EXPECT_TRUE(QRegularExpression(u"^\\d{14}$"_s).match(local_stamp14()).hasMatch());
}

TEST(Currencies, TheListIsCompleteAndExact)
{
    const auto &list = CURRENCIES();
    ASSERT_EQ(list.size(), 131);
    EXPECT_EQ(list.front().country, u"Afghanistan"_s);
    EXPECT_EQ(list.back().country, u"Zimbabwe"_s);
    int eur = 0, usd = 0, dollar = 0, euro = 0;
    QStringList trailing;
    QSet<QString> countries;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto &c = list[i];
        countries.insert(c.country);
        if (i > 0) {
            // Strictly ascending names prove the sorting and also rule out a country listed twice.
            EXPECT_LT(list[i - 1].country, c.country);
        }
        eur += c.code == u"EUR"_s;
        usd += c.code == u"USD"_s;
        dollar += c.symbol == u"$"_s;
        euro += c.symbol == u"\u20AC"_s;
        // Symbols written in letters carry their own space because the formatter adds none. Losing
        // it would turn "Rs. 12.00" into "Rs.12.00".
        if (c.symbol.endsWith(u' '))
            trailing << c.country;
        EXPECT_EQ(c.code.size(), 3);
    }
    EXPECT_EQ(countries.size(), 131);
    EXPECT_EQ(eur, 21);
    EXPECT_EQ(usd, 3);
    EXPECT_EQ(dollar, 8);
    EXPECT_EQ(euro, 21);
    EXPECT_EQ(trailing, (QStringList{u"Pakistan"_s, u"Sri Lanka"_s, u"Switzerland"_s,
                                     u"United Arab Emirates"_s}));
    struct Spot {
        qsizetype index;
        QString country, code, symbol;
    };
    // Indexes count from zero. These entries fix positions along the list and symbols outside
    // ASCII, so an inserted, lost or wrongly encoded entry shows up.
    const Spot spots[] = {
        {0, u"Afghanistan"_s, u"AFN"_s, u"\u060B"_s},
        {16, u"Bulgaria"_s, u"BGN"_s, u"\u043B\u0432"_s},
        {26, u"Czech Republic"_s, u"CZK"_s, u"K\u010D"_s},
        {82, u"North Macedonia"_s, u"MKD"_s, u"\u0434\u0435\u043D"_s},
        {85, u"Pakistan"_s, u"PKR"_s, u"Rs. "_s},
        {110, u"Switzerland"_s, u"CHF"_s, u"CHF "_s},
        {121, u"United Arab Emirates"_s, u"AED"_s, u"AED "_s},
        {125, u"Uzbekistan"_s, u"UZS"_s, u"so'm"_s},
        {128, u"Yemen"_s, u"YER"_s, u"\uFDFC"_s},
    };
    for (const Spot &s : spots) {
        EXPECT_EQ(list[s.index].country, s.country);
        EXPECT_EQ(list[s.index].code, s.code);
        EXPECT_EQ(list[s.index].symbol, s.symbol);
    }
    // The default must stay equal to the entry for Pakistan at index 85, including its trailing
    // space.
    EXPECT_EQ(DEFAULT_CURRENCY_SYMBOL, list[85].symbol);
}
