#pragma once

#include "core/database/rows.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

// The Store Setup screen: address and contacts, currency and receipt printer of the store
// profile (row 1 of store_settings). The store name is shown but belongs to the installation;
// the theme, kept in the same row, is never changed here.
class StoreSettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit StoreSettingsWindow(const User &user, QWidget *parent = nullptr);

    void load_settings();
    void save_settings();

    QComboBox *currency_combo() const { return currency_combo_; }
    QComboBox *printer_combo() const { return printer_combo_; }
    QLabel *printer_hint() const { return printer_hint_; }

private:
    User user_;
    QLineEdit *store_name_edit_ = nullptr;
    QLineEdit *address_edit_ = nullptr;
    QLineEdit *city_edit_ = nullptr;
    QLineEdit *country_edit_ = nullptr;
    QLineEdit *phone_edit_ = nullptr;
    QLineEdit *email_edit_ = nullptr;
    QLineEdit *website_edit_ = nullptr;
    QComboBox *currency_combo_ = nullptr;
    QComboBox *printer_combo_ = nullptr;
    QLabel *printer_hint_ = nullptr;
};
