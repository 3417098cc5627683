#pragma once

#include "core/database/rows.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// The Store Setup screen: address and contacts, currency and receipt printer of the store
// profile (row 1 of store_settings), and the register's options: blind count, the cash drawer
// and the scale-label prefixes. The store name is shown but belongs to the installation; the
// theme, kept in the same row, is never changed here.
class StoreSettingsWindow final : public QWidget {
    Q_OBJECT
public:
    explicit StoreSettingsWindow(const User &user, QWidget *parent = nullptr);

    void load_settings();
    void save_settings();

    QComboBox *currency_combo() const { return currency_combo_; }
    QComboBox *printer_combo() const { return printer_combo_; }
    QLabel *printer_hint() const { return printer_hint_; }
    QCheckBox *blind_count_check() const { return blind_count_check_; }
    QCheckBox *drawer_check() const { return drawer_check_; }
    // Row r is prefix 20 + r; its combo holds "" (not used), "price" or "weight".
    QComboBox *scale_prefix_combo(int prefix) const;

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
    QCheckBox *blind_count_check_ = nullptr;
    QCheckBox *drawer_check_ = nullptr;
    QTableWidget *scale_table_ = nullptr;
};
