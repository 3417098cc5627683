#pragma once

#include "core/database/rows.h"

#include <QString>

class QWidget;

// A screen's sidebar entry is shown from the grants read at login; an action re-checks the grant
// when it runs, so a code taken away since then stops it. Shows a warning "Access Denied" and
// returns false when the user no longer holds the code.
bool permission_granted(QWidget *parent, const User &user, const QString &code);
