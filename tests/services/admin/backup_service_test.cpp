#include "support/app_fixture.h"
#include "support/backup_tools.h"

#include "core/app_paths.h"
#include "core/database/sqlite_connection.h"
#include "core/database/mapper.h"
#include "core/database/postgres_engine.h"
#include "core/database/schema.h"
#include "core/database/shared_changes.h"
#include "core/database/snapshot.h"
#include "core/permissions.h"
#include "core/product_pictures.h"
#include "services/admin/backup_service.h"
#include "services/admin/users.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <functional>
#include <map>

#include <sys/file.h>

using namespace Qt::StringLiterals;

namespace {

const QString NOT_A_ZIP = u"That file isn't a valid zip archive."_s;
const QString MISSING_DB = u"This doesn't look like a Larkspan POS backup (missing pos.db)."_s;
const QString NOT_OUR_DB =
    u"This backup file looks corrupted or isn't a Larkspan POS database."_s;

// A shop with a row in the main tables; pictures are stored with full paths, as the editor does.
void fill_shop(const QString &marker, const QStringList &pictures = {})
{
    ensure_first_admin();
    auto s = get_session();
    auto settings = dbmap::find<StoreSettings>(s, 1);
    const bool exists = settings.has_value();
    if (!exists) {
        settings = StoreSettings{};
        settings->id = 1;
    }
    settings->city = marker;
    settings->currency_symbol = u"€ "_s;
    if (exists)
        dbmap::update(s, *settings);
    else
        dbmap::insert(s, *settings);
    for (const QString &picture : pictures) {
        Product p;
        p.sku = u"SKU-"_s + picture;
        p.name = marker + u" "_s + picture;
        p.sale_price = 2.5;
        p.image_path = app_path({u"product_images"_s, picture});
        dbmap::insert(s, p);
    }
    Customer c;
    c.name = marker + u" customer"_s;
    dbmap::insert(s, c);
    Sale sale;
    sale.invoice_no = u"INV-"_s + marker;
    sale.grand_total = 12.75;
    dbmap::insert(s, sale);
    s.commit();
}

// Adds about `megabytes` of data, so that copying the database takes many steps.
void add_bulk(int megabytes)
{
    exec_sql(DB_PATH(), u"CREATE TABLE IF NOT EXISTS bulk(b BLOB);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < %1) INSERT INTO bulk SELECT randomblob(4000) FROM n;"_s
                            .arg(megabytes * 256));
}

// The shop's tables as a dump: pos.db's own, or a server's as a backup takes them.
QString live_dump()
{
    if (database_server_setting().isEmpty())
        return dump_database(DB_PATH());
    QTemporaryDir snapshot_dir;
    const QString snapshot = snapshot_dir.filePath(u"snapshot.db"_s);
    export_snapshot(snapshot, [](int, int) {});
    return dump_database(snapshot);
}

QString restore_tmp() { return app_path(u"_restore_tmp"_s); }

// The files the application folder holds beside these: pos.db too, unless the shop's tables
// are on a server.
QStringList shop_files(QStringList others)
{
    if (database_server_setting().isEmpty())
        others.prepend(u"pos.db"_s);
    return others;
}

template <class Error>
QString failure_of(const std::function<void()> &work)
{
    try {
        work();
    } catch (const Error &e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        ADD_FAILURE() << "other error: " << e.what();
        return {};
    }
    ADD_FAILURE() << "no error";
    return {};
}

} // namespace

class BackupServiceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(out_.isValid());
    }

    QString out(const QString &name) const { return QDir(out_.path()).filePath(name); }

    // A picture in this till's product_images; where tills share a server, kept there too, as
    // the product editor keeps the pictures it is given.
    void write_picture(const QString &relative, const QByteArray &data)
    {
        write_file(app_path({u"product_images"_s, relative}), data);
        if (!on_server())
            return;
        auto s = get_session();
        auto st = s.prepare("INSERT INTO product_pictures (file_name, data) "
                            "VALUES (?1, decode(?2, 'base64')) "
                            "ON CONFLICT (file_name) DO UPDATE SET data = excluded.data");
        st.bind(1, relative.toStdString());
        st.bind(2, data.toBase64().toStdString());
        st.exec();
        s.commit();
    }

    // Removes a picture (every one, for an empty name) from the shop.
    void remove_pictures(const QString &relative = {})
    {
        if (relative.isEmpty())
            QDir(app_path(u"product_images"_s)).removeRecursively();
        else
            QFile::remove(app_path({u"product_images"_s, relative}));
        if (!on_server())
            return;
        auto s = get_session();
        auto st = s.prepare("DELETE FROM product_pictures WHERE ?1 = '' OR file_name = ?1");
        st.bind(1, relative.toStdString());
        st.exec();
        s.commit();
    }

    // The pictures the server keeps, by name.
    std::map<QString, QByteArray> server_pictures()
    {
        std::map<QString, QByteArray> out;
        auto s = get_read_session();
        auto st = s.prepare("SELECT file_name, encode(data, 'base64') FROM product_pictures");
        while (st.executeStep())
            out[QString::fromStdString(st.getColumn(0).getString())] =
                QByteArray::fromBase64(QByteArray(st.getColumn(1).getText()));
        return out;
    }

    QTemporaryDir out_; // backups go outside the application folder, as on a USB drive
};

