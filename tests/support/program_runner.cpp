#include "support/program_runner.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

ProgramResult run_program(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    ProgramResult result;
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "could not start " << program.toStdString();
        return result;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        ADD_FAILURE() << program.toStdString() << " did not end";
        p.kill();
        p.waitForFinished(10000);
    } else {
        result.finished = p.exitStatus() == QProcess::NormalExit;
        result.exit_code = p.exitCode();
    }
    result.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(p.readAllStandardError());
    return result;
}

QProcessEnvironment bare_environment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s,
                                u"LARKSPAN_POS_HOME"_s, u"XDG_DATA_HOME"_s})
        env.remove(name);
    return env;
}

bool store_ready(const QString &db_path)
{
    if (!QFileInfo::exists(db_path))
        return false;
    try {
        SQLite::Database db(db_path.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, "SELECT (SELECT COUNT(*) FROM user_permissions), "
                                 "(SELECT COUNT(*) FROM users)");
        return st.executeStep() && st.getColumn(0).getInt() == 15 && st.getColumn(1).getInt() == 1;
    } catch (const std::exception &) {
        return false;
    }
}

std::unique_ptr<QProcess> start_window(const QString &program, QProcessEnvironment env,
                                       const QString &db_path)
{
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env);
    p->start(program, {});
    if (!p->waitForStarted(10000)) {
        ADD_FAILURE() << "could not start " << program.toStdString();
        return nullptr;
    }
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && p->state() == QProcess::Running && !store_ready(db_path))
        p->waitForFinished(50);
    if (p->state() != QProcess::Running || !store_ready(db_path)) {
        ADD_FAILURE() << "the program did not set up " << db_path.toStdString() << ": "
                      << p->readAllStandardError().toStdString();
        end_program(*p);
        return nullptr;
    }
    return p;
}

void end_program(QProcess &p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    p.kill();
    p.waitForFinished(10000);
}

QString installed_launcher()
{
    if (qEnvironmentVariable("POS_TEST_INSTALLED") != u"1"_s)
        return {};
    return u"/usr/bin/larkspan-pos"_s;
}
