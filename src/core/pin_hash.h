#pragma once

#include <QString>

// SHA-256 of the PIN's UTF-8 bytes as 64 lower-case hexadecimal digits. Unsalted on purpose:
// the user editor finds duplicate PINs by comparing hashes.
QString hash_pin(const QString &pin);