TEST_F(BackupServiceTest, DefaultFileNameCarriesLocalTimeStamp)
{
    EXPECT_TRUE(QRegularExpression(u"^Larkspan_POS_Backup_\\d{8}_\\d{6}\\.zip$"_s)
                    .match(default_backup_filename())
                    .hasMatch())
        << default_backup_filename().toStdString();
}

TEST_F(BackupServiceTest, BackupWithoutPicturesHoldsTheDatabaseAlone)
{
    fill_shop(u"A"_s);
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);

    const auto entries = read_zip(zip);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, u"pos.db"_s);
    EXPECT_EQ(entries[0].method, 8);
    write_file(out(u"copy.db"_s), entries[0].data);
    EXPECT_EQ(dump_database(out(u"copy.db"_s)), live_dump());
    // Nothing but the archive is left beside it: no snapshot, no partial archive.
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList({u"b.zip"_s, u"copy.db"_s}));
}

TEST_F(BackupServiceTest, DatabaseComesFirstThenEveryPictureDeflated)
{
    fill_shop(u"A"_s, {u"a.png"_s});
    write_picture(u"a.png"_s, "picture a");
    write_picture(u"sub/deeper/b.jpg"_s, "picture b");
    write_picture(u".hidden"_s, "h");
    QDir().mkpath(app_path({u"product_images"_s, u"empty"_s}));
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);

    const auto entries = read_zip(zip);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name, u"pos.db"_s);
    QStringList pictures;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        pictures << entries[i].name;
        EXPECT_EQ(entries[i].method, 8) << entries[i].name.toStdString();
    }
    pictures.sort();
    EXPECT_EQ(pictures, QStringList({u"product_images/.hidden"_s, u"product_images/a.png"_s,
                                     u"product_images/sub/deeper/b.jpg"_s}));
    for (const ZipEntry &e : entries) {
        if (e.name == u"product_images/sub/deeper/b.jpg"_s) {
            EXPECT_EQ(e.data, QByteArray("picture b"));
        }
    }
}

TEST_F(BackupServiceTest, FailedBackupKeepsThePreviousFileAndRemovesTheSnapshot)
{
    fill_shop(u"A"_s);
    write_picture(u"a.png"_s, "picture a");
    const QString zip = out(u"b.zip"_s);
    for (const auto stage :
         {BackupProgress::Stage::CopyingDatabase, BackupProgress::Stage::ZippingFiles}) {
        write_file(zip, "the previous backup");
        const auto fail_half_way = [stage](const BackupProgress &p) {
            if (p.stage == stage && p.done > 0)
                throw std::runtime_error("disk full");
        };
        EXPECT_EQ(failure_of<std::runtime_error>([&] { create_backup(zip, fail_half_way); }),
                  u"disk full"_s);
        EXPECT_EQ(read_file(zip), QByteArray("the previous backup"));
        EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList({u"b.zip"_s}));
    }
    // A destination that cannot be written: the failure says why, and nothing is left.
    const QString nowhere = out(u"missing-folder/b.zip"_s);
    EXPECT_TRUE(failure_of<std::runtime_error>([&] { create_backup(nowhere); })
                    .contains(u"missing-folder"_s));
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList({u"b.zip"_s}));
}

TEST_F(BackupServiceTest, ValidationRefusesWhatIsNotABackupAndTouchesNothing)
{
    fill_shop(u"LIVE"_s);
    write_picture(u"live.png"_s, "live picture");
    const QString before = live_dump();

    write_file(out(u"empty.db"_s), {});
    exec_sql(out(u"foreign.db"_s), u"CREATE TABLE invoices(id INTEGER)"_s);
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;
        QString message;
    };
    const std::vector<Case> cases = {
        {"text file named .zip", [](const QString &p) { write_file(p, "just some text\n"); },
         NOT_A_ZIP},
        {"empty file", [](const QString &p) { write_file(p, {}); }, NOT_A_ZIP},
        {"zip without pos.db",
         [](const QString &p) { write_zip(p, {{u"product_images/x.png"_s, "x"}}); },
         MISSING_DB},
        {"pos.db only in a folder",
         [](const QString &p) { write_zip(p, {{u"backup/pos.db"_s, "x"}}); }, MISSING_DB},
        {"empty pos.db", [](const QString &p) { write_zip(p, {{u"pos.db"_s, {}}}); }, NOT_OUR_DB},
        {"text as pos.db",
         [](const QString &p) { write_zip(p, {{u"pos.db"_s, "not a database at all"}}); },
         NOT_OUR_DB},
        {"foreign database",
         [this](const QString &p) {
             write_zip(p, {{u"pos.db"_s, read_file(out(u"foreign.db"_s))}});
         },
         NOT_OUR_DB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = out(u"case.zip"_s);
        QFile::remove(zip);
        c.make(zip);
        EXPECT_EQ(failure_of<BackupValidationError>([&] { validate_backup(zip); }), c.message);
        close_db_connection();
        EXPECT_EQ(failure_of<BackupValidationError>([&] { restore_backup(zip); }), c.message);
        EXPECT_FALSE(QFileInfo::exists(restore_tmp()));
        EXPECT_EQ(live_dump(), before);
        EXPECT_EQ(files_under(dir()), shop_files({u"product_images/live.png"_s}));
    }
    // A file that cannot be read is an ordinary failure, not a verdict on its content.
    failure_of<std::runtime_error>([&] { validate_backup(out(u"no-such.zip"_s)); });
}

