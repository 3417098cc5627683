/*
 * Builds the form for adding or editing a user and turns its state into a map of values. Picking a
 * role ticks the permission boxes of its template, after which they can be changed one by one; the
 * boxes, not the role, decide which codes are returned. The code of each box travels in its "code"
 * property, which filling, templates and get_data all rely on. The role signal is connected only
 * once the starting state is in place.
 */
#include "ui/admin/user_dialog.h"

#include "core/permissions.h"
#include "ui/widgets/fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

UserDialog::UserDialog(QWidget *parent, const std::optional<User> &user,
                       const QSet<QString> &granted_codes)
    : QDialog(parent)
{
    setWindowTitle(user ? u"Edit User"_s : u"Add User"_s);
    resize(450, 550);
    auto *layout = new QVBoxLayout(this);

    auto *form = new QFormLayout;
    name_edit_ = new QLineEdit(user ? user->name : QString());
    form->addRow(u"Name"_s, name_edit_);
    pin_edit_ = new QLineEdit;
    pin_edit_->setEchoMode(QLineEdit::Password);
    // The stored PIN is never put into the field. When editing, an empty field therefore means no
    // change, which the caller has to tell apart from a missing PIN.
    pin_edit_->setPlaceholderText(user ? u"Leave blank to keep current PIN"_s
                                       : u"1-8 digit PIN"_s);
    form->addRow(u"PIN"_s, pin_edit_);
    role_combo_ = new QComboBox;
    size_combo_to(role_combo_, 16);
    // The caption is capitalised for reading; the data keeps the role as stored and is what
    // lookups and get_data use.
    for (const RoleTemplate &t : ROLE_TEMPLATES())
        role_combo_->addItem(capitalised_role(t.role), t.role);
    // A new user starts as cashier. An existing user without a role gets the empty string, which
    // appears below as "(none)".
    const QString role = user ? user->role.value_or(QString()) : u"cashier"_s;
    // A stored role that is none of the templates stays the user's role unless changed here:
    // it is offered as it is, so saving never turns it into the first template.
    if (role_combo_->findData(role) < 0)
        role_combo_->addItem(role.isEmpty() ? u"(none)"_s : capitalised_role(role), role);
    role_combo_->setCurrentIndex(std::max(0, role_combo_->findData(role)));
    form->addRow(u"Role Template"_s, role_combo_);
    active_check_ = new QCheckBox(u"Active"_s);
    // An absent active flag shows as unticked, while a new user starts active.
    active_check_->setChecked(user ? user->is_active.value_or(false) : true);
    form->addRow(active_check_);
    layout->addLayout(form);

    auto *group = new QGroupBox(u"Permissions (fine-tune as needed)"_s);
    auto *boxes = new QVBoxLayout(group);
    for (const PermissionDef &p : PERMISSIONS()) {
        auto *box = new QCheckBox(literal_caption(p.name));
        box->setToolTip(p.description);
        // Connects the box to its permission, since the caption is only for display.
        box->setProperty("code", p.code);
        boxes->addWidget(box);
        permission_boxes_ << box;
    }
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(group);
    layout->addWidget(scroll, 1);

    if (user) {
        // Each box is set from the codes the user holds, even where they differ from the role's
        // template.
        for (QCheckBox *box : permission_boxes_)
            box->setChecked(granted_codes.contains(box->property("code").toString()));
    } else {
        // Called directly because the role signal is not connected yet.
        apply_role_template();
    }
    // Connected after the boxes are filled, so that loading a user keeps their own grants.
    connect(role_combo_, &QComboBox::currentIndexChanged, this, &UserDialog::apply_role_template);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void UserDialog::apply_role_template()
{
    const QString role = role_combo_->currentData().toString();
    const auto &templates = ROLE_TEMPLATES();
    if (std::none_of(templates.begin(), templates.end(),
                     [&](const RoleTemplate &t) { return t.role == role; }))
        return; // a role of its own has no template: the boxes stay as they are
    const QStringList codes = role_template_codes(role);
    // Sets and clears every box, so changes made by hand are lost when another template is chosen.
    for (QCheckBox *box : permission_boxes_)
        box->setChecked(codes.contains(box->property("code").toString()));
}

QVariantMap UserDialog::get_data() const
{
    QStringList codes;
    for (const QCheckBox *box : permission_boxes_)
        if (box->isChecked())
            codes << box->property("code").toString();
    // Callers read these values by key, so a renamed key would reach them as an empty value and
    // not as an error.
    return {
        {u"name"_s, name_edit_->text().trimmed()},
        {u"pin"_s, pin_edit_->text().trimmed()},
        {u"role"_s, role_combo_->currentData().toString()},
        {u"is_active"_s, active_check_->isChecked()},
        {u"permission_codes"_s, codes},
    };
}
