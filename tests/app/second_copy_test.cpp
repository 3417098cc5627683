// The real program started twice on one folder, and started on a damaged pos.db. Both refusals
// wait in a critical box (shown offscreen here), so they are seen on stderr and then ended; the
// box and the exit status 1 behind it are covered by the login loop's tests.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>

using namespace Qt::StringLiterals;

namespace
{

class Installation
{
public:
    Installation()
    {
        EXPECT_TRUE(dir_.isValid());
        exe_ = path(u"larkspan-pos"_s);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(POS_EXECUTABLE_PATH), exe_));
        QFile::setPermissions(exe_, QFile::permissions(exe_) | QFile::ExeOwner);
    }

    QString path(const QString &name) const { return QDir(dir_.path()).filePath(name); }

    std::unique_ptr<QProcess> start() const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        p->setProcessEnvironment(env);
        p->start(exe_, {});
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }

    // True once the program has set up the database (it then waits at its login dialog).
    bool ready() const
    {
        if (!QFile::exists(path(u"pos.db"_s)))
            return false;
        try {
            SQLite::Database db(path(u"pos.db"_s).toStdString(), SQLite::OPEN_READONLY);
            SQLite::Statement st(db, "SELECT COUNT(*) FROM user_permissions");
            return st.executeStep() && st.getColumn(0).getInt() == 15;
        } catch (const std::exception &) {
            return false;
        }
    }

    bool wait_until_ready() const
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !ready())
            QThread::msleep(50);
        return ready();
    }

    QStringList files() const
    {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir dir_;
    QString exe_;
};

// What the process printed on stderr once `text` is there (or the deadline passed).
QString wait_for_stderr(QProcess &p, const QString &text)
{
    QString err;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && !err.contains(text) && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        err += QString::fromLocal8Bit(p.readAllStandardError());
    }
    err += QString::fromLocal8Bit(p.readAllStandardError());
    return err;
}

QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void end(QProcess &p)
{
    p.kill();
    p.waitForFinished(10000);
}

} // namespace

TEST(SecondCopy, IsTurnedAwayTouchingNothingAndALostFirstCopyFreesTheFolder)
{
    Installation app;
    auto first = app.start();
    ASSERT_TRUE(app.wait_until_ready());
    const QByteArray before = file_bytes(app.path(u"pos.db"_s));
    const QStringList files_before = app.files();

    auto second = app.start();
    const QString err = wait_for_stderr(*second, u"already running in this folder"_s);
    EXPECT_TRUE(err.contains(u"The program is already running in this folder:"_s))
        << err.toStdString();
    // It waits in its box, not in a login dialog of its own, and has changed nothing.
    EXPECT_EQ(second->state(), QProcess::Running);
    end(*second);
    EXPECT_EQ(file_bytes(app.path(u"pos.db"_s)), before);
    EXPECT_EQ(app.files(), files_before);

    // A first copy that dies leaves no lock behind: the next start sets up a fresh file.
    end(*first);
    ASSERT_TRUE(QFile::remove(app.path(u"pos.db"_s)));
    auto third = app.start();
    EXPECT_TRUE(app.wait_until_ready());
    end(*third);
}

TEST(DamagedDatabase, IsReportedAndLeftAsItWas)
{
    Installation app;
    const QByteArray junk = QByteArray("this is no database file\n").repeated(200);
    {
        QFile f(app.path(u"pos.db"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    auto p = app.start();
    const QString err = wait_for_stderr(*p, u"Start-up failed:"_s);
    EXPECT_TRUE(err.contains(u"Start-up failed: file is not a database"_s)) << err.toStdString();
    EXPECT_EQ(p->state(), QProcess::Running); // its box waits for the user
    end(*p);
    EXPECT_EQ(file_bytes(app.path(u"pos.db"_s)), junk);
}

// A till whose database.conf names a server it cannot reach says so at start and writes no
// pos.db of its own in the meantime; a setting that holds a password is refused before any
// connection is tried.
TEST(SharedServer, AnUnreachableServerOrAPasswordInTheSettingIsReported)
{
    const struct {
        const char *setting;
        const char *reported;
    } cases[] = {
        {"host=/nonexistent/larkspan dbname=shop\n",
         "Start-up failed: Could not connect to the shop's database server:"},
        {"# the shop's server\n\nhost=/nonexistent/larkspan password=secret dbname=shop\n",
         "Start-up failed: The shop's database setting holds a password."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting);
        Installation app;
        {
            QFile f(app.path(u"database.conf"_s));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.setting);
        }
        auto p = app.start();
        const QString err = wait_for_stderr(*p, u"Start-up failed:"_s);
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.reported))) << err.toStdString();
        EXPECT_FALSE(err.contains(u"secret"_s)) << err.toStdString();
        EXPECT_EQ(p->state(), QProcess::Running); // its box waits for the user
        end(*p);
        EXPECT_FALSE(QFile::exists(app.path(u"pos.db"_s)));
    }
}

