#pragma once

#include "core/database/rows.h"
#include "ui/shell/screen_entries.h"

#include <QList>
#include <QCoreApplication>
#include <QMainWindow>

#include <functional>

class QFrame;
class QPushButton;
class QStackedWidget;

// The window a user works in: a sidebar of the screens their permissions allow, and a content
// area holding exactly one screen, rebuilt on every choice.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    // `entries` are the screens in sidebar order; tests pass their own.
    MainWindow(const User &user, std::function<void()> on_logout,
               const QList<ScreenEntry> &entries = screen_entries(), QWidget *parent = nullptr);

    void navigate_to(const ScreenFactory &factory, const QString &label);
    void toggle_sidebar();
    void logout();
    void show_about();
    // Says that another till restored a backup onto the shared server, closes the window and
    // ends the program (quit_application).
    void close_for_restore();
    // What ends the program after close_for_restore (tests put their own).
    std::function<void()> quit_application = [] { QCoreApplication::exit(0); };

    // For the start-up loop and tests.
    const QList<ScreenEntry> &available_entries() const { return available_; }
    QList<QPushButton *> nav_buttons() const { return nav_buttons_; }
    // The entry labels of the nav buttons, in sidebar order.
    QStringList nav_labels() const;
    QWidget *current_screen() const;
    QFrame *sidebar() const { return sidebar_; }
    QString active_label() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void highlight(const QString &label);
    ScreenEntry landing_entry() const;

    User user_;
    std::function<void()> on_logout_;
    QList<ScreenEntry> available_;
    QList<QPushButton *> nav_buttons_;
    QFrame *sidebar_;
    QStackedWidget *content_;
    bool logging_out_ = false;
    bool closing_for_restore_ = false;
};
