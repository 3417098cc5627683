#pragma once

#include <QString>

class Session;

// The stored theme mode; "dark" when the settings row or its value is missing or empty.
// Any other stored text is returned unchanged.
QString get_theme_mode();

// Stores "light" for "light" and "dark" for anything else, creating the settings row (id 1,
// every other column null) when there is none. Returns the stored mode.
QString set_theme_mode(const QString &mode);

// Creates row 1 of store_settings with the application defaults (theme_mode "dark", every other
// column null) when there is none, in the caller's session; an existing row is left as it is.
void ensure_store_settings_row(Session &s);
