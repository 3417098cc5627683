#include "bench_support.h"

#include "core/database/connection.h"
#include "core/database/mapper.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{
ShopSize &shop_slot()
{
    static ShopSize size;
    return size;
}
} // namespace

void paint(QWidget *widget)
{
    // The whole window is marked for painting and the event loop paints it, once, as the next
    // frame on screen: what a change left to paint is part of that frame. A measure and its limit
    // (which leaves nothing to paint) thus each pay one paint of the whole window. (A grab()
    // after the events would paint a changed window twice and an unchanged one once.) Every
    // shown widget is marked, not the window alone: marking the window leaves out the viewports
    // of its tables and lists, so a limit would skip painting the rows its measure paints.
    QWidget *window = widget->window();
    window->update();
    for (QWidget *child : window->findChildren<QWidget *>())
        if (child->isVisible())
            child->update();
    QApplication::processEvents();
}

User first_admin()
{
    auto s = get_session();
    return dbmap::select<User>(s, "ORDER BY id LIMIT 1").front();
}

int BenchPrompter::exec(QDialog &dialog)
{
    ++dialogs;
    dialog.show();
    paint(&dialog);
    dialog.accept();
    return QDialog::Accepted;
}

double children_cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double run_child_cpu_ms(const QString &program, const QStringList &args, QString *error,
                        const QStringList &extra_env)
{
    QProcess p;
    if (!extra_env.isEmpty()) {
        QStringList env = QProcess::systemEnvironment();
        env += extra_env;
        p.setEnvironment(env);
    }
    const double before = children_cpu_ms();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + u" failed: "_s + QString::fromUtf8(p.readAllStandardError());
        return -1;
    }
    return children_cpu_ms() - before;
}

BenchPrompter &bench_prompter()
{
    static BenchPrompter answers;
    return answers;
}

const ShopSize &bench_shop() { return shop_slot(); }

namespace
{
// The fields of /proc/PID/stat after the command's closing parenthesis (the state is [0]).
QList<QByteArray> stat_fields(long long pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

double ticks_ms(double ticks) { return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK)); }

// The CPU time, in ms, of a server process (user + system) together with what the server's
// finished helpers (parallel workers) spent: those are counted in their parent's children times
// once they end.
double server_cpu_ms(long long pid)
{
    const QList<QByteArray> own = stat_fields(pid);
    if (own.size() < 15)
        return 0;
    double ms = ticks_ms(own[11].toDouble() + own[12].toDouble());
    const QList<QByteArray> parent = stat_fields(own[1].toLongLong());
    if (parent.size() >= 15)
        ms += ticks_ms(parent[13].toDouble() + parent[14].toDouble());
    return ms;
}
} // namespace

ServerCpu::ServerCpu(benchmark::State &state) : state_(state)
{
    if (!bench_on_server())
        return;
    auto s = get_read_session();
    pid_ = dbmap::scalar<int64_t>(s, "SELECT pg_backend_pid()").value_or(0);
    resume();
}

ServerCpu::~ServerCpu() { stop(); }

void ServerCpu::pause()
{
    if (pid_ > 0 && running_)
        counted_ms_ += server_cpu_ms(pid_) - start_ms_;
    running_ = false;
}

void ServerCpu::resume()
{
    if (pid_ <= 0 || running_)
        return;
    start_ms_ = server_cpu_ms(pid_);
    running_ = true;
}

void ServerCpu::stop()
{
    if (pid_ <= 0)
        return;
    pause();
    if (state_.iterations() > 0)
        state_.counters["server_cpu_ms"] = counted_ms_ / double(state_.iterations());
    pid_ = 0;
}

std::string at_shop(const char *measure)
{
    return std::string(measure) + "/" + size_label(shop_slot()).toStdString() +
           (bench_on_server() ? "-server" : "");
}

int bench_main(int argc, char **argv, const std::function<void()> &register_benchmarks)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    shop_slot() = shop_from_args(argc, argv);
    QApplication app(argc, argv);
    set_prompter(&bench_prompter());
    register_benchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    set_prompter(nullptr);
    // Cached statements must be finalised before the connection closes at exit.
    close_db_connection();
    return 0;
}
