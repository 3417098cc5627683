/*
 * Builds the application's dark and light stylesheets from one template and applies the chosen
 * one. Each stylesheet is expanded once, during static initialisation, by build_stylesheet, which
 * copies the rules and settles each colour choice for one theme. Afterwards get_stylesheet only
 * picks between the two finished texts, and apply_stylesheet hands the pick to the running
 * application. restyle serves single widgets whose `active` property feeds selectors such as
 * `#navButton[active="true"]`, because a property change alone does not make the style look at
 * those selectors again.
 */
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Labels are transparent: the general QWidget background would otherwise paint a band behind
// every label's text on the rounded panels and tiles (and put the sidebar's white user name on a
// light band in the light theme, where it cannot be read).
//
// One text for both themes: "{dark|light}" picks the colour of the theme being built, so the
// two stylesheets keep the same rules in the same order by construction.
const char *const THEME_TEMPLATE = R"QSS(
* { font-family: "Segoe UI", "Inter", Arial, sans-serif; }
QWidget { background: {#10151f|#f4f5f7}; color: {#e5e7eb|#1f2937}; font-size: 10pt; }
QMainWindow, QDialog { background: {#10151f|#f4f5f7}; }
QLabel { background: transparent; }
QFrame#sidebar { background: {#0b0f17|#1b2733}; border: none; }
QPushButton#navButton { text-align: left; background: transparent; color: {#9aa4b2|#b8bfc9}; padding: 12px 22px; border: none; border-left: 3px solid transparent; border-radius: 0px; font-weight: 500; font-size: 10.5pt; }
QPushButton#navButton:hover { background: {#171f2c|#24303e}; color: #ffffff; }
QPushButton#navButton[active="true"] { background: {#171f2c|#24303e}; color: #ffffff; border-left: 3px solid #3b82f6; font-weight: 600; }
QLabel#sidebarHeader { background: transparent; color: #ffffff; font-size: 11.5pt; font-weight: 600; padding: 8px 20px 2px 20px; }
QLabel#sidebarSub { background: transparent; color: {#64748b|#94a3b8}; font-size: 9pt; padding: 0px 20px 14px 20px; }
QPushButton { background: {#3b82f6|#2f6fed}; color: white; border: none; border-radius: 6px; padding: 8px 16px; font-weight: 600; }
QPushButton:hover { background: {#2f6fed|#255ed1}; }
QPushButton:pressed { background: {#255ed1|#1d4bab}; }
QPushButton:disabled { background: {#263041|#d3d7de}; color: {#5b6577|#97a0ac}; }
QLineEdit, QComboBox, QDoubleSpinBox, QSpinBox, QDateEdit { background: {#1a2130|white}; color: {#e5e7eb|#1f2937}; border: 1px solid {#2b3648|#d0d5dd}; border-radius: 6px; padding: 6px 10px; selection-background-color: {#2f6fed|#d6e4ff}; }
QLineEdit:disabled, QDateEdit:disabled { color: {#5b6577|#97a0ac}; background: {#161c28|#eef0f3}; }
QLineEdit:focus, QComboBox:focus, QDoubleSpinBox:focus, QSpinBox:focus, QDateEdit:focus { border: 1.5px solid {#3b82f6|#2f6fed}; }
QComboBox::drop-down { border: none; width: 22px; }
QComboBox QAbstractItemView { background: {#1a2130|white}; color: {#e5e7eb|#1f2937}; selection-background-color: {#2f6fed|#d6e4ff}; border: 1px solid {#2b3648|#d0d5dd}; }
QTableView { background: {#151b27|white}; alternate-background-color: {#171e2b|#fafbfc}; color: {#e5e7eb|#1f2937}; border: 1px solid {#2b3648|#e4e7ec}; border-radius: 8px; gridline-color: {#232c3d|#eef0f3}; }
QTableView::item { padding: 6px; }
QTableView::item:selected { background: {#22314a|#e8f0ff}; color: {#ffffff|#1f2937}; }
QHeaderView::section { background: {#1a2130|#f7f8fa}; border: none; border-bottom: 2px solid {#2b3648|#e4e7ec}; padding: 8px; font-weight: 600; color: {#9aa4b2|#475467}; }
QTabWidget::pane { border: 1px solid {#2b3648|#e4e7ec}; border-radius: 8px; background: {#151b27|white}; top: -1px; }
QTabBar::tab { padding: 10px 20px; background: transparent; color: {#8b95a3|#667085}; font-weight: 600; border: none; }
QTabBar::tab:selected { color: {#60a5fa|#2f6fed}; border-bottom: 2px solid {#3b82f6|#2f6fed}; }
QTabBar::tab:hover { color: {#e5e7eb|#1f2937}; }
QGroupBox { border: 1px solid {#2b3648|#e4e7ec}; border-radius: 8px; margin-top: 14px; padding-top: 14px; font-weight: 600; background: {#151b27|white}; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 6px; color: {#cbd5e1|#344054}; }
QCheckBox { spacing: 8px; }
QCheckBox::indicator, QAbstractItemView::indicator { width: 16px; height: 16px; border: 2px solid {#8391a7|#667085}; border-radius: 4px; background: {#1a2130|white}; }
QCheckBox::indicator:hover, QAbstractItemView::indicator:hover { border-color: {#3b82f6|#2f6fed}; }
QCheckBox::indicator:checked, QAbstractItemView::indicator:checked { background: {#3b82f6|#2f6fed}; border-color: {#3b82f6|#2f6fed}; image: url(:/theme/check.png); }
QCheckBox::indicator:disabled, QAbstractItemView::indicator:disabled { border-color: {#3a4658|#c9ced6}; background: {#161c28|#eef0f3}; }
QCheckBox::indicator:checked:disabled, QAbstractItemView::indicator:checked:disabled { background: {#3a4658|#c9ced6}; }
QLabel#pageTitle { font-size: 18pt; font-weight: 700; color: {#f1f5f9|#101828}; }
QScrollArea { border: none; background: transparent; }
QScrollBar:vertical { background: {#10151f|#f4f5f7}; width: 10px; border-radius: 5px; }
QScrollBar::handle:vertical { background: {#2b3648|#c9ced6}; border-radius: 5px; min-height: 30px; }
QScrollBar::handle:vertical:hover { background: {#3a4658|#9aa2ad}; }
QScrollBar:horizontal { background: {#10151f|#f4f5f7}; height: 10px; border-radius: 5px; }
QScrollBar::handle:horizontal { background: {#2b3648|#c9ced6}; border-radius: 5px; min-width: 30px; }
QMessageBox { background: {#151b27|white}; }
QFrame#productTile { background: {#1a2130|white}; border: 1px solid {#2b3648|#e4e7ec}; border-radius: 10px; }
QFrame#productTile:hover { border: 1.5px solid {#3b82f6|#2f6fed}; background: {#1d2740|#f8faff}; }
QPushButton#categoryButton { text-align: left; background: {#1a2130|white}; color: {#cbd5e1|#344054}; border: 1px solid {#2b3648|#e4e7ec}; border-radius: 8px; padding: 12px 14px; font-weight: 600; }
QPushButton#categoryButton:hover { background: {#202b3d|#f0f4ff}; border-color: {#3b82f6|#2f6fed}; }
QPushButton#categoryButton[active="true"] { background: {#3b82f6|#2f6fed}; color: white; border-color: {#3b82f6|#2f6fed}; }
QPushButton#keypadButton { background: {#1e293b|#eef1f6}; color: {#e5e7eb|#1f2937}; border: 1px solid {#2b3648|#d0d5dd}; border-radius: 8px; font-size: 15px; font-weight: 700; padding: 10px; min-width: 40px; }
QPushButton#keypadButton:hover { background: {#263349|#dfe4ec}; }
QPushButton#denomButton { background: {#b45309|#fbbf24}; color: {white|#1f2937}; border-radius: 6px; font-weight: 700; padding: 8px; min-width: 40px; }
QPushButton#denomButton:hover { background: {#92400e|#f59e0b}; }
QFrame#saleTopBar, QFrame#saleTotalsPanel, QFrame#salePaymentPanel, QFrame#saleCategoryPanel { background: {#151b27|white}; border: 1px solid {#2b3648|#e4e7ec}; border-radius: 10px; }
QPushButton#posMenuButton { background: {#1e293b|#eef1f6}; {|color: #1f2937; }border: 1px solid {#2b3648|#d0d5dd}; font-size: 16px; padding: 8px 14px; }
QPushButton#posMenuButton:hover { background: {#263349|#dfe4ec}; }
QLabel#totalPayableValue { color: {#f87171|#dc2626}; font-size: 22px; font-weight: 800; }
QLabel#totalsLine { color: {#9aa4b2|#667085}; font-size: 10.5pt; }
QLabel#totalsLineValue { color: {#f1f5f9|#101828}; font-size: 10.5pt; font-weight: 700; }
)QSS";

// Walks the template from brace to brace: `i` marks the first character not yet copied, and each
// pass copies the text up to the next opening brace, then handles that brace. A choice must hold a
// bar and no closing brace of its own, and a rule's opening brace must be followed by a blank. A
// rule written as `QLabel {color: red; }` would be taken for a choice and garble the text after
// it.
QString build_stylesheet(bool light)
{
    const QString text = QString::fromUtf8(THEME_TEMPLATE);
    QString out;
    // A choice always shrinks to one of its halves, so the template's length is enough room for
    // the result.
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'{', i);
        // Only opening braces are searched for. A rule's closing brace needs no handling: it is
        // copied along with the stretch of plain text around it.
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        // A rule's own brace is followed by a blank; a colour choice never is.
        if (open + 1 >= text.size() || text[open + 1] == u' ') {
            // The brace itself is copied too, and the search resumes just behind it, so the
            // choices inside the rule are still found one by one.
            out += text.mid(i, open - i + 1);
            i = open + 1;
            continue;
        }
        // Both searches take the first match after the opening brace, so choices cannot be nested.
        const qsizetype close = text.indexOf(u'}', open);
        const qsizetype bar = text.indexOf(u'|', open);
        out += text.mid(i, open - i);
        // From `{#0b0f17|#1b2733}` the light theme takes `#1b2733` and the dark one `#0b0f17`. A
        // half may be empty or hold a whole declaration: `{|color: #1f2937; }` adds a text colour
        // to the light posMenuButton and nothing to the dark one, which then keeps the white of
        // the general QPushButton rule.
        out += light ? text.mid(bar + 1, close - bar - 1) : text.mid(open + 1, bar - open - 1);
        i = close + 1;
    }
    // Drops the line breaks that the raw string has at its start and end.
    return out.trimmed();
}

} // namespace

// Filled at program start, and only from a constant in this same file, so the two do not depend on
// the initialisation order of other files. Code that runs during another file's static
// initialisation may still find them empty. The `extern` declarations in the header give these
// constants external linkage; a plain namespace-level const would be private to this file.
const QString DARK_STYLESHEET = build_stylesheet(false);
const QString LIGHT_STYLESHEET = build_stylesheet(true);

const QString &get_stylesheet(const QString &mode)
{
    // Returns a reference to one of the two constants, so it stays valid until the program's
    // static objects are destroyed.
    return mode == u"light"_s ? LIGHT_STYLESHEET : DARK_STYLESHEET;
}

void apply_stylesheet(const QString &mode)
{
    // The cast gives null when there is no application object or only a QCoreApplication, as in a
    // command-line run without windows; the call then does nothing.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        app->setStyleSheet(get_stylesheet(mode));
}

void restyle(QWidget *widget)
{
    // Style sheet selectors on properties are evaluated when a widget is polished, so the widget
    // is taken out of the style and put through it again. Set the property before calling this, or
    // the old value is matched once more. `widget` must not be null.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}
