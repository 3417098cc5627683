#pragma once

#include "core/database/rows.h"

#include <QString>

class QWidget;

// A screen's sidebar entry is shown from the grants read at login; an action re-checks the grant
// when it runs, so a code taken away since then stops it. When the user no longer holds the
// code, shows a warning "Access Denied", "You no longer have permission to {action}." and
// returns false. `action` is worded to follow "permission to" ("manage customers").
bool permission_granted(QWidget *parent, const User &user, const QString &code,
                        const QString &action);