// A one-till shop moved onto a server with --move-to-server: every table arrives and
// database.conf names the server; an occupied server, a password and a running program are
// refused without writing database.conf.
TEST(MoveToServer, CopiesTheShopOnceAndPointsTheFolderAtTheServer)
{
    const QString conninfo_file = qEnvironmentVariable("POS_TEST_POSTGRES");
    QFile conninfo(conninfo_file);
    if (conninfo_file.isEmpty() || !conninfo.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "needs the tests' PostgreSQL server (POS_TEST_POSTGRES)";
    const QString schema = u"move_%1"_s.arg(QCoreApplication::applicationPid());
    const QString server =
        QString::fromUtf8(conninfo.readAll()).trimmed() + u" options='-c search_path=%1'"_s.arg(schema);
    const auto run_psql = [&](const QString &sql) {
        QProcess p;
        p.start(u"psql"_s, {u"-qAt"_s, u"-v"_s, u"ON_ERROR_STOP=1"_s, u"-c"_s, sql,
                             QString::fromUtf8(QFile::encodeName(server))});
        EXPECT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    run_psql(u"DROP SCHEMA IF EXISTS %1 CASCADE; CREATE SCHEMA %1"_s.arg(schema));

    Installation app;
    auto first = app.start();
    ASSERT_TRUE(app.wait_until_ready());
    const auto move = [&](const QString &connection) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(u"LARKSPAN_POS_DATABASE"_s);
        p.setProcessEnvironment(env);
        p.start(app.path(u"larkspan-pos"_s), {u"--move-to-server"_s, connection});
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::pair{p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    };
    // While the program runs on the folder, nothing moves.
    auto [code, err] = move(server);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains(u"Larkspan POS is running on this folder; close it first."_s))
        << err.toStdString();
    end(*first);
    // A password in the connection is refused before anything is done.
    std::tie(code, err) = move(server + u" password=secret"_s);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains(u"holds a password"_s)) << err.toStdString();
    EXPECT_FALSE(err.contains(u"secret"_s));
    EXPECT_FALSE(QFile::exists(app.path(u"database.conf"_s)));

    // The folder's pictures move with the shop, for every till to show.
    ASSERT_TRUE(QDir().mkpath(app.path(u"product_images"_s)));
    QFile picture(app.path(u"product_images/p1.png"_s));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("picture one");
    picture.close();
    std::tie(code, err) = move(server);
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(run_psql(u"SELECT file_name || ':' || convert_from(data, 'UTF8') "
                       u"FROM product_pictures"_s),
              u"p1.png:picture one"_s);
    EXPECT_EQ(run_psql(u"SELECT count(*) FROM user_permissions"_s), u"15"_s);
    EXPECT_EQ(run_psql(u"SELECT name FROM users"_s), u"Admin"_s);
    QFile conf(app.path(u"database.conf"_s));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(conf.readAll()).contains(server));

    // Moving again is refused: the server holds a shop now.
    ASSERT_TRUE(QFile::remove(app.path(u"database.conf"_s)));
    std::tie(code, err) = move(server);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains(u"already holds a shop"_s)) << err.toStdString();
    run_psql(u"DROP SCHEMA %1 CASCADE"_s.arg(schema));
}
