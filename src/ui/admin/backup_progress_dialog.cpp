/*
 * Runs a blocking job on a worker thread while a modal dialog shows its progress. Each step goes
 * from the worker to the observer and then, thinned out, as a queued call to show_progress on the
 * dialog's thread. The running_ flag is touched only on the dialog's thread, and while it is set
 * the dialog refuses to be dismissed. The job's exception is carried back as a value, so run
 * returns it instead of throwing it.
 */
#include "ui/admin/backup_progress_dialog.h"

#include "ui/widgets/prompter.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr auto REPAINT_INTERVAL = std::chrono::milliseconds(50);

QString count(int64_t n) { return QLocale::c().toString(qlonglong(n)); }

QString status_text(const BackupProgress &p)
{
    using Stage = BackupProgress::Stage;
    switch (p.stage) {
    case Stage::CopyingDatabase:
        return u"Copying database: %1 of %2 pages"_s.arg(count(p.done), count(p.total));
    case Stage::ZippingFiles:
        return u"Compressing files: %1 of %2 done"_s.arg(p.files_done).arg(p.files_total);
    case Stage::Extracting:
        return u"Extracting backup: %1 of %2 entries"_s.arg(count(p.done), count(p.total));
    case Stage::ReplacingDatabase:
        return u"Restoring database: %1 of %2 pages"_s.arg(count(p.done), count(p.total));
    case Stage::ReplacingPictures:
        return u"Restoring product images"_s;
    }
    return {};
}

} // namespace

BackupProgressDialog::BackupProgressDialog(QWidget *parent, const QString &title)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    // No close button: the work cannot be interrupted half-way.
    setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    status_ = new QLabel(u"Starting\u2026"_s);
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);
    bar_ = new QProgressBar;
    bar_->setRange(0, 0); // busy until the first step reports its size
    layout->addWidget(bar_);
}

void BackupProgressDialog::show_progress(const BackupProgress &p)
{
    status_->setText(status_text(p));
    // Without a known total there is nothing to divide by, so the bar falls back to the busy
    // display.
    if (p.total > 0) {
        // Kept in per-mille so byte counts beyond int fit the bar.
        bar_->setRange(0, 1000);
        // The product comes before the division, as whole numbers would otherwise give 0 until the
        // end: 3 of 7 is 3000 / 7 = 428.
        bar_->setValue(int(p.done * 1000 / p.total));
    } else {
        bar_->setRange(0, 0);
    }
}

std::exception_ptr BackupProgressDialog::run(const Work &work, const BackupProgressFn &observer)
{
    // Written by the worker and read here only after wait(), so it needs no lock.
    std::exception_ptr error;
    // Only the worker touches this; at most one repaint request per interval is posted.
    auto last_post = std::make_shared<std::chrono::steady_clock::time_point>();
    const BackupProgressFn on_progress = [this, observer, last_post](const BackupProgress &p) {
        if (observer)
            observer(p);
        const auto now = std::chrono::steady_clock::now();
        // The last step of a stage skips the throttle; otherwise the bar could stop short of full
        // when it falls within 50 ms of the previous post.
        const bool finished_stage = p.total > 0 && p.done >= p.total;
        if (!finished_stage && now - *last_post < REPAINT_INTERVAL)
            return;
        *last_post = now;
        // The step is captured by value because the worker has moved on by the time the dialog's
        // event loop runs the call.
        QMetaObject::invokeMethod(this, [this, p] { show_progress(p); }, Qt::QueuedConnection);
    };
    // The lambda refers to locals of run, so run must not return before the thread has ended.
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            work(on_progress);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    // The signal comes from the worker, but with this as receiver the lambda is queued to the
    // dialog's thread, behind the repaints already posted.
    connect(thread.get(), &QThread::finished, this, [this] {
        running_ = false;
        accept();
    });
    // Set before the thread starts, so that there is no moment in which the dialog could be
    // dismissed with work under way.
    running_ = true;
    thread->start();
    prompter().exec(*this);
    // Normally the work is over when the dialog closes; wait in case the dialog ended first.
    thread->wait();
    running_ = false;
    return error;
}

void BackupProgressDialog::reject()
{
    if (!running_)
        QDialog::reject();
}

void BackupProgressDialog::closeEvent(QCloseEvent *event)
{
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
