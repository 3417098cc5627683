#pragma once

#include <QString>

// Keeps a second copy of the program out of an application folder: the first copy holds an
// exclusive lock on a file beside pos.db for as long as it runs. The system releases the lock
// when the process ends in any way (a crash, a kill), so no stale lock is ever left behind.
class InstanceLock final
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock on `path`, creating the file when needed. False when another holder has it
    // (another copy of the program) or the file cannot be opened; error() then says which.
    bool acquire(const QString &path);
    void release();
    bool held() const { return fd_ >= 0; }
    // Why the last acquire failed; empty when another copy holds the lock.
    QString error() const { return error_; }

private:
    int fd_ = -1;
    QString error_;
};

// app_path("pos.db.lock").
QString instance_lock_path();
