#pragma once

#include <QString>
#include <QStringList>

// The environment variable an installation sets to keep the shop's files in a folder of its
// choosing (the packaged launcher points it at the user's data folder).
inline constexpr const char *APP_HOME_ENV = "LARKSPAN_POS_HOME";

// The application folder: the folder named by LARKSPAN_POS_HOME when it is set and not blank,
// otherwise the folder of the executable; never the working directory.
QString get_app_dir();

// The application folder for a value of LARKSPAN_POS_HOME and the executable's folder: the
// value as an absolute, cleaned path (a relative one is taken from `working_dir`), or
// `executable_dir` when the value is empty or only blanks. Checks and creates nothing.
QString resolve_app_dir(const QString &env_value, const QString &executable_dir,
                        const QString &working_dir);

// Creates the application folder when it does not exist yet (its last part readable by its
// owner only: it holds the shop's data). Returns an empty text, or why it could not be made.
QString ensure_app_dir();

// Joins path components onto the application folder. Checks and creates nothing.
QString app_path(const QStringList &parts);
QString app_path(const QString &part);

// The shop's display name: the first line of store_name.txt in the application folder
// (trimmed, when not blank), otherwise the name configured at build time. Read once per run.
QString get_store_name();

// The first administrator's initial PIN, an installation value. Never show, print or log it.
QString default_admin_pin();

// Tests point the application folder elsewhere, whatever LARKSPAN_POS_HOME says; an empty path
// returns to the folder chosen as above.
// Also forgets the cached store name so that it is read again from the new folder.
void set_app_dir_override(const QString &dir);
