// Backups from the command line, run on the real program: the built executable with
// LARKSPAN_POS_HOME, and, when the test run checks an installed package, the launcher on the
// PATH with only HOME set (the launcher then chooses the user's data folder).

#include "core/app_paths.h"
#include "core/database/sqlite_connection.h"
#include "core/database/schema.h"
#include "core/permissions.h"
#include "core/pin_hash.h"
#include "services/admin/backup_rotation.h"
#include "services/admin/backup_service.h"
#include "support/backup_tools.h"
#include "support/program_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Which copy of the program a test drives; each test below runs once for either value.
enum class Program { Built, Installed };

// Also becomes the last part of the test's name, so it must stay within letters, digits and
// underscores.
const char *name_of(Program p) { return p == Program::Built ? "Built" : "Installed"; }

// GoogleTest finds this by argument-dependent lookup, which is why it stands in the same namespace
// as Program. Failure messages then show the name instead of a raw value.
void PrintTo(Program p, std::ostream *os) { *os << name_of(p); }

// Gives each test an empty temporary folder, the program to run, the environment to run it in and,
// in `home_`, the data folder that program is expected to use.
class BackupCommand : public ::testing::TestWithParam<Program>
{
protected:
    void SetUp() override
    {
        // The remaining paths are built on this folder, so a failure here has to stop the set-up.
        ASSERT_TRUE(tmp_.isValid());
        env_ = bare_environment();
        if (GetParam() == Program::Built) {
            program_ = QString::fromUtf8(POS_EXECUTABLE_PATH);
            // A folder that does not exist yet, with a space in its name.
            home_ = path(u"shop data/till 1"_s);
            env_.insert(u"LARKSPAN_POS_HOME"_s, home_);
        } else {
            // An empty answer means the installed package is not under test. Skipping in SetUp
            // also keeps the test body from running.
            program_ = installed_launcher();
            if (program_.isEmpty())
                GTEST_SKIP() << "the installed package is checked when POS_TEST_INSTALLED=1";
            env_.insert(u"HOME"_s, path(u"home"_s));
            // Not passed to the launcher: this is the folder it should arrive at by itself from
            // HOME.
            home_ = path(u"home/.local/share/larkspan-pos"_s);
        }
    }

    // Needed by the test that opens a store inside this process. The connection is closed before
    // the override goes, and both happen before `tmp_` deletes the folder.
    void TearDown() override
    {
        close_db_connection();
        set_app_dir_override(QString());
    }

    // `path` is relative to the temporary folder, for things outside the shop such as backup
    // destinations; `home` is relative to the shop's data folder.
    QString path(const QString &relative) const { return QDir(tmp_.path()).filePath(relative); }
    QString home(const QString &name) const { return QDir(home_).filePath(name); }

    ProgramResult run(const QStringList &arguments) const
    {
        return run_program(program_, arguments, env_);
    }

    QTemporaryDir tmp_;
    QString program_;
    QString home_;
    QProcessEnvironment env_;
};

// The names in the folder that parse as rotation backups, sorted by name. Files with other names
// are left out, so a test can mix them in and still compare exact lists.
QStringList rotation_backups(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        if (parse_rotation_backup_name(name))
            names << name;
    }
    return names;
}

} // namespace

