/*
 * Checks the dark and light stylesheets as plain text, without applying them to a widget. The
 * selectors are pulled out to compare the structure of both sheets, while colours, which differ by
 * theme, are checked as literal pieces of rules.
 */
#include "ui/widgets/theme.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
QStringList selectors(const QString &sheet)
{
    QStringList out;
    // The selector is whatever stands between one rule's closing brace and the next opening one,
    // so "QFrame { border: none; }" yields "QFrame". Order and repeats are kept.
    const QRegularExpression rule(u"([^{}]+)\\{[^{}]*\\}"_s);
    for (const auto &m : rule.globalMatch(sheet))
        out << m.captured(1).trimmed();
    return out;
}
} // namespace

TEST(Stylesheets, SameRulesInTheSameOrder)
{
    const QStringList dark = selectors(DARK_STYLESHEET);
    EXPECT_EQ(dark, selectors(LIGHT_STYLESHEET));
    // Two empty lists would also compare equal, so a minimum count is required.
    EXPECT_GE(dark.size(), 50);
    EXPECT_EQ(dark.front(), u"*"_s);
    EXPECT_TRUE(dark.contains(u"QPushButton#navButton[active=\"true\"]"_s));
    EXPECT_TRUE(dark.contains(u"QPushButton#categoryButton[active=\"true\"]"_s));
    EXPECT_FALSE(DARK_STYLESHEET.contains(u'|'));
    EXPECT_FALSE(LIGHT_STYLESHEET.contains(u'|'));
}

TEST(Stylesheets, ColoursOfEachTheme)
{
    EXPECT_TRUE(DARK_STYLESHEET.contains(
        u"QWidget { background: #10151f; color: #e5e7eb; font-size: 10pt; }"_s));
    EXPECT_TRUE(LIGHT_STYLESHEET.contains(
        u"QWidget { background: #f4f5f7; color: #1f2937; font-size: 10pt; }"_s));
    EXPECT_TRUE(DARK_STYLESHEET.contains(u"QFrame#sidebar { background: #0b0f17; border: none; }"_s));
    EXPECT_TRUE(LIGHT_STYLESHEET.contains(u"QFrame#sidebar { background: #1b2733; border: none; }"_s));
    // Only the light theme sets the menu button's text colour.
    EXPECT_TRUE(LIGHT_STYLESHEET.contains(
        u"QPushButton#posMenuButton { background: #eef1f6; color: #1f2937; border"_s));
    EXPECT_TRUE(DARK_STYLESHEET.contains(
        u"QPushButton#posMenuButton { background: #1e293b; border"_s));
}

TEST(Stylesheets, ModeChoice)
{
    // Comparing addresses requires the shared sheet itself, not a copy. The mode is
    // case-sensitive: "Light" gets the dark sheet just as the unknown "sepia" does.
    EXPECT_EQ(&get_stylesheet(u"light"_s), &LIGHT_STYLESHEET);
    EXPECT_EQ(&get_stylesheet(u"dark"_s), &DARK_STYLESHEET);
    EXPECT_EQ(&get_stylesheet(u"Light"_s), &DARK_STYLESHEET);
    EXPECT_EQ(&get_stylesheet(u"sepia"_s), &DARK_STYLESHEET);
}
