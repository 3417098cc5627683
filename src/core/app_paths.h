#pragma once

#include <QString>
#include <QStringList>

// The application folder is the folder of the executable, never the working directory.
QString get_app_dir();

// Joins path components onto the application folder. Checks and creates nothing.
QString app_path(const QStringList &parts);
QString app_path(const QString &part);

// The shop's display name: the first line of store_name.txt in the application folder
// (trimmed, when not blank), otherwise the name configured at build time. Read once per run.
QString get_store_name();

// The first administrator's initial PIN, an installation value. Never show, print or log it.
QString default_admin_pin();

// Tests point the application folder elsewhere; an empty path returns to the executable's folder.
// Also forgets the cached store name so that it is read again from the new folder.
void set_app_dir_override(const QString &dir);
