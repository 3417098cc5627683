#pragma once

#include "support/app_fixture.h"
#include "support/fake_prompter.h"

#include "core/database/rows.h"

#include <QStringList>

class QPushButton;
class QWidget;

// The push button with exactly this caption among the widget's descendants, or nullptr.
QPushButton *find_button(const QWidget *root, const QString &text);

// Presses login pad keys: digits, 'C' for "Clear", 'E' for "Enter".
void press_pad(const QWidget *login_dialog, const QString &keys);

// A fresh database with the permission catalogue and a scripted prompter installed.
class UiTest : public DbTest {
protected:
    FakePrompter prompts;

    // Adds an active user holding exactly these codes.
    User make_user(const QString &name, const QString &role, const QStringList &codes,
                   const QString &pin = QStringLiteral("1234"));
};
