#pragma once

#include "core/database/rows.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

// Staff pick their name and type their PIN on the pad; the PIN is checked against that one
// account only. The dialog keeps its own dark look in both themes.
class LoginDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int MAX_PIN_LENGTH = 8;

    explicit LoginDialog(QWidget *parent = nullptr);

    // The user of an accepted login; nullopt before.
    std::optional<User> logged_in_user;

    // The pad's single handler: "Clear", "Enter" or a digit.
    void on_key(const QString &key);
    void try_login();

    QComboBox *user_list() const { return users_; }
    QLineEdit *pin_display() const { return pin_; }

private:
    void load_users();

    QComboBox *users_;
    QLineEdit *pin_;
};
