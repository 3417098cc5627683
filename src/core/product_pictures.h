#pragma once

#include <QString>

// The file to show for a product's stored picture path. Stored paths are full paths, so after a
// backup is restored into another application folder they point at the old place; then a file
// of the same name in this application's product_images folder is shown instead. The stored
// path itself is never rewritten. Where tills share a server, a picture chosen at another till
// is fetched from the server into this till's product_images folder the first time it is
// shown. Returns the stored path when none of these exists (or it is empty).
QString resolve_picture_path(const QString &stored_path);

// Where tills share a server, keeps a copy of the picture file at `path` (one in this till's
// product_images folder) on the server under its file name, for every other till to show; a
// no-op where the shop's data is in pos.db. Throws DbError, or std::runtime_error when the
// file cannot be read.
void share_picture(const QString &path);

// Forgets which pictures the server was found not to have, so that they are asked for again
// (another till has changed products, maybe choosing them).
void forget_missing_pictures();
