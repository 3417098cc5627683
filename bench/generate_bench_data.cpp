// Generates the shops of the benchmarks once (scripts/bench runs it before them), so that no
// benchmark's numbers include a generation. Arguments: sizes as PRODUCTSxSALES (e.g.
// 100000x1000000); none: the big shop.

#include "data_generator.h"

#include "core/database/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // the pictures are drawn with QImage
    QList<ShopSize> sizes;
    for (int i = 1; i < argc; ++i) {
        const QStringList parts = QString::fromLocal8Bit(argv[i]).split(u'x');
        if (parts.size() == 2)
            sizes.append(ShopSize{parts[0].toInt(), parts[1].toInt()});
    }
    if (sizes.isEmpty())
        sizes.append(BIG_SHOP);
    for (const ShopSize &size : sizes) {
        QElapsedTimer timer;
        timer.start();
        open_shop(size);
        close_db_connection();
        std::fprintf(stderr, "Shop %s in %s (%.1f s)\n", qPrintable(size_label(size)),
                     qPrintable(shop_dir(size)), double(timer.elapsed()) / 1000.0);
    }
    return 0;
}
