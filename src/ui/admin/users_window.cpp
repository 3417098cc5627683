/*
 * Lists the users and lets a permitted user add, edit, activate or deactivate them. Each action
 * checks the permission, validates the input or selection, calls the users service and reports a
 * refusal as a warning. When an action runs to its end, even after a service error, it reloads the
 * list from the service, so the table is not patched by hand. load_users keeps the current user by
 * id across the reload.
 */
#include "ui/admin/users_window.h"

#include "core/permissions.h"
#include "services/admin/users.h"
#include "ui/admin/user_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString MISSING_DATA = u"Missing Data"_s;
const QString DUPLICATE_PIN = u"Duplicate PIN"_s;
const QString NOT_ALLOWED = u"Not Allowed"_s;
const QString INVALID_PIN = u"Invalid PIN"_s;
const QString INVALID_PIN_TEXT =
    u"A PIN must be 1 to 8 digits (0-9): the login pad can type nothing else."_s;
const QString LOCKOUT_TEXT =
    u"This change would leave no active user who can manage users and permissions, so nobody "
    "could ever manage accounts again. Keep at least one active account with \"Manage Users & "
    "Permissions\"."_s;

// Translates the editor's map into the service's structure. The keys must match those of
// UserDialog::get_data, because a missing key silently gives an empty string or false.
users::UserData user_data(const QVariantMap &data)
{
    users::UserData out;
    out.name = data.value(u"name"_s).toString();
    out.pin = data.value(u"pin"_s).toString();
    out.role = data.value(u"role"_s).toString();
    out.is_active = data.value(u"is_active"_s).toBool();
    const QStringList codes = data.value(u"permission_codes"_s).toStringList();
    // Becomes a set, so the order of the ticked codes is dropped.
    out.permission_codes = QSet<QString>(codes.begin(), codes.end());
    return out;
}

QString error_text(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

UsersWindow::UsersWindow(const User &user, QWidget *parent) : QWidget(parent), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Users & Permissions"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    auto *buttons = new QHBoxLayout;
    // The inner lambda copies this and the method pointer, because it outlives the helper and its
    // parameters. Routing all three buttons through here gives each one the same guard, with its
    // own context for the error output.
    const auto add_button = [&](const QString &caption, const char *context,
                                void (UsersWindow::*action)()) {
        auto *b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this,
                guarded(context, [this, action] { (this->*action)(); }));
        buttons->addWidget(b);
    };
    add_button(u"Add User"_s, "add user", &UsersWindow::add_user);
    add_button(u"Edit Selected (Permissions/Role/PIN)"_s, "edit user", &UsersWindow::edit_user);
    add_button(u"Activate/Deactivate Selected"_s, "toggle user", &UsersWindow::toggle_active);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The number and order of these headings must match the values added for each row in
    // load_users.
    model_ = new RecordTableModel(
        {u"Name"_s, u"Role Template"_s, u"Active"_s, u"Permission Count"_s}, this);
    table_ = make_record_view(model_);
    stretch_columns(table_, {0});
    layout->addWidget(table_);
    load_users();
}

// Rebuilds the whole table. The current id is read first, because it can no longer be looked up
// once the rows are replaced.
void UsersWindow::load_users()
{
    // The user that was current stays current, so that actions can follow one another.
    const auto kept = selected_user_id();
    RecordRows rows(model_->columnCount());
    for (const users::UserListRow &u : users::list_users())
        rows.add_row(u.id)
            .add(u.name)
            .add(capitalised_role(u.role))
            .add(u.is_active ? u"Yes" : u"No")
            .add(QString::number(u.permission_count));
    model_->set_rows(std::move(rows));
    // Does nothing if no user was current. The search goes by id, so a user who moved from row 2
    // to row 5 is still found, and one who is gone is simply not reselected.
    for (int r = 0; kept && r < model_->rowCount(); ++r) {
        if (model_->record_id(r) == *kept) {
            table_->setCurrentIndex(model_->index(r, 0));
            break;
        }
    }
}

std::optional<int64_t> UsersWindow::selected_user_id() const { return current_record_id(*table_); }

bool UsersWindow::still_allowed()
{
    // The screen may have been opened before the user's own grants were changed.
    return permission_granted(this, user_, u"users.manage"_s, u"manage users"_s);
}

