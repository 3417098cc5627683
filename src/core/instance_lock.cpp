/*
 * Holds a non-blocking exclusive flock through an open descriptor, which is kept in fd_ only once
 * the lock is won.
 */
#include "core/instance_lock.h"

#include "core/app_paths.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

InstanceLock::~InstanceLock()
{
    release();
}

bool InstanceLock::acquire(const QString &path)
{
    // Taking a lock again first gives up the old one, so its descriptor is not leaked.
    release();
    error_.clear();
    // Close-on-exec: a program started from here must not keep the folder locked after us.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error_ =
            u"Could not open '%1': %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK is the ordinary refusal and leaves the error text empty.
        if (errno != EWOULDBLOCK)
            error_ = u"Could not lock '%1': %2"_s.arg(path,
                                                      QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void InstanceLock::release()
{
    if (fd_ < 0)
        return;
    ::close(fd_); // closing the last descriptor drops the lock
    // Makes a second release, such as the destructor's, do nothing.
    fd_ = -1;
}

QString instance_lock_path()
{
    return app_path(u"pos.db.lock"_s);
}
