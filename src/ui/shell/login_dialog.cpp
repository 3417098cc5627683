#include "ui/shell/login_dialog.h"

#include "core/database/mapper.h"
#include "core/pin_hash.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/fields.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// The dialog's whole look in one style sheet, parsed once for all its widgets (a sheet per
// widget would be parsed and matched again for each of them while the login window is being
// shown at start-up). Everything without a background of its own takes the dialog's. Its message
// boxes ("Enter PIN", "Login Failed") take that dark background too, so their text and buttons
// get light colours here: the light theme's dark text would not be readable on it. The user
// list's highlight comes from the box's selection colours, and its open list is a popup window
// of its own: both are set here, or the light theme's would show through.
const QString LOGIN_STYLE =
    u"QWidget { background: #161f2b; } "
    "QMessageBox QLabel { background: transparent; color: #e5e7eb; } "
    "QMessageBox QPushButton { background: #3b82f6; color: white; border: none; "
    "border-radius: 6px; padding: 8px 16px; font-weight: 600; } "
    "QLabel#loginTitle { font-size: 20px; font-weight: 700; color: white; margin-bottom: 4px; } "
    "QLabel#loginSubtitle { font-size: 10.5pt; color: #8b95a3; margin-bottom: 4px; } "
    "QComboBox#loginUsers { font-size: 13px; padding: 8px; background: #1f2a3a; color: white; "
    "border: 1px solid #2c3a4d; border-radius: 6px; selection-background-color: #2c3a4d; "
    "selection-color: white; } "
    "QComboBoxPrivateContainer, QComboBoxPrivateContainer QWidget { background: #1f2a3a; "
    "color: white; border: 1px solid #2c3a4d; } "
    "QLineEdit#loginPin { font-size: 24px; padding: 12px; border-radius: 8px; "
    "background: #1f2a3a; color: white; border: 1px solid #2c3a4d; } "
    "QPushButton#loginDigit { font-size: 17px; font-weight: 600; background: #1f2a3a; "
    "color: white; border-radius: 8px; } "
    "QPushButton#loginClear { font-size: 15px; font-weight: 700; background: #ef4444; "
    "color: white; border-radius: 8px; } "
    "QPushButton#loginEnter { font-size: 15px; font-weight: 700; background: #16a34a; "
    "color: white; border-radius: 8px; }"_s;
} // namespace

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(u"Larkspan POS Login"_s);
    setFixedSize(340, 560);
    setStyleSheet(LOGIN_STYLE);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(30, 30, 30, 30);
    layout->setSpacing(14);

    auto *title = new QLabel(u"Larkspan POS Login"_s, this);
    title->setObjectName(u"loginTitle"_s);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *subtitle = new QLabel(u"Select your name and enter your PIN"_s, this);
    subtitle->setObjectName(u"loginSubtitle"_s);
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);

    users_ = new QComboBox(this);
    users_->setObjectName(u"loginUsers"_s);
    size_combo_to(users_, 20);
    layout->addWidget(users_);

    pin_ = new QLineEdit(this);
    pin_->setObjectName(u"loginPin"_s);
    pin_->setReadOnly(true);
    pin_->setAlignment(Qt::AlignCenter);
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(pin_);

    auto *pad = new QGridLayout();
    pad->setSpacing(10);
    const QStringList keys = {u"1"_s, u"2"_s, u"3"_s,     u"4"_s, u"5"_s, u"6"_s,
                              u"7"_s, u"8"_s, u"9"_s, u"Clear"_s, u"0"_s, u"Enter"_s};
    for (int i = 0; i < keys.size(); ++i) {
        const QString key = keys[i];
        auto *button = new QPushButton(key, this);
        button->setObjectName(key == u"Clear"_s   ? u"loginClear"_s
                              : key == u"Enter"_s ? u"loginEnter"_s
                                                  : u"loginDigit"_s);
        button->setFixedHeight(52);
        // Only pointer or touch presses reach the pad; the keyboard does not.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                guarded("login pad", [this, key] { on_key(key); }));
        pad->addWidget(button, i / 3, i % 3);
    }
    layout->addLayout(pad);

    load_users();
}

void LoginDialog::load_users()
{
    auto s = get_session();
    for (const User &u : dbmap::select<User>(s, "WHERE is_active = 1 ORDER BY name, id"))
        users_->addItem(u.name, QVariant::fromValue<qlonglong>(u.id));
    if (users_->count() > 0)
        users_->setCurrentIndex(0);
}

void LoginDialog::on_key(const QString &key)
{
    if (key == u"Clear"_s) {
        pin_->clear();
    } else if (key == u"Enter"_s) {
        try_login();
    } else if (pin_->text().size() < MAX_PIN_LENGTH) {
        pin_->setText(pin_->text() + key);
    }
}

void LoginDialog::try_login()
{
    if (users_->currentIndex() < 0) {
        prompter().warning(this, u"No Users"_s, u"No active user accounts exist yet."_s);
        return;
    }
    const int64_t user_id = users_->currentData().toLongLong();
    const QString pin = pin_->text();
    if (pin.isEmpty()) {
        prompter().warning(this, u"Enter PIN"_s, u"Enter your PIN."_s);
        return;
    }
    std::optional<User> found;
    {
        auto s = get_session();
        const auto rows = dbmap::select<User>(
            s, "WHERE id = ? AND pin_hash = ? AND is_active = 1", user_id, hash_pin(pin));
        if (!rows.empty())
            found = rows.front();
    }
    if (found) {
        logged_in_user = std::move(found);
        accept();
        return;
    }
    prompter().warning(this, u"Login Failed"_s, u"Incorrect PIN for this user. Try again."_s);
    pin_->clear();
}
