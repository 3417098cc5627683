#pragma once

#include "core/database/rows.h"
#include "services/admin/backup_service.h"

#include <QWidget>

#include <functional>

// The Backup & Restore screen: writes a whole backup to a ZIP the user names, and restores one
// after a confirmation and a safety backup of the live data. Both run on a worker thread behind
// a modal progress dialog. After a restore the program ends, so that nothing read from the old
// database is used again.
class BackupWindow final : public QWidget {
    Q_OBJECT
public:
    explicit BackupWindow(const User &user, QWidget *parent = nullptr);

    void do_backup();
    void do_restore();

    // Ends the program after a restore (the login loop then returns status 0). Tests replace it.
    std::function<void()> quit_application;
    // Told of every step of the work on the worker thread; tests use it to watch the work or to
    // make it fail half-way.
    BackupProgressFn progress_observer;

private:
    bool still_allowed();
    std::exception_ptr run_with_progress(const QString &title,
                                         const std::function<void(const BackupProgressFn &)> &work);

    User user_;
};
