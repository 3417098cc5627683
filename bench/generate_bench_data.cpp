// Generates the big shop of the benchmarks once (scripts/bench runs it before them), so that
// the first benchmark's numbers do not include the generation.

#include "data_generator.h"

#include "core/database/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    big_shop(big_shop_dir());
    close_db_connection();
    std::fprintf(stderr, "Big shop in %s (%.1f s)\n", qPrintable(big_shop_dir()),
                 double(timer.elapsed()) / 1000.0);
    return 0;
}
