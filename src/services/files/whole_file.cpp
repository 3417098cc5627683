#include "services/files/whole_file.h"

#include <QFile>

#include <filesystem>
#include <stdexcept>
#include <system_error>

using namespace Qt::StringLiterals;

void write_whole(const QString &path, const std::function<void(const QString &)> &write)
{
    const QString part = path + u".part"_s;
    QFile::remove(part);
    try {
        write(part);
    } catch (...) {
        QFile::remove(part);
        throw;
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(part.toStdU16String()),
                            std::filesystem::path(path.toStdU16String()), error);
    if (error) {
        QFile::remove(part);
        throw std::runtime_error("the file could not be written: " + error.message());
    }
}
