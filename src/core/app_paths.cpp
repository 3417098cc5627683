/*
 * Decides which folder holds the shop's files and builds the paths inside it. An override wins,
 * then the environment variable, then the executable's own folder. The chosen folder and the store
 * name are remembered in function-local statics, so later calls are cheap and give steady answers.
 */
#include "core/app_paths.h"

#include "install_config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <filesystem>
#include <mutex>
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
    // With an error code, an unreadable link leads to the fallback below instead of an exception.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return QFileInfo(QString::fromStdString(exe.parent_path().string())).absoluteFilePath();
    // Without /proc the current directory is the only guess left.
    return QDir::currentPath();
}

// The folder LARKSPAN_POS_HOME names, resolved the first time that value is seen: a relative
// value keeps meaning the folder it meant at start-up. Any thread may ask (backups run on one).
QString folder_from_environment()
{
    static std::mutex mutex;
    static std::optional<QString> seen_value;
    static QString folder;
    const QString value = qEnvironmentVariable(APP_HOME_ENV);
    // Guards seen_value and folder together; the returned copy is made before the lock is
    // released.
    const std::lock_guard lock(mutex);
    if (!seen_value || *seen_value != value) {
        static const QString exe_dir = executable_dir();
        folder = resolve_app_dir(value, exe_dir, QDir::currentPath());
        seen_value = value;
    }
    return folder;
}

} // namespace

QString get_app_dir()
{
    if (!app_dir_override().isEmpty())
        return app_dir_override();
    return folder_from_environment();
}

QString resolve_app_dir(const QString &env_value, const QString &executable_dir,
                        const QString &working_dir)
{
    if (env_value.trimmed().isEmpty())
        return executable_dir;
    // An absolute value ignores working_dir. A relative "../shop/" with working_dir /opt/pos
    // becomes /opt/shop.
    return QDir::cleanPath(QDir(working_dir).absoluteFilePath(env_value));
}

QString ensure_app_dir()
{
    const QString dir = get_app_dir();
    const QFileInfo info(dir);
    if (info.isDir())
        return {};
    if (info.exists())
        return u"The application folder %1 is not a folder."_s.arg(dir);
    // The parents are ordinary folders (~/.local/share); the last one holds the shop's data.
    const QString parent = QFileInfo(dir).absolutePath();
    // mkdir also fails when the folder exists, so the last test accepts one that something else
    // created since the check above.
    if (!QDir().mkpath(parent) ||
        (!QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
         !QFileInfo(dir).isDir()))
        return u"Could not create the application folder %1."_s.arg(dir);
    return {};
}

QString app_path(const QStringList &parts)
{
    QString path = get_app_dir();
    // QDir::filePath returns an absolute part unchanged, so such a part replaces everything joined
    // before it.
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
    // The built-in name is kept too, so a store_name.txt added later is not noticed until the
    // cache is reset.
    cached = name;
    return name;
}

QString default_admin_pin() { return QString::fromLatin1(POS_DEFAULT_ADMIN_PIN_VALUE); }

// The folder resolved from the environment stays remembered, so clearing the override returns to
// it even if the working directory has changed.
void set_app_dir_override(const QString &dir)
{
    app_dir_override() = dir;
    cached_store_name().reset();
}