TEST_F(BackupServiceTest, HostileEntryNamesStayInsideTheExtractionFolder)
{
    if (on_server())
        GTEST_SKIP() << "handles the live pos.db as a file";
    fill_shop(u"LIVE"_s);
    const QString before = live_dump();
    const QString zip = out(u"hostile.zip"_s);
    write_zip(zip, {
                       {u"../evil1.txt"_s, "1"},
                       {u"../../evil2.txt"_s, "2"},
                       {u"/abs/evil3.txt"_s, "3"},
                       {u"C:\\Windows\\evil4.txt"_s, "4"},
                       {u"a\\..\\..\\evil5.txt"_s, "5"},
                       {u"sub/./../../evil6.txt"_s, "6"},
                       {u"stream:evil7.txt"_s, "7"},
                       {u"dir/name:with:colons"_s, "8"},
                       {u"link"_s, "../../outside", 8, true},
                       {u"folder/"_s, {}},
                   });
    EXPECT_EQ(failure_of<BackupValidationError>([&] { validate_backup(zip); }), MISSING_DB);
    EXPECT_EQ(live_dump(), before);
    // Nothing landed in the application folder, nor beside it.
    EXPECT_EQ(files_under(dir()), shop_files({}));
    for (const QString &name : {u"evil1.txt"_s, u"evil2.txt"_s, u"evil5.txt"_s, u"evil6.txt"_s})
        EXPECT_FALSE(QFileInfo::exists(QDir(dir()).filePath(u"../"_s + name)))
            << name.toStdString();

    // With a real database in it the archive passes, and every file sits inside the folder.
    auto entries = read_zip(zip);
    entries.push_back({u"pos.db"_s, read_file(DB_PATH())});
    write_zip(zip, entries);
    const QString folder = validate_backup(zip);
    EXPECT_EQ(folder, restore_tmp());
    // "/" and "\" separate, drive letters and ".." parts are dropped, names with ":" skipped,
    // the link entry is not created, the folder entry makes no file.
    QStringList expected = {u"Windows/evil4.txt"_s, u"a/evil5.txt"_s, u"abs/evil3.txt"_s,
                            u"evil1.txt"_s,         u"evil2.txt"_s,   u"sub/evil6.txt"_s,
                            u"pos.db"_s};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files_under(folder), expected);
    EXPECT_FALSE(QFileInfo(QDir(folder).filePath(u"link"_s)).isSymLink());
    EXPECT_EQ(files_under(dir()).filter(QRegularExpression(u"^(?!_restore_tmp/)"_s)),
              shop_files({}));
}

TEST_F(BackupServiceTest, RoundTripRestoresEveryTableAndPictureAndTheSafetyBackupUndoesIt)
{
    fill_shop(u"BEFORE"_s, {u"a.png"_s});
    write_picture(u"a.png"_s, "picture a");
    write_picture(u"sub/b.png"_s, "picture b");
    const QString backup_state = live_dump();
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);

    // The shop moves on: new rows, a changed picture, a new one, one gone, a receipt.
    fill_shop(u"AFTER"_s, {u"c.png"_s});
    write_picture(u"a.png"_s, "picture a, changed");
    write_picture(u"c.png"_s, "picture c");
    remove_pictures(u"sub/b.png"_s);
    write_file(app_path({u"receipts"_s, u"INV-1.txt"_s}), "receipt");
    const QString later_state = live_dump();
    ASSERT_NE(later_state, backup_state);

    close_db_connection();
    const QString safety = restore_backup(zip);
    EXPECT_EQ(live_dump(), backup_state);
    EXPECT_EQ(files_under(app_path(u"product_images"_s)),
              QStringList({u"a.png"_s, u"sub/b.png"_s}));
    EXPECT_EQ(read_file(app_path({u"product_images"_s, u"a.png"_s})), QByteArray("picture a"));
    // Receipts are neither saved nor replaced; the extraction folder is gone.
    EXPECT_EQ(read_file(app_path({u"receipts"_s, u"INV-1.txt"_s})), QByteArray("receipt"));
    EXPECT_FALSE(QFileInfo::exists(restore_tmp()));
    EXPECT_EQ(QFileInfo(safety).absolutePath(), QFileInfo(dir()).absoluteFilePath());
    EXPECT_TRUE(QRegularExpression(u"^pre_restore_backup_\\d{8}_\\d{6}\\.zip$"_s)
                    .match(QFileInfo(safety).fileName())
                    .hasMatch());

    // The safety backup brings back the state from before the restore; a second one made in
    // the same second never replaces the first.
    close_db_connection();
    const QString second_safety = restore_backup(safety);
    EXPECT_NE(second_safety, safety);
    EXPECT_TRUE(QFileInfo::exists(safety));
    EXPECT_EQ(live_dump(), later_state);
    EXPECT_EQ(files_under(app_path(u"product_images"_s)), QStringList({u"a.png"_s, u"c.png"_s}));
    EXPECT_EQ(read_file(app_path({u"product_images"_s, u"a.png"_s})),
              QByteArray("picture a, changed"));
}

