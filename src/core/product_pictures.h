#pragma once

#include <QString>

// The file to show for a product's stored picture path. Stored paths are full paths, so after a
// backup is restored into another application folder they point at the old place; then a file
// of the same name in this application's product_images folder is shown instead. The stored
// path itself is never rewritten. Returns the stored path when neither exists (or it is empty).
QString resolve_picture_path(const QString &stored_path);
