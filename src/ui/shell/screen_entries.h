#pragma once

#include "core/database/rows.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

using SidebarToggle = std::function<void()>;

// Builds one screen for the logged-in user; the sale screen also receives the sidebar toggle.
using ScreenFactory = std::function<QWidget *(const User &, const SidebarToggle &)>;

struct ScreenEntry {
    QString label;      // the sidebar caption
    QString permission; // the code a user must hold to see the entry
    ScreenFactory factory;
};

// The main window's screens in sidebar order. Only screens that exist are listed.
const QList<ScreenEntry> &screen_entries();
