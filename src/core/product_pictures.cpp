#include "core/product_pictures.h"

#include "core/app_paths.h"

#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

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
    return QFileInfo(local).isFile() ? local : stored_path;
}
