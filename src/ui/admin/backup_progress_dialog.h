#pragma once

#include "services/admin/backup_service.h"

#include <QDialog>

#include <exception>
#include <functional>

class QLabel;
class QProgressBar;

// A modal dialog that shows how far a backup or restore has come while the work runs on a
// worker thread, so the window keeps painting. It cannot be closed by the user while the work
// runs. The work must not use the program's process connection, and the caller must not touch
// the database until run() returns.
class BackupProgressDialog final : public QDialog {
    Q_OBJECT
public:
    using Work = std::function<void(const BackupProgressFn &progress)>;

    BackupProgressDialog(QWidget *parent, const QString &title);

    // Runs the work, showing the dialog through the prompter until it ends. Returns what the
    // work threw, or null. `observer` (may be empty) is told of every step on the worker
    // thread, before the dialog is; what it throws abandons the work.
    std::exception_ptr run(const Work &work, const BackupProgressFn &observer = {});

    void show_progress(const BackupProgress &progress);
    bool running() const { return running_; }
    QLabel *status_label() const { return status_; }
    QProgressBar *bar() const { return bar_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QLabel *status_ = nullptr;
    QProgressBar *bar_ = nullptr;
    bool running_ = false;
};
