#pragma once

#include <QString>

// A stored timestamp ("YYYY-MM-DD HH:MM:SS.ffffff", UTC) shown as stored, unconverted: to the
// minute ("YYYY-MM-DD HH:MM") or as its date ("YYYY-MM-DD"). Shorter texts are shown whole.
inline QString stored_minute_text(const QString &stored)
{
    return stored.left(16);
}
inline QString stored_date_text(const QString &stored)
{
    return stored.left(10);
}
