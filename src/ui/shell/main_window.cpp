/*
 * Builds the window of one logged-in user: a sidebar with the screens the user's permissions
 * allow, and a stack that holds the current screen. A click leads to navigate_to, which has a
 * factory build the screen, drops the old one and marks the button. Screens are built anew each
 * time, so state kept only in a screen is lost on leaving it. Closing the window ends the program
 * unless logging_out_ or closing_for_restore_ was set first.
 */
#include "ui/shell/main_window.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/shared_changes.h"
#include "core/permissions.h"
#include "ui/shell/about_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/fields.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
// Has to equal the label in the screen entries, because navigate_to compares the two to decide
// whether the sidebar is hidden.
const QString SALE_LABEL = u"Sale (POS)"_s;

// A button caption treats "&" as a mnemonic marker; entry labels such as "Backup & Restore"
// show their ampersand literally. The label itself is kept as a property.
QPushButton *nav_button(const QString &label, QWidget *parent)
{
    auto *b = new QPushButton(literal_caption(label), parent);
    b->setObjectName(u"navButton"_s);
    b->setProperty("label", label);
    return b;
}

QString label_of(const QPushButton *b) { return b->property("label").toString(); }
} // namespace

MainWindow::MainWindow(const User &user, std::function<void()> on_logout,
                       const QList<ScreenEntry> &entries, QWidget *parent)
    : QMainWindow(parent), user_(user), on_logout_(std::move(on_logout))
{
    const QString role = capitalised_role(user_.role.value_or(QString()));
    QString title = u"%1 \u2014 POS \u2014 %2 (%3)"_s.arg(get_store_name(), user_.name, role);
    // Tills sharing one server tell which one this is.
    if (database_is_shared())
        title += u" \u2014 "_s + till_name();
    setWindowTitle(title);
    resize(1280, 760);

    auto *central = new QWidget(this);
    auto *row = new QHBoxLayout(central);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    sidebar_ = new QFrame(central);
    sidebar_->setObjectName(u"sidebar"_s);
    sidebar_->setFixedWidth(230);
    auto *column = new QVBoxLayout(sidebar_);
    column->setContentsMargins(0, 24, 0, 20);
    column->setSpacing(2);

    auto *header = new QLabel(user_.name, sidebar_);
    header->setObjectName(u"sidebarHeader"_s);
    header->setTextFormat(Qt::PlainText); // the name as typed, never as markup
    header->setWordWrap(true);
    column->addWidget(header);
    auto *sub = new QLabel(role, sidebar_);
    sub->setObjectName(u"sidebarSub"_s);
    sub->setTextFormat(Qt::PlainText);
    column->addWidget(sub);
    column->addSpacing(8);

    for (const ScreenEntry &entry : entries) {
        // A screen the user may not open gets no button and does not enter available_, so
        // landing_entry cannot pick it either.
        if (!user_has_permission(user_, entry.permission))
            continue;
        available_.append(entry);
        auto *b = nav_button(entry.label, sidebar_);
        // No button is active until navigate_to has succeeded once; until then active_label
        // returns an empty string.
        b->setProperty("active", false);
        // The click handler keeps copies, because entries is only a reference and the handler runs
        // long after the constructor.
        const ScreenFactory factory = entry.factory;
        const QString label = entry.label;
        connect(b, &QPushButton::clicked, this,
                guarded("sidebar", [this, factory, label] { navigate_to(factory, label); }));
        nav_buttons_.append(b);
        column->addWidget(b);
    }
    column->addStretch(1);
    // Logout and About Us share the look of the screen buttons but stay out of nav_buttons_, so
    // highlight and nav_labels pass over them.
    auto *logout_button = nav_button(u"Logout"_s, sidebar_);
    connect(logout_button, &QPushButton::clicked, this, guarded("logout", [this] { logout(); }));
    column->addWidget(logout_button);
    auto *about_button = nav_button(u"About Us"_s, sidebar_);
    connect(about_button, &QPushButton::clicked, this,
            guarded("about", [this] { show_about(); }));
    column->addWidget(about_button);

    content_ = new QStackedWidget(central);
    row->addWidget(sidebar_);
    row->addWidget(content_, 1);
    setCentralWidget(central);

    // This has to follow the setup above, as navigate_to uses the content stack, the sidebar and
    // its buttons. A user without a permitted screen gets an entry with no factory, and the
    // content area stays empty.
    const ScreenEntry landing = landing_entry();
    if (landing.factory)
        navigate_to(landing.factory, landing.label);

    // Where tills share a server, a backup restored at another one ends this one's work: what
    // it holds in memory (a cart, the catalogue, the open shift) belongs to the shop before.
    SharedChanges::instance().watch();
    connect(&SharedChanges::instance(), &SharedChanges::restored_elsewhere, this,
            guarded("restored at another till", [this] { close_for_restore(); }));
}

