/*
 * Runs the backup and restore screen against the fixture's database and picture folder. A test
 * first queues its answers in prompts: file names, yes or no, and a function that runs in place of
 * a dialog's event loop. It then calls do_backup() or do_restore(), which use up those queues, and
 * afterwards reads the recorded messages, the zip files and the database. Restore tests start from
 * backup_of_new_shop(), which leaves a zip with the city "New" and live data with the city "Old",
 * so the city alone tells which data is live. Quitting is replaced by a counter, except in the
 * last test, which runs the whole program.
 */
#include "support/backup_tools.h"
#include "support/ui_fixture.h"

#include "core/app_paths.h"
#include "core/currency.h"
#include "core/database/connection.h"
#include "core/database/mapper.h"
#include "ui/admin/backup_progress_dialog.h"
#include "ui/admin/backup_window.h"
#include "ui/shell/login_loop.h"
#include "ui/shell/main_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Compared as a whole, so a change of wording on the screen, even of a line break, has to be made
// here too.
const QString CONFIRM_TEXT =
    u"This will REPLACE all current data (products, sales, users, everything) with the contents "
    "of this backup.\n\nYour current data will be safety-backed-up automatically before this "
    "happens.\n\nThe app will close after restoring \u2014 you'll need to reopen it. Continue?"_s;

// What the progress dialog showed while its work ran.
struct Watched {
    QString title;
    // Holds changes of the label, not polls: a text is added only when it differs from the last
    // one. A text that is replaced between two polls is missed.
    QStringList statuses;
    bool stayed_open_on_escape = false;
    bool accepted = false;
};

// Lets the progress dialog's event loop run until its work has ended, as the real exec() does.
std::function<void(QDialog &)> watch(Watched *seen)
{
    // Keeps the bare pointer, so the Watched has to outlive the action that opens the dialog. The
    // tests declare it as a local just before that action.
    return [seen](QDialog &d) {
        // A reference cast throws std::bad_cast if some other dialog was opened, so the wrong
        // dialog cannot pass as this one.
        auto &p = dynamic_cast<BackupProgressDialog &>(d);
        seen->title = p.windowTitle();
        p.reject(); // Escape must not end a running backup
        seen->stayed_open_on_escape = p.running();
        QElapsedTimer timer;
        timer.start();
        // The limit of 60000 ms ends this loop even when the work hangs.
        while (p.running() && timer.elapsed() < 60000) {
            // Returns when no events are waiting, or after about 20 ms. Signals queued from
            // another thread to this one are delivered only while events are processed.
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            // isEmpty() has to be tested first, because back() must not be called on an empty
            // list.
            if (seen->statuses.isEmpty() || seen->statuses.back() != p.status_label()->text())
                seen->statuses << p.status_label()->text();
        }
        seen->accepted = p.result() == QDialog::Accepted;
    };
}

// When the query gives no value the result is an empty string, which equals neither "Old" nor
// "New", so a comparison fails instead of throwing.
QString city()
{
    auto s = get_session();
    return dbmap::scalar<QString>(s, "SELECT city FROM store_settings WHERE id = 1")
        .value_or(QString());
}

// Starts from the stored row if there is one, so its other columns keep their values, and from a
// default row otherwise.
void set_city(const QString &name)
{
    auto s = get_session();
    auto row = dbmap::find<StoreSettings>(s, 1).value_or(StoreSettings{});
    row.id = 1;
    row.city = name;
    // Ties the symbol to the city: "New" gets "$" and every other name gets "Rs. ". A restore that
    // brings back "New" must therefore bring back "$" as well.
    row.currency_symbol = name == u"New"_s ? u"$"_s : u"Rs. "_s;
    // Looks the row up again, because row may be just the default made above, and an update would
    // find nothing to change in an empty table.
    if (dbmap::find<StoreSettings>(s, 1))
        dbmap::update(s, row);
    else
        dbmap::insert(s, row);
    // The helpers and the screen read through sessions of their own, which see committed data
    // only.
    s.commit();
}

} // namespace

class BackupWindowTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // A fatal failure here makes googletest skip the test body, so no test runs with a null
        // window.
        ASSERT_TRUE(out_.isValid());
        window = std::make_unique<BackupWindow>(
            make_user(u"Boss"_s, u"admin"_s, {u"backup.manage"_s}, u"1111"_s));
        // Counts the requests to quit, so a test can check that there was exactly one, or none.
        window->quit_application = [this] { ++quits; };
    }

    // This folder is separate from dir(), so the zips a test makes itself are not counted among
    // the safety backups there.
    QString out(const QString &name) const { return QDir(out_.path()).filePath(name); }

    // A backup of a shop whose city is "New", made through the screen; then the shop is "Old".
    QString backup_of_new_shop()
    {
        set_city(u"New"_s);
        write_file(app_path(u"product_images/new.png"_s), "new picture");
        const QString zip = out(u"new.zip"_s);
        create_backup(zip);
        set_city(u"Old"_s);
        // Clears the pictures after the backup was made, so new.png can come back only out of the
        // zip.
        QDir(app_path(u"product_images"_s)).removeRecursively();
        write_file(app_path(u"product_images/old.png"_s), "old picture");
        return zip;
    }

    // Finds the files by their name pattern. They stay there during a test, so a test that
    // restores several times compares the lists from before and after.
    QStringList safety_backups() const
    {
        return QDir(dir()).entryList({u"pre_restore_backup_*.zip"_s}, QDir::Files);
    }

    std::unique_ptr<BackupWindow> window;
    // A test that restores more than once sets this back to 0 itself.
    int quits = 0;
    QTemporaryDir out_;
};

TEST_F(BackupWindowTest, LayoutAndFit)
{
    QStringList texts;
    for (auto *l : window->findChildren<QLabel *>())
        texts << l->text();
    // Fatal, because the lines below index the list up to 2.
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], u"Backup & Restore"_s);
    EXPECT_TRUE(texts[1].startsWith(u"A backup is a single .zip file"_s));
    EXPECT_TRUE(texts[2].startsWith(u"Restoring REPLACES all current data"_s));
    ASSERT_NE(find_button(window.get(), u"Create Backup\u2026"_s), nullptr);
    ASSERT_NE(find_button(window.get(), u"Restore From Backup\u2026"_s), nullptr);
    // Shown and given a round of events first, because size hints can still change until the
    // window has been styled and laid out.
    window->show();
    QApplication::processEvents();
    // Takes the larger of the hint and the fixed minimum in each direction, as either can keep the
    // window from shrinking. The width may be at most 1366 - 230 = 1136.
    const QSize min = window->minimumSizeHint().expandedTo(window->minimumSize());
    EXPECT_LE(min.width(), 1366 - 230);
    EXPECT_LE(min.height(), 720);
    // Built only to be measured; no work is handed to it.
    BackupProgressDialog progress(window.get(), u"Creating Backup"_s);
    progress.show();
    QApplication::processEvents();
    EXPECT_LE(progress.minimumSizeHint().width(), 1366);
    EXPECT_LE(progress.minimumSizeHint().height(), 768);
}

TEST_F(BackupWindowTest, BackupRunsOffTheUserInterfaceThreadBehindAProgressDialog)
{
    set_city(u"Here"_s);
    write_file(app_path(u"product_images/a.png"_s), "a");
    struct Case {
        QString typed, written;
    };
    // "mine" gains ".zip", while "CAPS.ZIP" and "mixed.Zip" stay as typed: the ending is
    // recognised in any mix of case, and no second one is added.
    const std::vector<Case> cases = {{out(u"mine"_s), out(u"mine.zip"_s)},
                                     {out(u"CAPS.ZIP"_s), out(u"CAPS.ZIP"_s)},
                                     {out(u"mixed.Zip"_s), out(u"mixed.Zip"_s)}};
    for (const Case &c : cases) {
        // Emptied for each case, so that calls[0] is this round's file dialog.
        prompts.calls.clear();
        prompts.save_files.push_back(c.typed);
        Watched seen;
        prompts.dialogs.push_back(watch(&seen));
        // Atomic, because the observer may set it from the thread that does the backup while this
        // thread reads it.
        std::atomic<bool> off_ui_thread{true};
        QThread *ui = QThread::currentThread();
        // Refers to locals of this round, so each round installs its own observer before calling
        // do_backup().
        window->progress_observer = [&](const BackupProgress &) {
            if (QThread::currentThread() == ui)
                off_ui_thread = false;
        };
        window->do_backup();
        // Fatal, because an answer left in a queue would be taken by the next round.
        ASSERT_TRUE(prompts.all_used());
        EXPECT_EQ(prompts.calls[0].kind, u"save_file"_s);
        EXPECT_EQ(prompts.calls[0].title, u"Save Backup"_s);
        EXPECT_EQ(prompts.last_filter, u"Backup Files (*.zip)"_s);
        EXPECT_EQ(seen.title, u"Creating Backup"_s);
        EXPECT_TRUE(seen.stayed_open_on_escape);
        EXPECT_TRUE(seen.accepted);
        EXPECT_TRUE(off_ui_thread);
        // The two files are pos.db and a.png, the same two entries that are looked for in the zip
        // below.
        EXPECT_EQ(seen.statuses.back(), u"Compressing files: 2 of 2 done"_s);
        EXPECT_EQ(prompts.last().kind, u"information"_s);
        EXPECT_EQ(prompts.last().title, u"Backup Created"_s);
        EXPECT_EQ(prompts.last().text, u"Backup saved to:\n"_s + c.written);
        EXPECT_EQ(zip_entry_names(c.written),
                  QStringList({u"pos.db"_s, u"product_images/a.png"_s}));
    }
    // Cancelling the file dialog does nothing more.
    prompts.calls.clear();
    // An empty name is what Qt's file dialog returns on Cancel. The single recorded call is that
    // dialog, so no message followed it.
    prompts.save_files.push_back(QString());
    window->do_backup();
    EXPECT_EQ(prompts.calls.size(), 1u);
}

