#pragma once

#include "core/database/rows.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Session;

struct PermissionDef {
    QString code;
    QString name;
    QString description;
};

// The 15 permission codes in catalogue order (the order of the user editor's boxes).
const QList<PermissionDef> &PERMISSIONS();

struct RoleTemplate {
    QString role;
    QStringList codes;
};

// "admin", "manager", "cashier", in the order the user editor offers them.
const QList<RoleTemplate> &ROLE_TEMPLATES();

// The codes of a role template; no codes for a name that is not a template.
QStringList role_template_codes(const QString &role);

// Role text as shown: first letter upper case, the rest lower case ("admin" gives "Admin").
QString capitalised_role(const QString &role);

// Adds a permissions row for every catalogue code that has none; never updates a row.
// Uses the given session and leaves it open, or opens and closes its own.
void seed_permissions(Session *session = nullptr);

// Replaces the user's grants with the role's template and commits. The user must have an id.
void grant_role_template(Session &session, const User &user, const QString &role);

// True when the user (null: nobody) holds the code. Reads only user_permissions.
bool user_has_permission(const User *user, const QString &code, Session *session = nullptr);
bool user_has_permission(const User &user, const QString &code, Session *session = nullptr);

// Every code the user holds.
QSet<QString> get_user_permission_codes(const User &user, Session *session = nullptr);