void MainWindow::close_for_restore()
{
    if (closing_for_restore_)
        return;
    // Set before the box opens, because events still run while it is shown and a second signal
    // would bring up a second notice. It also makes closeEvent leave the ending of the program to
    // quit_application below.
    closing_for_restore_ = true;
    prompter().information(this, u"Shop Restored"_s,
                           u"The shop's data was restored from a backup at another till.\n\n"
                           "The app will now close. Please reopen it."_s);
    close();
    quit_application();
}

ScreenEntry MainWindow::landing_entry() const
{
    if (user_.role == u"admin"_s) {
        // The outer loop runs over the preferences, so their order wins over the sidebar's: with
        // Store Setup and Reports both available, an admin lands on Store Setup. If none of them
        // is available, the first permitted screen is used, as for other roles.
        for (const QString &preferred :
             {u"Users & Permissions"_s, u"Store Setup"_s, u"Backup & Restore"_s, u"Reports"_s})
            for (const ScreenEntry &e : available_)
                if (e.label == preferred)
                    return e;
    }
    return available_.isEmpty() ? ScreenEntry{} : available_.front();
}

void MainWindow::navigate_to(const ScreenFactory &factory, const QString &label)
{
    QWidget *screen = nullptr;
    try {
        // The new screen is built before the old one is touched, so if the factory throws, the old
        // screen, its highlight and the sidebar stay as they were.
        screen = factory(user_, [this] { toggle_sidebar(); });
    } catch (const std::exception &e) {
        const std::string type = exception_type_name(e);
        std::fprintf(stderr, "Couldn't open '%s': %s: %s\n", label.toUtf8().constData(),
                     type.c_str(), e.what());
        std::fflush(stderr);
        prompter().critical(this, u"Screen Failed to Load"_s,
                            u"Couldn't open '%1':\n\n%2: %3\n\n"
                            "Details were also printed to the console/terminal."_s.arg(
                                label, QString::fromStdString(type), QString::fromUtf8(e.what())));
        return;
    }
    // The old screen goes once the current event (perhaps one of its own) has been handled.
    while (content_->count() > 0) {
        // Index 0 is enough, since removing a widget moves the rest down. removeWidget neither
        // hides nor deletes the screen, which is why both follow.
        QWidget *old = content_->widget(0);
        content_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    content_->addWidget(screen);
    content_->setCurrentWidget(screen);
    screen->show();
    highlight(label);
    // The sale screen opens with the sidebar hidden and can bring it back through its toggle.
    // Opening another screen shows the sidebar again, even if it had been toggled off.
    sidebar_->setVisible(label != SALE_LABEL);
}

void MainWindow::highlight(const QString &label)
{
    for (QPushButton *b : nav_buttons_) {
        b->setProperty("active", label_of(b) == label);
        // A style sheet rule that depends on a property is not applied again when the property
        // changes, so each button is restyled here.
        restyle(b);
    }
}

QString MainWindow::active_label() const
{
    for (QPushButton *b : nav_buttons_)
        if (b->property("active").toBool())
            return label_of(b);
    return {};
}

QStringList MainWindow::nav_labels() const
{
    QStringList out;
    for (const QPushButton *b : nav_buttons_)
        out << label_of(b);
    return out;
}

// Null while no screen has been opened.
QWidget *MainWindow::current_screen() const { return content_->currentWidget(); }

void MainWindow::toggle_sidebar() { sidebar_->setVisible(!sidebar_->isVisible()); }

void MainWindow::logout()
{
    // Set before close(), because closeEvent runs inside that call and reads the flag. Ending the
    // event loop is then left to on_logout_.
    logging_out_ = true;
    close();
    if (on_logout_)
        on_logout_();
}

void MainWindow::show_about()
{
    AboutDialog dialog(this);
    prompter().exec(dialog);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Closed any other way than by logging out (or for a restore, which ends it itself): the
    // program ends.
    if (!logging_out_ && !closing_for_restore_)
        QCoreApplication::exit(0);
}
