#include "core/product_pictures.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/session.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace
{

// The names the server was asked for and does not hold: a tile shown again does not ask again
// until products change.
QSet<QString> &missing_on_server()
{
    static QSet<QString> names;
    return names;
}

// Copies the server's picture `name` into `local`; false when the server has none or cannot be
// asked (the tile then shows no picture, as for a missing file).
bool fetch_shared_picture(const QString &name, const QString &local)
{
    if (missing_on_server().contains(name))
        return false;
    QByteArray data;
    try {
        auto s = get_read_session();
        auto st = s.prepare("SELECT encode(data, 'base64') FROM product_pictures "
                            "WHERE file_name = ?1");
        st.bind(1, name.toStdString());
        if (!st.executeStep()) {
            missing_on_server().insert(name);
            return false;
        }
        data = QByteArray::fromBase64(QByteArray(st.getColumn(0).getText()));
    } catch (const DbError &) {
        return false;
    }
    QSaveFile file(local);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

} // namespace

QString resolve_picture_path(const QString &stored_path)
{
    if (stored_path.isEmpty() || QFileInfo(stored_path).isFile())
        return stored_path;
    // A path written on another system may use either separator.
    const qsizetype cut = std::max(stored_path.lastIndexOf(u'/'), stored_path.lastIndexOf(u'\\'));
    const QString name = stored_path.mid(cut + 1);
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return stored_path;
    const QString local = app_path({u"product_images"_s, name});
    if (QFileInfo(local).isFile())
        return local;
    if (database_is_shared() && QDir().mkpath(app_path(u"product_images"_s)) &&
        fetch_shared_picture(name, local))
        return local;
    return stored_path;
}

void share_picture(const QString &path)
{
    if (!database_is_shared())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            u"Could not read %1: %2"_s.arg(path, file.errorString()).toStdString());
    const QByteArray data = file.readAll();
    auto s = get_session();
    auto st = s.prepare("INSERT INTO product_pictures (file_name, data) "
                        "VALUES (?1, decode(?2, 'base64')) "
                        "ON CONFLICT (file_name) DO UPDATE SET data = excluded.data");
    const QString name = QFileInfo(path).fileName();
    st.bind(1, name.toStdString());
    st.bind(2, data.toBase64().toStdString());
    st.exec();
    s.commit();
    missing_on_server().remove(name);
}

void forget_missing_pictures() { missing_on_server().clear(); }
