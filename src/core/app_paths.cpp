#include "core/app_paths.h"

#include "install_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <filesystem>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

QString &app_dir_override()
{
    static QString dir;
    return dir;
}

std::optional<QString> &cached_store_name()
{
    static std::optional<QString> name;
    return name;
}

QString executable_dir()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return QFileInfo(QString::fromStdString(exe.parent_path().string())).absoluteFilePath();
    // Without /proc the current directory is the only guess left.
    return QDir::currentPath();
}

} // namespace

QString get_app_dir()
{
    if (!app_dir_override().isEmpty())
        return app_dir_override();
    static const QString dir = executable_dir();
    return dir;
}

QString app_path(const QStringList &parts)
{
    QString path = get_app_dir();
    for (const QString &part : parts)
        path = QDir(path).filePath(part);
    return path;
}

QString app_path(const QString &part) { return app_path(QStringList{part}); }

QString get_store_name()
{
    auto &cached = cached_store_name();
    if (cached)
        return *cached;
    QString name = QString::fromUtf8(POS_STORE_NAME_VALUE);
    QFile file(app_path(u"store_name.txt"_s));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        const QString first = in.readLine().trimmed();
        if (!first.isEmpty())
            name = first;
    }
    cached = name;
    return name;
}

QString default_admin_pin() { return QString::fromLatin1(POS_DEFAULT_ADMIN_PIN_VALUE); }

void set_app_dir_override(const QString &dir)
{
    app_dir_override() = dir;
    cached_store_name().reset();
}
