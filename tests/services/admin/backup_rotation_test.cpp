/*
 * Pins down how rotation backups are named, recognised and pruned, using a fixed time, literal
 * names and temporary folders. The name carries the whole order: a local stamp to the second, then
 * a sequence number for backups made within the same second. The path builder picks the first free
 * name, the parser splits a name back into stamp and sequence, and pruning ranks the files by
 * those two parts. Pruning deletes files, so much of the checking is about names and entries that
 * must be left alone.
 */
#include "services/admin/backup_rotation.h"

#include "support/backup_tools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(BackupRotation, NamesCarryTheLocalStampAndASequenceWithinOneSecond)
{
    const QDateTime when(QDate(2026, 3, 14), QTime(9, 30, 5));
    EXPECT_EQ(rotation_backup_name(when), u"larkspan-backup-20260314_093005.zip"_s);
    EXPECT_EQ(rotation_backup_name(when, 2), u"larkspan-backup-20260314_093005_2.zip"_s);

    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString first = next_rotation_backup_path(tmp.path(), when);
    EXPECT_EQ(first, QDir(tmp.path()).filePath(u"larkspan-backup-20260314_093005.zip"_s));
    // The name counts as taken only once something exists there, so the file is written before
    // asking again with the same time.
    write_file(first, "x");
    const QString second = next_rotation_backup_path(tmp.path(), when);
    EXPECT_EQ(second, QDir(tmp.path()).filePath(u"larkspan-backup-20260314_093005_2.zip"_s));
    // A dangling link of that name is not overwritten either.
    ASSERT_TRUE(QFile::link(QDir(tmp.path()).filePath(u"gone"_s), second));
    // QFile::exists follows links and reports false for a dangling one, so a check relying on it
    // alone would hand out _2 again.
    EXPECT_EQ(next_rotation_backup_path(tmp.path(), when),
              QDir(tmp.path()).filePath(u"larkspan-backup-20260314_093005_3.zip"_s));
}

TEST(BackupRotation, OnlyWholeBackupNamesAreRecognised)
{
    // For rows with matches false, stamp and sequence are fillers that are not compared.
    struct Case {
        QString name;
        bool matches;
        QString stamp;
        int sequence;
    };
    // A name without a suffix counts as sequence 1, which is why the next one in that second is _2
    // and why _0 is refused. The row ending in a newline catches a pattern whose end anchor also
    // matches just before a final line break.
    const Case cases[] = {
        {u"larkspan-backup-20260314_093005.zip"_s, true, u"20260314_093005"_s, 1},
        {u"larkspan-backup-20260314_093005_2.zip"_s, true, u"20260314_093005"_s, 2},
        {u"larkspan-backup-20260314_093005_17.zip"_s, true, u"20260314_093005"_s, 17},
        {u"larkspan-backup-20260314_093005_0.zip"_s, false, {}, 0},
        {u"larkspan-backup-20260314_093005.zip.part"_s, false, {}, 0},
        {u"larkspan-backup-20260314_093005.ZIP"_s, false, {}, 0},
        {u"larkspan-backup-2026031_093005.zip"_s, false, {}, 0},
        {u"larkspan-backup-20260314-093005.zip"_s, false, {}, 0},
        {u"xlarkspan-backup-20260314_093005.zip"_s, false, {}, 0},
        {u"larkspan-backup-20260314_093005.zip\n"_s, false, {}, 0},
        {u"larkspan-backup-notes.zip"_s, false, {}, 0},
        {u"Larkspan_POS_Backup_20260314_093005.zip"_s, false, {}, 0},
        {u"pre_restore_backup_20260314_093005.zip"_s, false, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto parsed = parse_rotation_backup_name(c.name);
        ASSERT_EQ(parsed.has_value(), c.matches);
        if (parsed) {
            EXPECT_EQ(parsed->stamp, c.stamp);
            EXPECT_EQ(parsed->sequence, c.sequence);
        }
    }
}

TEST(BackupRotation, PruningKeepsTheNewestByNameAndTouchesNothingElse)
{
    // Listed oldest first, since the cases below refer to positions. Sequences compare as numbers:
    // _10 is newer than _2, though plain text order would put it first.
    const QStringList backups{
        u"larkspan-backup-20260101_020000.zip"_s, u"larkspan-backup-20260102_020000.zip"_s,
        u"larkspan-backup-20260102_020000_2.zip"_s, u"larkspan-backup-20260102_020000_10.zip"_s,
        u"larkspan-backup-20260103_020000.zip"_s};
    const QStringList others{u"notes.txt"_s, u"larkspan-backup-20250101_020000.zip.part"_s,
                             u"Larkspan_POS_Backup_20250101_020000.zip"_s};
    struct Case {
        int keep;
        QString just_made;
        QStringList removed; // in the order removed: oldest last
    };
    // The backup just made counts towards keep. In the last row, keep 2 is filled by backups[0]
    // and the newest other, backups[4], so 3, 2 and 1 go.
    const Case cases[] = {
        {1, backups[4], {backups[3], backups[2], backups[1], backups[0]}},
        {2, backups[4], {backups[2], backups[1], backups[0]}},
        {4, backups[4], {backups[0]}},
        {5, backups[4], {}},
        {50, backups[4], {}},
        // A clock set back: the backup just made sorts oldest, and is still kept.
        {2, backups[0], {backups[3], backups[2], backups[1]}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(u"keep %1 after %2"_s.arg(c.keep).arg(c.just_made).toStdString());
        // Each case gets a fresh folder, because the previous one has deleted files.
        QTemporaryDir tmp;
        ASSERT_TRUE(tmp.isValid());
        const QDir dir(tmp.path());
        for (const QString &name : backups + others)
            write_file(dir.filePath(name), name.toUtf8());
        // A folder and a link with backup names are not backups of this folder.
        ASSERT_TRUE(dir.mkdir(u"larkspan-backup-20200101_000000.zip"_s));
        // Both decoys are dated 2020, older than every real backup, so they would be the first to
        // go if they were counted.
        ASSERT_TRUE(QFile::link(dir.filePath(u"notes.txt"_s),
                                dir.filePath(u"larkspan-backup-20200102_000000.zip"_s)));

        const QStringList removed =
            prune_rotation_backups(tmp.path(), c.keep, dir.filePath(c.just_made));
        EXPECT_EQ(removed, c.removed);
        for (const QString &name : backups + others) {
            const bool gone = c.removed.contains(name);
            EXPECT_EQ(QFile::exists(dir.filePath(name)), !gone) << name.toStdString();
        }
        EXPECT_TRUE(QFileInfo(dir.filePath(u"larkspan-backup-20200101_000000.zip"_s)).isDir());
        EXPECT_TRUE(QFileInfo(dir.filePath(u"larkspan-backup-20200102_000000.zip"_s)).isSymLink());
        // The link points at this file, so its unchanged content shows that pruning did not reach
        // through the link.
        EXPECT_EQ(read_file(dir.filePath(u"notes.txt"_s)), QByteArray("notes.txt"));
    }
}
