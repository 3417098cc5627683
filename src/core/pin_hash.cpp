/*
 * Hashes any text it is given, an empty PIN included, without checking length or digits.
 */
#include "core/pin_hash.h"

#include <QCryptographicHash>

QString hash_pin(const QString &pin)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}
