// Start-up as the staff see it: the real program (build-bench/app/larkspan-pos, unchanged) run
// on the shop, from the process start to the first paint of its login window, beside the
// smallest Qt program that shows a window and ends after its first paint. Both are child
// processes; their CPU time (user + system, from getrusage of the children) is the measure.
//
// The program's folder is the folder of its executable, so the executable is copied into the
// shop's folder first. A generic Qt plugin (exit_after_login_paint) ends it after the login
// window's first paint; the minimal window loads the same plugin, so the harness costs both
// sides alike.

#include "bench_support.h"

#include "core/database/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace
{
// Each start is a process of ~0.1-1 s: a fixed count of starts per run.
constexpr int STARTS = 8;

void measure(benchmark::State &state, const QString &program, const QStringList &env)
{
    double cpu = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        QString error;
        const double ms = run_child_cpu_ms(program, {}, &error, env);
        if (ms < 0) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        cpu += ms;
        ++runs;
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["measured_cpu_ms"] = cpu / double(std::max<int64_t>(runs, 1));
}

// The plugin that ends the program after the login window's first paint is loaded into both
// sides, so that its own loading (and Qt's look through the folder of generic plugins) is in
// both measures alike; the minimal window ends itself after its first paint.
QStringList harness_env()
{
    return {u"QT_QPA_GENERIC_PLUGINS=exitafterloginpaint"_s,
            u"QT_PLUGIN_PATH="_s + QString::fromUtf8(POS_BENCH_PLUGINS)};
}

QString program_in_shop()
{
    const QString dir = open_shop(bench_shop());
    close_db_connection();
    const QString copy = dir + u"/larkspan-pos"_s;
    const QString built = QString::fromUtf8(POS_PROGRAM);
    if (QFileInfo(copy).lastModified() != QFileInfo(built).lastModified() ||
        QFileInfo(copy).size() != QFileInfo(built).size()) {
        QFile::remove(copy);
        QFile::copy(built, copy);
        QFile(copy).setFileTime(QFileInfo(built).lastModified(), QFileDevice::FileModificationTime);
    }
    return copy;
}
} // namespace

int main(int argc, char **argv)
{
    return bench_main(argc, argv, [] {
        benchmark::RegisterBenchmark(
            at_shop("BM_StartToLoginWindow").c_str(),
            [](benchmark::State &state) { measure(state, program_in_shop(), harness_env()); })
            ->UseManualTime()
            ->Iterations(STARTS)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(at_shop("BM_MinimalQtWindow").c_str(),
                                     [](benchmark::State &state) {
                                         measure(state, QString::fromUtf8(POS_MINIMAL_WINDOW),
                                                 harness_env());
                                     })
            ->UseManualTime()
            ->Iterations(STARTS)
            ->Unit(benchmark::kMillisecond);
    });
}
