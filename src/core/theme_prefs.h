#pragma once

#include <QString>

// The stored theme mode; "dark" when the settings row or its value is missing or empty.
// Any other stored text is returned unchanged.
QString get_theme_mode();

// Stores "light" for "light" and "dark" for anything else, creating the settings row (id 1,
// every other column null) when there is none. Returns the stored mode.
QString set_theme_mode(const QString &mode);
