// The real program started twice on one folder, and started on a damaged pos.db. Both refusals
// wait in a critical box (shown offscreen here), so they are seen on stderr and then ended; the
// box and the exit status 1 behind it are covered by the login loop's tests.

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
