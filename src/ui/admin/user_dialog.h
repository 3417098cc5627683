#pragma once

#include "core/database/rows.h"

#include <QDialog>
#include <QList>
#include <QSet>
#include <QVariantMap>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;

// The modal user editor: the add form without a user, the edit form with the user and the
// codes they hold, both read by the caller before the dialog is shown (no database session
// stays open while it waits). It validates nothing; the caller checks get_data() after Save.
class UserDialog final : public QDialog {
    Q_OBJECT
public:
    explicit UserDialog(QWidget *parent, const std::optional<User> &user = std::nullopt,
                        const QSet<QString> &granted_codes = {});

    // Ticks exactly the boxes of the chosen role's template.
    void apply_role_template();

    // name (trimmed), pin (trimmed, may be empty), role (template name), is_active (bool),
    // permission_codes (QStringList of the ticked codes, in catalogue order).
    QVariantMap get_data() const;

    QComboBox *role_combo() const { return role_combo_; }
    // One box per catalogue entry, in catalogue order; each carries its code as "code".
    const QList<QCheckBox *> &permission_boxes() const { return permission_boxes_; }

private:
    QLineEdit *name_edit_ = nullptr;
    QLineEdit *pin_edit_ = nullptr;
    QComboBox *role_combo_ = nullptr;
    QCheckBox *active_check_ = nullptr;
    QList<QCheckBox *> permission_boxes_;
};
