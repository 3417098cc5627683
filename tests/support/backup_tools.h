#pragma once

// Looking at backups as a user's tools would: the entries of a ZIP read back with QuaZip, a
// database's whole content read through a connection of the test's own, and hand-made
// archives (hostile ones included) for the restore's checks.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct ZipEntry {
    ZipEntry(QString entry_name, QByteArray content, int compression = 8, bool is_link = false)
        : name(std::move(entry_name)), data(std::move(content)), method(compression),
          symlink(is_link)
    {
    }
    QString name;
    QByteArray data;
    int method = 8;         // 8: Deflate
    bool symlink = false;   // stored with the Unix mode of a symbolic link
};

// Every entry of the archive in stored order, with its content; fails the test when unreadable.
std::vector<ZipEntry> read_zip(const QString &path);
QStringList zip_entry_names(const QString &path);

// Writes an archive with exactly these entries and names (written verbatim).
void write_zip(const QString &path, const std::vector<ZipEntry> &entries);

// Every table's rows (in rowid order, values quoted by SQLite) of the database file, one line
// per row, tables by name. Equal dumps mean equal table contents.
QString dump_database(const QString &db_path);

// Runs one statement on the database file through a connection of its own.
void exec_sql(const QString &db_path, const QString &sql);

// Paths of every file and link under the folder, relative to it, sorted.
QStringList files_under(const QString &folder);

QByteArray read_file(const QString &path);
void write_file(const QString &path, const QByteArray &data);