void UsersWindow::add_user()
{
    if (!still_allowed())
        return;
    UserDialog dialog(this);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return;
    const users::UserData data = user_data(dialog.get_data());
    // A new user has no earlier PIN to keep, so unlike in edit_user an empty one is refused here.
    if (data.name.isEmpty() || data.pin.isEmpty()) {
        prompter().warning(this, MISSING_DATA, u"Name and PIN are required for a new user."_s);
        return;
    }
    // Checked before the service is called, since a PIN the login pad cannot type would lock its
    // owner out.
    if (!users::is_typable_pin(data.pin)) {
        prompter().warning(this, INVALID_PIN, INVALID_PIN_TEXT);
        return;
    }
    try {
        // A duplicate is an ordinary outcome and not an exception; it returns early because the
        // list has not changed.
        if (users::add_user(data) == users::SaveOutcome::DuplicatePin) {
            prompter().warning(this, DUPLICATE_PIN,
                               u"That PIN is already in use by another user."_s);
            return;
        }
    } catch (const std::exception &e) {
        // Carries on to the reload, so the table shows what is stored after the error.
        prompter().critical(this, u"Error"_s, u"Could not save user: %1"_s.arg(error_text(e)));
    }
    load_users();
}

void UsersWindow::edit_user()
{
    const auto id = selected_user_id();
    // The selection is tested first, so a click with no current row ends quietly without a
    // permission check.
    if (!id || !still_allowed())
        return;
    // The question warns that a change of role, grants or PIN would hit the account in use.
    if (*id == user_.id &&
        !prompter().question(this, u"Edit Own Account"_s,
                             u"You're editing your own account. Continue?"_s))
        return;
    // Read, close the session, then show the editor: nothing stays locked while it waits.
    const auto user = users::find_user(*id);
    // The list may be out of date: a user removed since it was loaded is not found, and the reload
    // takes the row away.
    if (!user) {
        load_users();
        return;
    }
    // These are the codes held by the edited user, not by the user at the screen; they decide
    // which boxes start ticked.
    const QSet<QString> codes = get_user_permission_codes(*user);
    UserDialog dialog(this, user, codes);
    if (prompter().exec(dialog) == QDialog::Accepted) {
        const users::UserData data = user_data(dialog.get_data());
        if (data.name.isEmpty()) {
            prompter().warning(this, MISSING_DATA, u"Name is required."_s);
            return;
        }
        // A blank PIN is let through, as the editor offers it for keeping the current one. A PIN
        // that was typed must meet the same rule as for a new user.
        if (!data.pin.isEmpty() && !users::is_typable_pin(data.pin)) {
            prompter().warning(this, INVALID_PIN, INVALID_PIN_TEXT);
            return;
        }
        try {
            // Both refusals return before the reload; Saved leaves the switch and goes on to it.
            switch (users::update_user(*id, data)) {
            case users::SaveOutcome::DuplicatePin:
                prompter().warning(this, DUPLICATE_PIN, u"That PIN is already in use."_s);
                return;
            case users::SaveOutcome::NoUserManagerLeft:
                prompter().warning(this, NOT_ALLOWED, LOCKOUT_TEXT);
                return;
            case users::SaveOutcome::Saved:
                break;
            }
        } catch (const std::exception &e) {
            prompter().critical(this, u"Error"_s,
                                u"Could not save user: %1"_s.arg(error_text(e)));
        }
    }
    load_users();
}

void UsersWindow::toggle_active()
{
    const auto id = selected_user_id();
    if (!id || !still_allowed())
        return;
    // Refused whatever the account's state, so users cannot shut themselves out with this button.
    if (*id == user_.id) {
        prompter().warning(this, NOT_ALLOWED, u"You cannot deactivate your own account."_s);
        return;
    }
    try {
        // The service decides whether the switch would leave nobody able to manage users, because
        // the table shows only a permission count and not which permissions are held.
        if (users::toggle_user_active(*id) == users::SaveOutcome::NoUserManagerLeft) {
            prompter().warning(this, NOT_ALLOWED, LOCKOUT_TEXT);
            return;
        }
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not update user: %1"_s.arg(error_text(e)));
    }
    // Shows the new state, and keeps the same user current, so a second click switches that user
    // back.
    load_users();
}
