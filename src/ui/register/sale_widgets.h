#pragma once

// Small building blocks shared by the parts of the sale screen.

#include <QString>

class QFrame;
class QLabel;
class QWidget;

// A caption label in the sale screen's caption style.
QLabel *make_caption(const QString &text, QWidget *parent = nullptr);

// A tooltip that shows text a user typed (a product or category name) exactly as typed: tooltips
// otherwise take text that looks like markup as rich text.
QString plain_tooltip(const QString &typed);

// A horizontal divider line.
QFrame *make_divider(QWidget *parent = nullptr);

// The colour of the screen's headline texts (product names and prices, store name, "Total
// Payable"): near-white on the dark theme, the light theme's heading colour on the light one.
QString headline_colour();

// Gives a label `style` with "%1" as its text colour, following the theme: the colour is chosen
// again whenever the application's stylesheet changes. Near-white text on the light theme's
// white panels would be invisible.
void set_headline_style(QLabel *label, const QString &style);
