#pragma once

#include <QString>

#include <functional>

// Writes a file through `write` as "{path}.part" and moves it over `path` only once it is whole:
// a failure, a cancelled export or a program ended part-way leaves a file already at `path` as
// it was, and never half a file there. Throws what `write` throws, or std::runtime_error when
// the finished file cannot be moved into place.
void write_whole(const QString &path, const std::function<void(const QString &)> &write);
