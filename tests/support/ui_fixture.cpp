#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "core/pin_hash.h"

#include <QPushButton>

QPushButton *find_button(const QWidget *root, const QString &text)
{
    for (auto *b : root->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void press_pad(const QWidget *login_dialog, const QString &keys)
{
    for (QChar k : keys) {
        const QString text = k == u'C' ? QStringLiteral("Clear")
                             : k == u'E' ? QStringLiteral("Enter")
                                         : QString(k);
        QPushButton *b = find_button(login_dialog, text);
        EXPECT_NE(b, nullptr) << text.toStdString();
        if (b)
            b->click();
    }
}

User UiTest::make_user(const QString &name, const QString &role, const QStringList &codes,
                       const QString &pin)
{
    auto s = get_session();
    User u;
    u.name = name;
    u.role = role;
    u.pin_hash = hash_pin(pin);
    u.is_active = true;
    dbmap::insert(s, u);
    for (const QString &code : codes) {
        const auto pid =
            dbmap::scalar<int64_t>(s, "SELECT id FROM permissions WHERE code = ?", code);
        EXPECT_TRUE(pid.has_value()) << code.toStdString();
        if (!pid)
            continue;
        UserPermission g;
        g.user_id = u.id;
        g.permission_id = *pid;
        dbmap::insert(s, g);
    }
    s.commit();
    return *dbmap::find<User>(s, u.id);
}
