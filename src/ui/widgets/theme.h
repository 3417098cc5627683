#pragma once

#include <QString>

// The two application stylesheets: the same rules in the same order, different colours.
extern const QString DARK_STYLESHEET;
extern const QString LIGHT_STYLESHEET;

// LIGHT_STYLESHEET for "light", DARK_STYLESHEET for any other mode.
const QString &get_stylesheet(const QString &mode);

// Sets the stylesheet of the mode on the application; every widget is restyled at once.
void apply_stylesheet(const QString &mode);

// Re-applies the style of a widget after a dynamic property (`active`) changed.
class QWidget;
void restyle(QWidget *widget);