TEST_F(BackupServiceTest, BackupWithoutPicturesKeepsThePicturesPresent)
{
    fill_shop(u"BEFORE"_s);
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);
    const QString backup_state = live_dump();
    fill_shop(u"AFTER"_s);
    write_picture(u"kept.png"_s, "kept");
    close_db_connection();
    restore_backup(zip);
    EXPECT_EQ(live_dump(), backup_state);
    EXPECT_EQ(files_under(app_path(u"product_images"_s)), QStringList({u"kept.png"_s}));
}

TEST_F(BackupServiceTest, RestoredElsewhereShowsPicturesFromItsOwnFolder)
{
    fill_shop(u"SHOP"_s, {u"a.png"_s});
    write_picture(u"a.png"_s, "picture a");
    const QString stored = app_path({u"product_images"_s, u"a.png"_s});
    const QString backup_state = live_dump();
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);

    // A new computer: another application folder with a fresh database; the old one is gone.
    QTemporaryDir other;
    close_db_connection();
    set_app_dir_override(other.path());
    init_database();
    close_db_connection();
    ASSERT_TRUE(QDir(dir()).removeRecursively());
    restore_backup(zip);
    EXPECT_EQ(live_dump(), backup_state); // stored paths are not rewritten
    const QString shown = resolve_picture_path(stored);
    EXPECT_EQ(shown, QDir(other.path()).filePath(u"product_images/a.png"_s));
    EXPECT_EQ(read_file(shown), QByteArray("picture a"));
    // A path written with the other separator resolves the same way; an unknown name does not.
    EXPECT_EQ(resolve_picture_path(u"C:\\POS\\product_images\\a.png"_s), shown);
    EXPECT_EQ(resolve_picture_path(u"/gone/x.png"_s), u"/gone/x.png"_s);
    EXPECT_EQ(resolve_picture_path(QString()), QString());
}

// A backup taken where the tables are on a server restores into a one-till folder with the
// same tables and pictures, and a one-till backup restores onto the server: a shop moves either
// way, its ids kept and numbered on after the highest.
TEST_F(BackupServiceTest, AShopMovesBetweenAServerAndAOneTillFolderWhole)
{
    if (!on_server())
        GTEST_SKIP() << "needs a server as well as a folder";
    const QByteArray server = qgetenv(DATABASE_ENV);
    fill_shop(u"SHARED"_s, {u"a.png"_s});
    write_picture(u"a.png"_s, "picture a");
    const QString server_state = live_dump();
    const QString from_server = out(u"from_server.zip"_s);
    create_backup(from_server);

    // Into a one-till folder: pos.db beside the program.
    QTemporaryDir one_till;
    close_db_connection();
    qunsetenv(DATABASE_ENV);
    set_app_dir_override(one_till.path());
    init_database();
    close_db_connection();
    restore_backup(from_server);
    EXPECT_EQ(live_dump(), server_state);
    EXPECT_EQ(read_file(app_path({u"product_images"_s, u"a.png"_s})), QByteArray("picture a"));

    // The one-till shop moves on, then back onto the server whole.
    // Texts with what the copy onto the server must escape.
    fill_shop(u"ONE\tTILL \\N \\ line\r\nend é"_s, {u"b.png"_s});
    const QString one_till_state = live_dump();
    ASSERT_NE(one_till_state, server_state);
    const QString from_folder = out(u"from_folder.zip"_s);
    create_backup(from_folder);
    close_db_connection();
    qputenv(DATABASE_ENV, server);
    set_app_dir_override(dir());
    restore_backup(from_folder);
    EXPECT_EQ(live_dump(), one_till_state);
    // New rows on the server are numbered after the restored ones.
    auto s = get_session();
    Customer c;
    c.name = u"After the move"_s;
    dbmap::insert(s, c);
    EXPECT_EQ(c.id, dbmap::scalar<int64_t>(s, "SELECT max(id) FROM customers"));
    EXPECT_EQ(dbmap::scalar<int64_t>(s, "SELECT count(*) FROM customers"), 3);
}

