/*
 * Builds and reads back ZIP archives, dumps SQLite files as text and handles plain files, so that
 * a test can compare what a backup holds with what went in. Listing an archive's names goes
 * through the same full read as its contents, so it checks every entry too. Archive and file
 * problems become test failures, while SQLite errors leave as SQLiteCpp exceptions.
 */
#include "support/backup_tools.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

std::vector<ZipEntry> read_zip(const QString &path)
{
    std::vector<ZipEntry> out;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) {
        // ADD_FAILURE with a return stands in for ASSERT_TRUE, which compiles only in functions
        // returning void.
        ADD_FAILURE() << "not a readable zip: " << path.toStdString();
        return out;
    }
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << info.name.toStdString();
        out.push_back({info.name, file.readAll(), int(info.method), info.isSymbolicLink()});
        file.close();
        // The checksum is compared on close, after the entry has been read to its end, so damaged
        // data shows up here.
        EXPECT_EQ(file.getZipError(), UNZ_OK) << info.name.toStdString();
    }
    return out;
}

QStringList zip_entry_names(const QString &path)
{
    QStringList names;
    for (const ZipEntry &e : read_zip(path))
        names << e.name;
    return names;
}

void write_zip(const QString &path, const std::vector<ZipEntry> &entries)
{
    QuaZip zip(path);
    // A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
    // failure itself.
    ASSERT_TRUE(zip.open(QuaZip::mdCreate)) << path.toStdString();
    for (const ZipEntry &e : entries) {
        QuaZipNewInfo info(e.name);
        // The upper 16 bits of the external attributes hold the Unix mode: octal 0120777 is a
        // symbolic link with permissions 777, and the entry's data is then the link's target.
        if (e.symlink)
            info.externalAttr = quint32(0120777) << 16;
        QuaZipFile file(&zip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly, info, nullptr, 0, e.method));
        file.write(e.data);
        file.close();
    }
    // Closing writes the central directory, so the error code tells about the whole archive only
    // afterwards.
    zip.close();
    ASSERT_EQ(zip.getZipError(), UNZ_OK);
}

QString dump_database(const QString &db_path)
{
    QString out;
    SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' "
                                 "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    while (tables.executeStep()) {
        const std::string table = tables.getColumn(0).getString();
        out += u"== "_s + QString::fromStdString(table) + u'\n';
        // Every column quoted by SQLite, so that types and NULLs count too.
        SQLite::Statement names(db, "SELECT name FROM pragma_table_info(?) ORDER BY cid");
        names.bind(1, table);
        // For columns id and name this becomes quote("id") || '|' || quote("name"). A row of 1 and
        // NULL then prints as 1|NULL, while the text '1' keeps its quotes. Without quote(), one
        // NULL would turn the whole joined line into NULL.
        std::string select;
        while (names.executeStep())
            select += std::string(select.empty() ? "" : " || '|' || ") + "quote(\"" +
                      names.getColumn(0).getString() + "\")";
        SQLite::Statement rows(db, "SELECT " + (select.empty() ? std::string("''") : select) +
                                       " FROM \"" + table + "\" ORDER BY rowid");
        while (rows.executeStep())
            out += QString::fromStdString(rows.getColumn(0).getString()) + u'\n';
    }
    return out;
}

void exec_sql(const QString &db_path, const QString &sql)
{
    SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(sql.toStdString());
}

QStringList files_under(const QString &folder)
{
    QStringList out;
    const QDir base(folder);
    // QDir::System brings in broken symbolic links, which would otherwise be skipped.
    // FollowSymlinks is not set, so the walk stays out of linked folders.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << base.relativeFilePath(it.next());
    std::sort(out.begin(), out.end());
    return out;
}

QByteArray read_file(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void write_file(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}
