#pragma once

#include "core/database/rows.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QCheckBox;
class QLineEdit;

// The modal supplier editor: add mode without a supplier, edit mode with the supplier as read
// by the caller. It validates nothing; the caller checks get_data() after Save.
class SupplierDialog final : public QDialog {
    Q_OBJECT
public:
    explicit SupplierDialog(QWidget *parent, const std::optional<Supplier> &supplier = std::nullopt);

    // name (trimmed, may be empty), contact_person, phone, email, address (trimmed, null when
    // empty), is_active.
    QVariantMap get_data() const;

private:
    QLineEdit *name_edit_ = nullptr;
    QLineEdit *contact_edit_ = nullptr;
    QLineEdit *phone_edit_ = nullptr;
    QLineEdit *email_edit_ = nullptr;
    QLineEdit *address_edit_ = nullptr;
    QCheckBox *active_check_ = nullptr;
};