// Where tills share a server, a backup holds the pictures the server keeps: fetched into this
// till's folder where it lacks them, a picture only this till's folder has left out, and a name
// on the server that would lead outside the folder neither written nor archived.
TEST_F(BackupServiceTest, AServersBackupHoldsThePicturesTheServerKeeps)
{
    if (!on_server())
        GTEST_SKIP() << "one till: the folder's pictures are the shop's";
    fill_shop(u"SHARED"_s, {u"a.png"_s});
    write_picture(u"a.png"_s, QByteArray("\x89PNG\0\xff a", 9));
    write_picture(u"sub/b.png"_s, "picture b");
    remove_pictures(); // this till's copies gone; the server keeps its own
    write_picture(u"a.png"_s, QByteArray("\x89PNG\0\xff a", 9));
    write_file(app_path({u"product_images"_s, u"local_only.png"_s}), "not the shop's");
    exec_elsewhere("INSERT INTO product_pictures (file_name, data) VALUES "
                   "('../outside.png', 'x'), ('/tmp/absolute.png', 'y')");
    exec_elsewhere("INSERT INTO product_pictures (file_name, data) VALUES "
                   "('sub/b.png', 'picture b') ON CONFLICT DO NOTHING");
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);
    QStringList names;
    for (const ZipEntry &e : read_zip(zip))
        names << e.name;
    EXPECT_EQ(names, QStringList({u"pos.db"_s, u"product_images/a.png"_s,
                                  u"product_images/sub/b.png"_s}));
    for (const ZipEntry &e : read_zip(zip)) {
        if (e.name == u"product_images/a.png"_s) {
            EXPECT_EQ(e.data, QByteArray("\x89PNG\0\xff a", 9));
        }
    }
    EXPECT_EQ(read_file(app_path({u"product_images"_s, u"sub/b.png"_s})), "picture b");
    EXPECT_FALSE(QFileInfo::exists(app_path(u"outside.png"_s)));
    EXPECT_FALSE(QFileInfo::exists(u"/tmp/absolute.png"_s));
}

// A restore onto the server replaces its tables and its pictures in one transaction: a failure
// part-way leaves both as they were; once it commits, every other till running on the server is
// told to start again, and this one is not.
TEST_F(BackupServiceTest, ARestoreOntoTheServerIsWholeAndTellsTheOtherTills)
{
    if (!on_server())
        GTEST_SKIP() << "one till: no other till to tell";
    fill_shop(u"NEW"_s, {u"n.png"_s});
    write_picture(u"n.png"_s, "new picture");
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);
    const QString new_state = live_dump();
    remove_pictures();
    fill_shop(u"OLD"_s, {u"o.png"_s});
    write_picture(u"o.png"_s, "old picture");
    const QString old_state = live_dump();
    const std::map<QString, QByteArray> old_pictures = server_pictures();

    PostgresEngine other_till(postgres_conninfo(database_server_setting()));
    other_till.exec(listen_to_shared_changes_sql());
    const auto told = [&] {
        std::vector<std::string> messages;
        for (int i = 0; i < 40 && messages.empty(); ++i) {
            QThread::msleep(25);
            messages = other_till.take_notifications();
        }
        return messages;
    };
    close_db_connection();
    const auto fail_half_way = [](const BackupProgress &p) {
        if (p.stage == BackupProgress::Stage::ReplacingDatabase && p.done * 2 >= p.total &&
            p.done < p.total)
            throw std::runtime_error("connection lost");
    };
    EXPECT_EQ(failure_of<std::runtime_error>([&] { restore_backup(zip, fail_half_way); }),
              u"connection lost"_s);
    EXPECT_EQ(live_dump(), old_state);
    EXPECT_EQ(server_pictures(), old_pictures);
    const std::vector<std::string> after_failure = told();
    EXPECT_EQ(std::count_if(after_failure.begin(), after_failure.end(),
                            [](const std::string &m) { return m.starts_with("restored"); }),
              0);

    SharedChanges &changes = SharedChanges::instance();
    QSignalSpy restart(&changes, &SharedChanges::restored_elsewhere);
    close_db_connection();
    changes.poll(); // this program listens from here on
    restore_backup(zip);
    EXPECT_EQ(live_dump(), new_state);
    EXPECT_EQ(server_pictures(), (std::map<QString, QByteArray>{{u"n.png"_s, "new picture"}}));
    const std::vector<std::string> messages = told();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        std::string(SHOP_RESTORED_MESSAGE) + program_mark()),
              messages.end());
    // The restoring program does not tell itself to start again; another one's restore does.
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(20);
        changes.poll();
    }
    EXPECT_EQ(restart.count(), 0);
    exec_elsewhere(std::string("SELECT pg_notify(") + SHARED_CHANGES_CHANNEL +
                   ", 'restored another-program')");
    for (int i = 0; i < 50 && restart.count() == 0; ++i) {
        QThread::msleep(20);
        changes.poll();
    }
    EXPECT_EQ(restart.count(), 1);
}