TEST_F(BackupWindowTest, FailedBackupIsReported)
{
    // The folder does not exist, so the zip cannot be created there, and the failure needs no
    // change of file permissions.
    prompts.save_files.push_back(out(u"no-such-folder/b.zip"_s));
    Watched seen;
    prompts.dialogs.push_back(watch(&seen));
    window->do_backup();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Backup Failed"_s);
    EXPECT_TRUE(prompts.last().text.startsWith(u"Could not create backup:\nCould not write "_s))
        << prompts.last().text.toStdString();
}

TEST_F(BackupWindowTest, RestoreAsksFirstAndRefusesWhatIsNotABackup)
{
    const QString zip = backup_of_new_shop();
    prompts.open_files.push_back(zip);
    // Answers No. No dialog function is queued, as the work must not start.
    prompts.questions.push_back(false);
    window->do_restore();
    EXPECT_EQ(prompts.calls[0].title, u"Select Backup File"_s);
    EXPECT_EQ(prompts.last_filter, u"Backup Files (*.zip)"_s);
    EXPECT_EQ(prompts.last().kind, u"warning_question"_s);
    EXPECT_EQ(prompts.last().title, u"Confirm Restore"_s);
    EXPECT_EQ(prompts.last().text, CONFIRM_TEXT);
    EXPECT_EQ(city(), u"Old"_s);

    // The name ends in .zip but the content is plain text, so the refusal has to come from reading
    // the file.
    write_file(out(u"text.zip"_s), "hello");
    prompts.open_files.push_back(out(u"text.zip"_s));
    prompts.questions.push_back(true);
    Watched seen;
    prompts.dialogs.push_back(watch(&seen));
    window->do_restore();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Restore Failed"_s);
    EXPECT_EQ(prompts.last().text, u"That file isn't a valid zip archive."_s);
    EXPECT_EQ(city(), u"Old"_s);
    // The archive is checked before the safety backup is written: a refused file leaves no such
    // backup behind.
    EXPECT_TRUE(safety_backups().isEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(BackupWindowTest, SuccessfulRestoreReplacesTheDataAndEndsTheProgram)
{
    const QString zip = backup_of_new_shop();
    // Read before the restore as well, so the "$" further down shows that the symbol in use has
    // changed and not only the stored row.
    EXPECT_EQ(get_currency_symbol(), u"Rs. "_s);
    prompts.open_files.push_back(zip);
    prompts.questions.push_back(true);
    Watched seen;
    prompts.dialogs.push_back(watch(&seen));
    window->do_restore();
    // Fatal, because the next line takes the first entry.
    ASSERT_EQ(safety_backups().size(), 1);
    const QString safety = QDir(dir()).filePath(safety_backups()[0]);
    EXPECT_EQ(prompts.last().kind, u"information"_s);
    EXPECT_EQ(prompts.last().title, u"Restore Complete"_s);
    EXPECT_EQ(prompts.last().text, u"Data restored successfully.\n\nYour previous data was saved "
                                   "to:\n"_s + safety +
                                       u"\n\nThe app will now close. Please reopen it."_s);
    EXPECT_EQ(seen.title, u"Restoring Backup"_s);
    ASSERT_FALSE(seen.statuses.isEmpty());
    EXPECT_EQ(seen.statuses.back(), u"Restoring product images"_s);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(city(), u"New"_s);
    EXPECT_EQ(get_currency_symbol(), u"$"_s);
    // old.png is gone: the picture folder is replaced by the one in the backup, not merged with
    // it.
    EXPECT_EQ(files_under(app_path(u"product_images"_s)), QStringList({u"new.png"_s}));
    EXPECT_FALSE(QFileInfo::exists(app_path(u"_restore_tmp"_s)));
}

TEST_F(BackupWindowTest, FailuresSayWhetherLiveDataMayHaveChanged)
{
    const QString zip = backup_of_new_shop();
    struct Case {
        BackupProgress::Stage stage;
        bool names_safety_backup;
        bool quits;
    };
    const std::vector<Case> cases = {
        // While the safety backup is written nothing live has changed yet; a failed copy into
        // the live database rolls back, so nothing has changed then either.
        {BackupProgress::Stage::CopyingDatabase, false, false},
        {BackupProgress::Stage::ReplacingDatabase, false, false},
        {BackupProgress::Stage::ReplacingPictures, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.stage));
        // Puts the starting state back, since the city and the counter carry over from one round
        // to the next.
        set_city(u"Old"_s);
        quits = 0;
        prompts.open_files.push_back(zip);
        prompts.questions.push_back(true);
        Watched seen;
        prompts.dialogs.push_back(watch(&seen));
        // Throws out of the progress report when the chosen stage is reached, so the restore fails
        // at a known point. The stage is copied into the lambda, which stays in the window after
        // the round has ended.
        window->progress_observer = [stage = c.stage](const BackupProgress &p) {
            if (p.stage == stage)
                throw std::runtime_error("injected failure");
        };
        // Earlier rounds may have left safety backups, so only the difference from this list
        // belongs to this round.
        const QStringList before = safety_backups();
        window->do_restore();
        const QString text = prompts.last().text;
        EXPECT_EQ(prompts.last().title, u"Restore Failed"_s);
        EXPECT_TRUE(text.startsWith(u"Could not restore backup:\ninjected failure\n\n"_s))
            << text.toStdString();
        // The message carries this sentence exactly when it does not name a safety backup.
        EXPECT_EQ(text.contains(u"Your original data has not been modified."_s),
                  !c.names_safety_backup);
        if (c.names_safety_backup) {
            const QStringList after = safety_backups();
            ASSERT_EQ(after.size(), before.size() + 1);
            // after has one name more than before, and the name that before lacks is this round's
            // backup.
            QString written;
            for (const QString &f : after)
                if (!before.contains(f))
                    written = QDir(dir()).filePath(f);
            EXPECT_TRUE(text.contains(u"The restore is incomplete."_s));
            // The line breaks on both sides require the full path to stand on a line of its own.
            EXPECT_TRUE(text.contains(u"\n"_s + written + u"\n"_s)) << text.toStdString();
        }
        // Only the failure in the picture stage ends the program, because by then the live
        // database has already been replaced.
        EXPECT_EQ(quits, c.quits ? 1 : 0);
        // A failure in the database copy leaves the old data whole.
        if (c.stage != BackupProgress::Stage::ReplacingPictures) {
            EXPECT_EQ(city(), u"Old"_s);
        }
    }
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(BackupWindowTest, ActionsCheckThePermissionAgain)
{
    {
        // The grants go after the window was built for its user, so the refusals below must come
        // from a new look at the database. The block closes the session before the actions start.
        auto s = get_session();
        s.exec("DELETE FROM user_permissions");
        s.commit();
    }
    window->do_backup();
    window->do_restore();
    // One message for each action: the refusal comes before any file dialog.
    ASSERT_EQ(prompts.calls.size(), 2u);
    for (const PromptCall &c : prompts.calls) {
        EXPECT_EQ(c.title, u"Access Denied"_s);
        EXPECT_EQ(c.text, u"You no longer have permission to back up or restore."_s);
    }
}

TEST_F(BackupWindowTest, RestoreThroughTheProgramEndsItWithStatusZero)
{
    const QString zip = backup_of_new_shop();
    make_user(u"Admin"_s, u"admin"_s, {u"backup.manage"_s}, u"2468"_s);
    // Stands in for the login dialog: picks the user by name and types the PIN on the pad.
    prompts.dialogs.push_back([](QDialog &login) {
        auto *combo = login.findChild<QComboBox *>();
        combo->setCurrentIndex(combo->findText(u"Admin"_s));
        press_pad(&login, u"2468E"_s);
        // Put off with a zero timer, because the login is still open here and the main window is
        // wanted only after it. The timer fires once events are processed again.
        QTimer::singleShot(0, [] {
            MainWindow *main = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *m = qobject_cast<MainWindow *>(w); m && m->isVisible())
                    main = m;
            // Ends only this lambda when it fails, not the test. ASSERT_NE can be used here
            // because the lambda returns void.
            ASSERT_NE(main, nullptr);
            for (QPushButton *b : main->nav_buttons())
                if (b->property("label").toString() == u"Backup & Restore"_s)
                    b->click();
            ASSERT_NE(qobject_cast<BackupWindow *>(main->current_screen()), nullptr);
            find_button(main->current_screen(), u"Restore From Backup\u2026"_s)->click();
        });
    });
    // The remaining answers are queued before the program starts, because run_application()
    // returns only when it has ended.
    prompts.open_files.push_back(zip);
    prompts.questions.push_back(true);
    Watched seen;
    prompts.dialogs.push_back(watch(&seen));

    EXPECT_EQ(run_application(false), 0);
    // The program ended after the restore: no second login was offered.
    EXPECT_TRUE(prompts.all_used());
    EXPECT_EQ(prompts.last().title, u"Restore Complete"_s);
    EXPECT_EQ(city(), u"New"_s);
}
