#pragma once

// What the benchmark programs share: the shown-and-painted helpers, a prompter that answers
// every dialog at once (after painting it), the CPU time of finished child processes, and the
// main() of a program.

#include "data_generator.h"

#include "core/database/rows.h"
#include "ui/widgets/prompter.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <functional>

class QWidget;

// Processes pending events, then paints the widget's window as the screen would show it.
void paint(QWidget *widget);

// The first administrator of the open shop.
User first_admin();

// Answers every prompt as a cashier pressing Enter would, showing and painting each dialog it
// runs first (a receipt preview is part of what F9 shows).
class BenchPrompter final : public Prompter
{
public:
    void information(QWidget *, const QString &title, const QString &text) override
    {
        last_message = title + QStringLiteral(": ") + text;
    }
    void warning(QWidget *, const QString &title, const QString &text) override
    {
        ++warnings;
        last_message = title + QStringLiteral(": ") + text;
    }
    void critical(QWidget *, const QString &title, const QString &text) override
    {
        ++warnings;
        last_message = title + QStringLiteral(": ") + text;
    }
    bool question(QWidget *, const QString &, const QString &) override { return true; }
    std::optional<QString> get_text(QWidget *, const QString &, const QString &,
                                    const QString &text) override
    {
        return text;
    }
    std::optional<double> get_double(QWidget *, const QString &, const QString &, double value,
                                     double, double, int) override
    {
        return value + add_to_numbers;
    }
    std::optional<int> get_int(QWidget *, const QString &, const QString &, int value, int,
                               int) override
    {
        return value;
    }
    std::optional<QString> get_item(QWidget *, const QString &, const QString &,
                                    const QStringList &items, int current, bool) override
    {
        return items.value(current);
    }
    QString get_open_file_name(QWidget *, const QString &, const QString &,
                               const QString &) override
    {
        return open_file;
    }
    QString get_save_file_name(QWidget *, const QString &, const QString &,
                               const QString &) override
    {
        return save_file;
    }
    QString get_existing_directory(QWidget *, const QString &, const QString &) override
    {
        return {};
    }
    int exec(QDialog &dialog) override;

    QString open_file;
    QString save_file;
    double add_to_numbers = 0; // what a number prompt adds to the value it offers
    int warnings = 0;
    QString last_message; // the last message box's title and text
    int dialogs = 0;
};

// Where the shop is on a server (POS_BENCH_SERVER), the CPU time the server's process for this
// program's connection (and the parallel workers it started) spends between construction and
// destruction, per iteration, as the counter "server_cpu_ms": the table adds it to the program's own, as a SQLite shop's queries
// count in the program's. Read from /proc at the kernel's tick (10 ms), so a measure needs many
// iterations or long ones. Does nothing where the shop is in pos.db. Make it just before the
// timed loop.
// Where the measure pauses its timing, pause() and resume() leave the server's work meanwhile
// out too; stop() ends the count before work after the timed loop (a check of the results).
class ServerCpu
{
public:
    explicit ServerCpu(benchmark::State &state);
    ~ServerCpu();
    ServerCpu(const ServerCpu &) = delete;
    ServerCpu &operator=(const ServerCpu &) = delete;

    void pause();
    void resume();
    void stop();

private:
    benchmark::State &state_;
    long long pid_ = 0;
    double start_ms_ = 0;
    double counted_ms_ = 0;
    bool running_ = false;
};

// The prompter every benchmark program runs with.
BenchPrompter &bench_prompter();

// CPU time (user + system, in ms) of the children this process has waited for so far.
double children_cpu_ms();

// Runs a program to its end; returns the CPU time it used in ms, or a negative value when it
// could not run or failed (the reason in `error`).
double run_child_cpu_ms(const QString &program, const QStringList &args, QString *error,
                        const QStringList &extra_env = {});

// Every benchmark program's main: a QApplication on the offscreen platform unless another is
// set, the shop given by --shop-products/--shop-sales (see shop_from_args) handed to
// `register_benchmarks`, then the run; every measure uses the process's CPU time.
int bench_main(int argc, char **argv, const std::function<void()> &register_benchmarks);

// The shop given on the command line of this run.
const ShopSize &bench_shop();

// The name of a measure on this run's shop: "BM_Scan/p100000-s1000000", and
// "BM_Scan/p100000-s1000000-server" where the shop is on a server (POS_BENCH_SERVER).
std::string at_shop(const char *measure);