// A server whose tables an older program made (without a column this one writes) is backed up
// before any newer till has started on it, e.g. by the nightly backup: the column is empty in
// the backup's pos.db, and every row is there.
TEST_F(BackupServiceTest, AServerLaidOutByAnOlderProgramIsBackedUpWhole)
{
    if (!on_server())
        GTEST_SKIP() << "pos.db is copied as it is";
    fill_shop(u"OLD"_s);
    exec_elsewhere("INSERT INTO shifts (cashier_id, opening_cash) VALUES (1, 5)");
    exec_elsewhere("ALTER TABLE shifts DROP COLUMN till_name");
    const QString zip = out(u"old.zip"_s);
    create_backup(zip);
    const QString folder = validate_backup(zip);
    SQLite::Database file(QDir(folder).filePath(u"pos.db"_s).toStdString());
    SQLite::Statement shift(file, "SELECT opening_cash, till_name IS NULL FROM shifts");
    ASSERT_TRUE(shift.executeStep());
    EXPECT_EQ(shift.getColumn(0).getDouble(), 5.0);
    EXPECT_EQ(shift.getColumn(1).getInt(), 1);
    SQLite::Statement sale(file, "SELECT invoice_no FROM sales");
    ASSERT_TRUE(sale.executeStep());
    EXPECT_EQ(sale.getColumn(0).getString(), "INV-OLD");
}

TEST_F(BackupServiceTest, FailureWhileReplacingTheDatabaseLeavesTheOldDataWhole)
{
    if (on_server())
        GTEST_SKIP() << "pos.db copied page by page";
    // The backup is large enough to be copied in many steps.
    fill_shop(u"NEW"_s, {u"n.png"_s});
    add_bulk(6);
    write_picture(u"n.png"_s, "new picture");
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);
    const QString new_state = live_dump();

    // The live shop is a different, smaller one.
    close_db_connection();
    QFile::remove(DB_PATH());
    ASSERT_TRUE(QDir(app_path(u"product_images"_s)).removeRecursively());
    init_database();
    fill_shop(u"OLD"_s, {u"o.png"_s});
    write_picture(u"o.png"_s, "old picture");
    const QString old_state = live_dump();
    close_db_connection();

    int64_t failed_at = 0, total = 0;
    const auto fail_half_way = [&](const BackupProgress &p) {
        if (p.stage == BackupProgress::Stage::ReplacingDatabase && p.total > 0 &&
            p.done * 2 >= p.total && p.done < p.total) {
            failed_at = p.done;
            total = p.total;
            throw std::runtime_error("I/O error injected");
        }
    };
    // The copy rolled back, so the live data is unchanged: an ordinary failure ("your original
    // data has not been modified"), not an incomplete restore, and nothing left to clean.
    try {
        restore_backup(zip, fail_half_way);
        ADD_FAILURE() << "the restore went through";
    } catch (const RestoreIncompleteError &e) {
        ADD_FAILURE() << "reported as incomplete: " << e.what();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "I/O error injected");
    }
    EXPECT_FALSE(QFileInfo::exists(restore_tmp()));
    const QStringList safeties =
        QDir(dir()).entryList({u"pre_restore_backup_*.zip"_s}, QDir::Files);
    ASSERT_EQ(safeties.size(), 1);
    const QString safety = QDir(dir()).filePath(safeties.front());
    ASSERT_GT(failed_at, 0);
    ASSERT_LT(failed_at, total);
    EXPECT_EQ(live_dump(), old_state);
    {
        SQLite::Database db(DB_PATH().toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    }
    EXPECT_EQ(files_under(app_path(u"product_images"_s)), QStringList({u"o.png"_s}));
    // The safety backup named in the failure holds the old shop.
    ASSERT_TRUE(QFileInfo::exists(safety));
    close_db_connection();
    restore_backup(zip);
    EXPECT_EQ(live_dump(), new_state);
    close_db_connection();
    restore_backup(safety);
    EXPECT_EQ(live_dump(), old_state);
    EXPECT_EQ(files_under(app_path(u"product_images"_s)), QStringList({u"o.png"_s}));
}