// Follows one shop through its whole round: started, filled, backed up while running, ended, and
// restored into a different folder. The two database dumps are compared at the end.
TEST_P(BackupCommand, BacksUpTheOpenStoreWithoutTheLockAndRestoresToTheSameTables)
{
    auto window = start_window(program_, env_, home(u"pos.db"_s));
    ASSERT_TRUE(window);
    // The folder was made for the shop alone.
    EXPECT_EQ(QFileInfo(home_).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
    // The lock shows that the running program holds the folder, which is the condition the backup
    // below has to cope with.
    EXPECT_TRUE(QFileInfo::exists(home(u"pos.db.lock"_s)));
    {
        // The first administrator's PIN is the one the program was built with.
        SQLite::Database db(home(u"pos.db"_s).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement admin(db, "SELECT pin_hash FROM users WHERE name = 'Admin'");
        ASSERT_TRUE(admin.executeStep());
        EXPECT_EQ(QString::fromStdString(admin.getColumn(0).getString()),
                  hash_pin(default_admin_pin()));
    }
    // Added from this process while the program is running, so the backup has to pick up rows
    // written after start-up.
    exec_sql(home(u"pos.db"_s), u"INSERT INTO categories (name) VALUES ('Tea & Coffee')"_s);
    exec_sql(home(u"pos.db"_s), u"INSERT INTO units (name, code) VALUES ('Kilogram', 'kg')"_s);
    ASSERT_TRUE(QDir().mkpath(home(u"product_images/shelf"_s)));
    // The length of 20 counts the text without its terminating zero; the comparison after the
    // restore uses the same 20 bytes.
    write_file(home(u"product_images/shelf/a1b2.png"_s), QByteArray("not really a picture", 20));

    // Without any window system, while the program holds the folder.
    const QString zip = path(u"out/nightly.zip"_s);
    // The destination's folder is made first because `--backup` does not create it; the
    // command-line cases further down expect a failure there.
    ASSERT_TRUE(QDir().mkpath(path(u"out"_s)));
    const ProgramResult backup = run({u"--backup"_s, zip});
    EXPECT_TRUE(backup.finished);
    EXPECT_EQ(backup.exit_code, 0) << backup.err.toStdString();
    EXPECT_EQ(backup.err, QString());
    // Standard output carries the path of the finished file and nothing else apart from the line
    // end.
    EXPECT_EQ(backup.out.trimmed(), zip);
    EXPECT_EQ(window->state(), QProcess::Running);
    // An exact list: the lock file and anything else in the data folder must not get into the
    // archive, and the picture keeps its subfolder.
    EXPECT_EQ(zip_entry_names(zip), (QStringList{u"pos.db"_s, u"product_images/shelf/a1b2.png"_s}));
    // Nothing of the backup's own is left in the shop's folder.
    const QStringList leftovers =
        QDir(home_).entryList({u"_backup*"_s}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(leftovers, QStringList());
    // Taken after the backup and before the program ends, so it describes the store as it was
    // while in use.
    const QString live_dump = dump_database(home(u"pos.db"_s));
    end_program(*window);

    // Restored through the service into another shop: the same tables and pictures.
    const QString other = path(u"other shop"_s);
    ASSERT_TRUE(QDir().mkpath(other));
    // The override comes before init_db so that the new store is created in the other shop's
    // folder. The connection is closed again before the restore brings in the archived pos.db.
    set_app_dir_override(other);
    init_db();
    seed_permissions();
    close_db_connection();
    restore_backup(zip);
    EXPECT_EQ(dump_database(QDir(other).filePath(u"pos.db"_s)), live_dump);
    // Two dumps that both lacked the new row would still be equal; this makes sure the row was
    // there to compare.
    EXPECT_TRUE(live_dump.contains(u"Tea & Coffee"_s));
    EXPECT_EQ(read_file(QDir(other).filePath(u"product_images/shelf/a1b2.png"_s)),
              QByteArray("not really a picture", 20));
}

// Three runs with `--keep 2` have to leave the second and third backup. The first is removed by
// the last run, while files with similar names survive.
TEST_P(BackupCommand, BackupDirKeepsTheNewestAndNothingElseIsTouched)
{
    auto window = start_window(program_, env_, home(u"pos.db"_s));
    ASSERT_TRUE(window);
    const QString folder = path(u"backups"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    // Files of other names stay, whatever they look like.
    const QStringList foreign{u"larkspan-backup-notes.zip"_s,
                              u"larkspan-backup-20200101_000000.txt"_s,
                              u"Larkspan_POS_Backup_20200101_000000.zip"_s, u"old.zip"_s};
    for (const QString &name : foreign)
        write_file(QDir(folder).filePath(name), QByteArray("keep me"));

    QStringList made;
    for (int run_no = 0; run_no < 3; ++run_no) {
        const ProgramResult r = run({u"--backup-dir"_s, folder, u"--keep"_s, u"2"_s});
        ASSERT_EQ(r.exit_code, 0) << r.err.toStdString();
        // The first output line is the path of the new backup; whatever follows it is ignored
        // here.
        made << QFileInfo(r.out.section(u'\n', 0, 0)).fileName();
    }
    end_program(*window);
    ASSERT_EQ(made.size(), 3);
    // removeDuplicates returns how many entries it dropped, so 0 means that three runs in quick
    // succession got three different names.
    EXPECT_EQ(made.removeDuplicates(), 0);
    // The list is sorted by name, so this also requires that a later backup sorts after an earlier
    // one.
    EXPECT_EQ(rotation_backups(folder), (QStringList{made[1], made[2]}));
    for (const QString &name : foreign)
        EXPECT_EQ(read_file(QDir(folder).filePath(name)), QByteArray("keep me"))
            << name.toStdString();
    for (const QString &name : rotation_backups(folder))
        EXPECT_TRUE(zip_entry_names(QDir(folder).filePath(name)).contains(u"pos.db"_s));
}

TEST_P(BackupCommand, AnswersEveryCommandLineWithTheRightStatus)
{
    // A store for the cases that reach the backup.
    auto window = start_window(program_, env_, home(u"pos.db"_s));
    ASSERT_TRUE(window);
    // The window is ended at once: the cases need an existing store, not a running program.
    end_program(*window);
    ASSERT_TRUE(QDir().mkpath(path(u"a folder"_s)));

    // The statuses used are 0 for success, 1 for a backup that failed and 2 for a command line
    // that was refused. An empty `out` or `err` matches any text, since every string contains the
    // empty one.
    struct Case {
        QStringList arguments;
        int status;
        QString out; // contained in standard output
        QString err; // contained in standard error
    };
    const Case cases[] = {
        {{u"--help"_s}, 0, u"--backup-dir DIR"_s, QString()},
        {{u"--version"_s}, 0, u"Larkspan POS "_s, QString()},
        {{u"--frobnicate"_s}, 2, QString(), u"Unknown option 'frobnicate'"_s},
        {{u"--keep"_s, u"3"_s}, 2, QString(), u"--keep goes with --backup-dir"_s},
        {{u"--backup-dir"_s, path(u"b"_s), u"--keep"_s, u"0"_s},
         2,
         QString(),
         u"--keep needs a whole number"_s},
        {{u"--backup"_s}, 2, QString(), u"Missing value after '--backup'"_s},
        {{u"--backup"_s, path(u"no such folder/x.zip"_s)},
         1,
         QString(),
         u"backup failed: Could not write"_s},
        {{u"--backup"_s, path(u"a folder"_s)}, 1, QString(), u"is a folder"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ProgramResult r = run(c.arguments);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exit_code, c.status) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        // Needed because the empty `err` of a successful case would let stray messages pass.
        if (c.status == 0) {
            EXPECT_EQ(r.err, QString());
        }
    }
    // Neither the failed backup nor the refused `--keep 0` may leave a destination folder behind.
    EXPECT_FALSE(QFileInfo::exists(path(u"no such folder"_s)));
    EXPECT_FALSE(QFileInfo::exists(path(u"b"_s)));
}

// No window is started first, so `home_` does not exist yet. The refusal must name that folder and
// must not create it, nor a zip file.
TEST_P(BackupCommand, WithNoStoreSaysSoAndCreatesNothing)
{
    const ProgramResult r = run({u"--backup"_s, path(u"x.zip"_s)});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.err.contains(u"nothing to back up: there is no shop in %1"_s.arg(home_)))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home_));
    EXPECT_FALSE(QFileInfo::exists(path(u"x.zip"_s)));
}

// The generator turns the parameter into the name's suffix, as in
// `Programs/BackupCommand.WithNoStoreSaysSoAndCreatesNothing/Built`.
INSTANTIATE_TEST_SUITE_P(Programs, BackupCommand,
                         ::testing::Values(Program::Built, Program::Installed),
                         [](const auto &info) { return std::string(name_of(info.param)); });
