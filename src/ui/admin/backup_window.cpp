/*
 * Lets a permitted user save a backup to a chosen file or restore one over the current data. Both
 * paths check the permission, ask for a file and hand the work to the progress dialog, which
 * returns an exception pointer that is rethrown here only to choose the message. A restore also
 * asks for confirmation and closes the process connection before it starts. It ends the program on
 * success, and on failure only if the database had already been replaced.
 */
#include "ui/admin/backup_window.h"

#include "core/currency.h"
#include "core/database/connection.h"
#include "ui/admin/backup_progress_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString FILTER = u"Backup Files (*.zip)"_s;
const QString RESTORE_FAILED = u"Restore Failed"_s;

QLabel *wrapped_label(const QString &text, const QString &style)
{
    // The label has no parent yet; the layout it is added to gives it one.
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style);
    return label;
}

QPushButton *big_button(const QString &caption, const QString &colour)
{
    auto *b = new QPushButton(caption);
    b->setStyleSheet(
        u"background-color: %1; padding: 14px; font-size: 13px;"_s.arg(colour));
    return b;
}

QString error_text(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

// The quit action is a replaceable member, set by default to leave the event loop with status 0.
// The user is kept so that the permission can be checked at each action, not just when the screen
// opens.
BackupWindow::BackupWindow(const User &user, QWidget *parent)
    : QWidget(parent), quit_application([] { QCoreApplication::exit(0); }), user_(user)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Backup & Restore"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);
    layout->addWidget(wrapped_label(
        u"A backup is a single .zip file containing your entire database (products, sales, "
        "customers, users, everything) plus product images. Store backups somewhere safe "
        "\u2014 a USB drive or cloud folder, not just this PC."_s,
        u"color: #8b95a3; font-size: 9.5pt; margin-top: 8px; margin-bottom: 16px;"_s));
    auto *backup = big_button(u"Create Backup\u2026"_s, u"#16a34a"_s);
    // The click passes a bool that this lambda does not take; guarded then calls it without
    // arguments.
    connect(backup, &QPushButton::clicked, this, guarded("create backup", [this] { do_backup(); }));
    layout->addWidget(backup);
    layout->addSpacing(10);
    layout->addWidget(wrapped_label(
        u"Restoring REPLACES all current data with whatever is in the backup file. Your current "
        "data is automatically saved as a safety backup first, so this can always be undone "
        "\u2014 but it's still not something to click casually."_s,
        u"color: #f87171; font-size: 9.5pt; margin-top: 8px; margin-bottom: 8px;"_s));
    auto *restore = big_button(u"Restore From Backup\u2026"_s, u"#dc2626"_s);
    connect(restore, &QPushButton::clicked, this,
            guarded("restore backup", [this] { do_restore(); }));
    layout->addWidget(restore);
    layout->addStretch();
}

bool BackupWindow::still_allowed()
{
    return permission_granted(this, user_, u"backup.manage"_s, u"back up or restore"_s);
}

std::exception_ptr BackupWindow::run_with_progress(
    const QString &title, const std::function<void(const BackupProgressFn &)> &work)
{
    // The dialog lives on the stack for one run, which is enough because run waits for the worker
    // before it returns.
    BackupProgressDialog dialog(this, title);
    return dialog.run(work, progress_observer);
}

void BackupWindow::do_backup()
{
    if (!still_allowed())
        return;
    const QString proposed =
        QDir(QDir::home().filePath(u"Desktop"_s)).filePath(default_backup_filename());
    QString path = prompter().get_save_file_name(this, u"Save Backup"_s, proposed, FILTER);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    // The suffix test ignores case: "shop" becomes "shop.zip", while "shop.ZIP" stays as it is.
    if (!path.endsWith(u".zip"_s, Qt::CaseInsensitive))
        path += u".zip"_s;
    // Capturing path by reference works because this call blocks until the worker has finished
    // with it.
    const auto error = run_with_progress(u"Creating Backup"_s, [&](const BackupProgressFn &p) {
        create_backup(path, p);
    });
    if (error) {
        try {
            // An exception pointer cannot be inspected directly, so it is thrown again to reach
            // its type and text. Something that is not a std::exception passes this handler and
            // ends in the guarded wrapper of the button.
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            prompter().critical(this, u"Backup Failed"_s,
                                u"Could not create backup:\n%1"_s.arg(error_text(e)));
        }
        return;
    }
    prompter().information(this, u"Backup Created"_s, u"Backup saved to:\n%1"_s.arg(path));
}

void BackupWindow::do_restore()
{
    if (!still_allowed())
        return;
    const QString path =
        prompter().get_open_file_name(this, u"Select Backup File"_s, QString(), FILTER);
    if (path.isEmpty())
        return;
    // The question comes before the connection is closed, so a refusal leaves everything as it
    // was.
    if (!prompter().warning_question(
            this, u"Confirm Restore"_s,
            u"This will REPLACE all current data (products, sales, users, everything) with the "
            "contents of this backup.\n\nYour current data will be safety-backed-up "
            "automatically before this happens.\n\nThe app will close after restoring \u2014 "
            "you'll need to reopen it. Continue?"_s))
        return;
    // The restore writes pos.db through a connection of its own; the process connection holds
    // no session here and is closed, so that nothing read before the restore is used after it.
    close_db_connection();
    // Filled on the worker thread and read only after run_with_progress has returned. It stays
    // empty if restore_backup throws; the failure text takes its path from the exception instead.
    QString safety_path;
    const auto error = run_with_progress(u"Restoring Backup"_s, [&](const BackupProgressFn &p) {
        safety_path = restore_backup(path, p);
    });
    // Done after success and failure alike, since a failed restore may still have replaced the
    // database and with it the currency.
    forget_currency_symbol();
    if (error) {
        try {
            // The first matching handler wins, so the two specific types stand before the general
            // one, whose text promises unchanged data. An error raised once data has been changed
            // must therefore arrive as RestoreIncompleteError.
            std::rethrow_exception(error);
        } catch (const BackupValidationError &e) {
            prompter().critical(this, RESTORE_FAILED, e.message());
        } catch (const RestoreIncompleteError &e) {
            QString text = u"Could not restore backup:\n%1\n\nThe restore is incomplete. Your "
                           "data from before it was saved to:\n%2\n\nRestore that file to bring "
                           "it back."_s.arg(e.message(), e.safety_backup_path);
            // The same flag adds the closing notice here and triggers the quit below, so the two
            // must stay in step. If the database was not replaced, the program keeps running.
            if (e.database_replaced)
                text += u"\n\nThe app will now close. Please reopen it."_s;
            prompter().critical(this, RESTORE_FAILED, text);
            if (e.database_replaced)
                quit_application();
        } catch (const std::exception &e) {
            prompter().critical(this, RESTORE_FAILED,
                                u"Could not restore backup:\n%1\n\nYour original data has not "
                                "been modified."_s.arg(error_text(e)));
        }
        return;
    }
    prompter().information(this, u"Restore Complete"_s,
                           u"Data restored successfully.\n\nYour previous data was saved to:\n%1"
                           "\n\nThe app will now close. Please reopen it."_s.arg(safety_path));
    // Comes after the message, so the user has seen where the safety backup lies before the
    // program ends.
    quit_application();
}
