#pragma once

#include "core/database/rows.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>

class QCheckBox;
class QLineEdit;

// The modal customer editor: add form without a customer, edit form with the customer as read
// by the caller. It validates nothing; the caller checks get_data() after Save.
class CustomerDialog final : public QDialog {
    Q_OBJECT
public:
    explicit CustomerDialog(QWidget *parent, const std::optional<Customer> &customer = std::nullopt);

    // name (trimmed, may be empty), phone, email, address (trimmed, null when empty), is_active.
    QVariantMap get_data() const;

private:
    QLineEdit *name_edit_ = nullptr;
    QLineEdit *phone_edit_ = nullptr;
    QLineEdit *email_edit_ = nullptr;
    QLineEdit *address_edit_ = nullptr;
    QCheckBox *active_check_ = nullptr;
};
