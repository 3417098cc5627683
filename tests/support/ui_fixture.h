#pragma once

#include "support/app_fixture.h"
#include "support/fake_prompter.h"

#include "core/database/rows.h"

#include <QStringList>

// A fresh database with the permission catalogue and a scripted prompter installed.
class UiTest : public DbTest {
protected:
    FakePrompter prompts;

    // Adds an active user holding exactly these codes.
    User make_user(const QString &name, const QString &role, const QStringList &codes,
                   const QString &pin = QStringLiteral("1234"));
};