// A failure while the pictures are replaced names the safety backup; one after the old pictures
// were set aside puts them back, so the live folder is never left empty.
TEST_F(BackupServiceTest, FailureWhileReplacingPicturesNamesTheSafetyBackup)
{
    fill_shop(u"NEW"_s);
    write_picture(u"n.png"_s, "new picture");
    const QString zip = out(u"b.zip"_s);
    create_backup(zip);
    remove_pictures();
    write_picture(u"o.png"_s, "old picture");
    close_db_connection();
    for (const int at : {0, 1}) {
        SCOPED_TRACE(at);
        const auto fail = [at](const BackupProgress &p) {
            if (p.stage == BackupProgress::Stage::ReplacingPictures && p.done == at)
                throw std::runtime_error("permission denied");
        };
        try {
            restore_backup(zip, fail);
            ADD_FAILURE() << "the restore went through";
        } catch (const RestoreIncompleteError &e) {
            EXPECT_TRUE(e.database_replaced);
            EXPECT_TRUE(QFileInfo::exists(e.safety_backup_path));
        }
        // Where tills share a server, the folder is this till's copy of the server's pictures,
        // which the first restore replaced: it may gain them, and keeps the old ones.
        if (on_server()) {
            EXPECT_TRUE(files_under(app_path(u"product_images"_s)).contains(u"o.png"_s));
            EXPECT_EQ(server_pictures(),
                      (std::map<QString, QByteArray>{{u"n.png"_s, "new picture"}}));
        } else {
            EXPECT_EQ(files_under(app_path(u"product_images"_s)), QStringList({u"o.png"_s}));
        }
        EXPECT_FALSE(QFileInfo::exists(app_path(u"_restore_old_images"_s)));
        close_db_connection();
    }
}

namespace
{

// Sets the uncompressed size an entry declares, in its local header and in the central
// directory alike (the reader refuses an entry whose two headers disagree).
void declare_size(const QString &zip, const QString &entry, quint32 size)
{
    QByteArray bytes = read_file(zip);
    const QByteArray name = entry.toUtf8();
    int patched = 0;
    for (qsizetype at = bytes.indexOf(name); at >= 0; at = bytes.indexOf(name, at + 1)) {
        qsizetype field = -1;
        if (at >= 30 && bytes.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4))
            field = at - 30 + 22;
        else if (at >= 46 && bytes.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4))
            field = at - 46 + 24;
        if (field < 0)
            continue;
        for (int i = 0; i < 4; ++i)
            bytes[field + i] = char((size >> (8 * i)) & 0xff);
        ++patched;
    }
    ASSERT_EQ(patched, 2) << "both headers of " << entry.toStdString();
    write_file(zip, bytes);
}

} // namespace

// Archives damaged on their way (an entry cut short, one that holds more than it says, a
// database corrupted inside although its checksum was made anew) are refused before anything
// live is touched; the extraction folder is gone and the shop still opens.
TEST_F(BackupServiceTest, DamagedBackupsAreRefusedAndTheShopStillOpens)
{
    fill_shop(u"GOOD"_s);
    add_bulk(1);
    const QByteArray good_db = read_file(DB_PATH());
    close_db_connection();
    fill_shop(u"LIVE"_s);
    const QString before = live_dump();
    close_db_connection();

    QByteArray corrupted = good_db;
    // A page in the middle of the file: the header and the schema stay readable.
    const qsizetype middle = (corrupted.size() / 2) & ~qsizetype(4095);
    for (qsizetype i = middle; i < middle + 4096; ++i)
        corrupted[i] = char(0x5a);
    QByteArray picture(20000, Qt::Uninitialized);
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919) % 251);

    struct Case {
        const char *what;
        std::vector<ZipEntry> entries;
        QString patched_entry; // its declared size is changed by `declared_delta`
        qint64 declared_delta;
        QString message_start;
        bool validation; // refused as not a backup of ours rather than as damaged
    };
    const std::vector<Case> cases = {
        {"last entry cut short",
         {{u"pos.db"_s, good_db}, {u"product_images/p.png"_s, picture}},
         u"product_images/p.png"_s, 5000,
         u"The backup file is damaged: product_images/p.png ends after 20000 of its 25000 "_s,
         false},
        {"stored entry cut short",
         {{u"pos.db"_s, good_db}, {u"product_images/p.png"_s, picture, 0}},
         u"product_images/p.png"_s, 5000, u"The backup file is damaged: product_images/p.png "_s,
         false},
        {"an entry holding more than it declares",
         {{u"product_images/p.png"_s, picture}, {u"pos.db"_s, good_db}},
         u"product_images/p.png"_s, -19990,
         // Read no further than the 10 bytes declared, which then fail the checksum.
         u"The backup file is damaged: product_images/p.png does not match its checksum."_s,
         false},
        {"database corrupted inside, checksum made anew",
         {{u"pos.db"_s, corrupted}}, QString(), 0, NOT_OUR_DB, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString zip = out(u"damaged.zip"_s);
        QFile::remove(zip);
        write_zip(zip, c.entries);
        if (!c.patched_entry.isEmpty()) {
            qint64 size = 0;
            for (const ZipEntry &e : c.entries)
                if (e.name == c.patched_entry)
                    size = e.data.size();
            declare_size(zip, c.patched_entry, quint32(size + c.declared_delta));
        }
        QString message;
        try {
            restore_backup(zip);
            ADD_FAILURE() << "restored";
        } catch (const BackupValidationError &e) {
            EXPECT_TRUE(c.validation) << e.what();
            message = e.message();
        } catch (const RestoreIncompleteError &e) {
            ADD_FAILURE() << "live data touched: " << e.what();
        } catch (const std::runtime_error &e) {
            EXPECT_FALSE(c.validation) << e.what();
            message = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(message.startsWith(c.message_start)) << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(restore_tmp()));
        EXPECT_TRUE(QDir(dir()).entryList({u"pre_restore_backup_*"_s}).isEmpty())
            << "refused before the safety backup";
        EXPECT_EQ(live_dump(), before);
        // The shop opens as before.
        init_db();
        {
            SQLite::Database db(DB_PATH().toStdString(), SQLite::OPEN_READONLY);
            EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
        }
        close_db_connection();
    }
}

