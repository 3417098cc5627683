/*
 * Creates missing secondary indexes in a worker thread while the calling thread runs a local event
 * loop that keeps a progress window responsive. The two threads share an atomic counter, raised by
 * the worker and polled by a timer, and an exception pointer that is read only after the worker
 * has ended. The call returns, or rethrows the worker's exception, once the thread is done.
 */
#include "ui/shell/database_preparation.h"

#include "core/database/schema.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <atomic>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

void prepare_database(int show_after_ms, const std::function<void(const QString &)> &observe)
{
    const std::vector<SecondaryIndex> missing = missing_secondary_indexes();
    if (missing.empty())
        return;
    const int total = int(missing.size());
    std::atomic<int> done{0};
    std::exception_ptr failure;
    QThread *worker = QThread::create([&] {
        // An exception must not leave the thread's function, so it is stored and carried over to
        // the caller.
        try {
            create_secondary_indexes(missing, [&] { ++done; });
        } catch (...) {
            failure = std::current_exception();
        }
    });

    QWidget window;
    window.setWindowTitle(u"Larkspan POS"_s);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *heading = new QLabel(u"Preparing the database for first use\u2026"_s, &window);
    heading->setStyleSheet(u"font-weight: 600;"_s);
    auto *step = new QLabel(&window);
    auto *bar = new QProgressBar(&window);
    bar->setRange(0, total);
    layout->addWidget(heading);
    layout->addWidget(step);
    layout->addWidget(bar);
    window.setFixedWidth(380);

    QString shown;
    const auto refresh = [&] {
        // The text names the index being built, one past the finished count: with 2 of 5 done it
        // says 3 of 5 while the bar stands at 2. The cap keeps the last text at 5 of 5.
        const int now = std::min(done.load(), total);
        const QString text = u"Building index %1 of %2"_s.arg(std::min(now + 1, total)).arg(total);
        bar->setValue(now);
        if (text != shown) {
            shown = text;
            step->setText(text);
            if (observe && window.isVisible())
                observe(text);
        }
    };
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        refresh();
        if (worker->isFinished())
            loop.quit();
    });
    QTimer::singleShot(show_after_ms, &window, [&] {
        // The work may have ended just before this timer fires; then no window flashes up.
        if (worker->isFinished())
            return;
        refresh();
        window.adjustSize();
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            window.move(screen->availableGeometry().center() - window.rect().center());
        window.show();
        shown.clear(); // tell the observer what the window shows now
        refresh();
    });
    poll.start();
    worker->start();
    loop.exec();
    // The worker uses locals of this function by reference, so it must have ended before they are
    // read or destroyed.
    worker->wait();
    delete worker;
    if (failure)
        std::rethrow_exception(failure);
}