// The extraction guard on its own: whatever the name cleaning lets through, nothing is written
// outside the extraction folder.
TEST_F(BackupServiceTest, TheExtractionGuardRefusesTargetsOutsideItsFolder)
{
    const QString folder = restore_tmp();
    EXPECT_EQ(extraction_target(folder, u"product_images/a.png"_s),
              folder + u"/product_images/a.png"_s);
    for (const QString &relative : {u"../x"_s, u"a/../../x"_s, u".."_s, QString(), u"."_s}) {
        SCOPED_TRACE(relative.toStdString());
        EXPECT_THROW(extraction_target(folder, relative), BackupValidationError);
    }
}

// A backup leaves nothing in the application folder, and whatever a killed backup or restore
// left there is gone at the next start: snapshots (copies of the data), the half archive a note
// names, the extraction folder; pictures set aside by a restore come back when none replaced
// them.
TEST_F(BackupServiceTest, LeftoversOfKilledBackupsAndRestoresGoAtTheNextStart)
{
    if (on_server())
        GTEST_SKIP() << "handles the live pos.db as a file";
    fill_shop(u"LIVE"_s);
    write_picture(u"a.png"_s, "picture a");
    create_backup(out(u"b.zip"_s));
    EXPECT_EQ(files_under(dir()), shop_files({u"product_images/a.png"_s}));
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList({u"b.zip"_s}));

    // What a kill at various moments leaves.
    write_file(app_path(u"_backup_snapshot_1234.db"_s), read_file(DB_PATH()));
    write_file(app_path(u"_backup_snapshot_1234.db-journal"_s), "journal");
    write_file(out(u"next.zip.part"_s), read_file(out(u"b.zip"_s)));
    write_file(out(u"keep.zip"_s), "a user's own file");
    write_file(app_path(u"_backup_in_progress_1234"_s),
               (out(u"next.zip.part"_s) + u"\n"_s + out(u"keep.zip"_s) + u"\n"_s).toUtf8());
    write_file(app_path(u"_restore_tmp/pos.db"_s), read_file(DB_PATH()));
    ASSERT_TRUE(QDir().rename(app_path(u"product_images"_s), app_path(u"_restore_old_images"_s)));

    remove_backup_leftovers();
    EXPECT_EQ(files_under(dir()), shop_files({u"product_images/a.png"_s}));
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files), QStringList({u"b.zip"_s, u"keep.zip"_s}));
    EXPECT_EQ(read_file(app_path(u"product_images/a.png"_s)), QByteArray("picture a"));

    // Pictures set aside after the restored ones were in place are simply removed.
    write_file(app_path(u"_restore_old_images/old.png"_s), "old");
    remove_backup_leftovers();
    EXPECT_EQ(files_under(dir()), shop_files({u"product_images/a.png"_s}));
}

// A backup run from the command line beside the program keeps its note locked while it works:
// a start meanwhile leaves its snapshot, note and half archive alone, and removes them once the
// backup is gone without finishing.
TEST_F(BackupServiceTest, ABackupStillRunningElsewhereIsNotALeftover)
{
    if (on_server())
        GTEST_SKIP() << "handles the live pos.db as a file";
    fill_shop(u"LIVE"_s);
    const QString note = app_path(u"_backup_in_progress_5678"_s);
    write_file(app_path(u"_backup_snapshot_5678.db"_s), read_file(DB_PATH()));
    write_file(app_path(u"_backup_snapshot_9999.db"_s), read_file(DB_PATH()));
    write_file(out(u"running.zip.part"_s), "half");
    write_file(note, (out(u"running.zip.part"_s) + u"\n"_s).toUtf8());
    const QStringList running{u"_backup_in_progress_5678"_s, u"_backup_snapshot_5678.db"_s,
                              u"pos.db"_s};

    QFile held(note);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    remove_backup_leftovers();
    EXPECT_EQ(files_under(dir()), running); // the killed backup's snapshot 9999 went
    EXPECT_EQ(read_file(out(u"running.zip.part"_s)), QByteArray("half"));

    held.close(); // the backup's process ended without finishing
    remove_backup_leftovers();
    EXPECT_EQ(files_under(dir()), QStringList{u"pos.db"_s});
    EXPECT_FALSE(QFileInfo::exists(out(u"running.zip.part"_s)));
}
