/*
 * Gives the callers one replaceable object for modal messages, input boxes, file choosers and
 * dialogs. prompter() returns the installed object or, when there is none, a QtPrompter kept for
 * the run. The QtPrompter methods forward to Qt's own dialogs, and the input ones turn Qt's ok
 * flag into an optional, so that a cancelled input differs from an empty or zero one.
 */
#include "ui/prompter.h"

#include "ui/action.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
Prompter *&installed()
{
    // Returned by reference, so set_prompter() writes the same pointer that prompter() reads.
    static Prompter *p = nullptr;
    return p;
}
} // namespace

// The session check runs on this call only, so a caller that kept the returned reference would
// skip it for later dialogs. Ask for the prompter each time.
Prompter &prompter()
{
    // Everything reached through here waits for the user.
    check_no_session_open("a dialog or message box");
    static QtPrompter real;
    return installed() ? *installed() : real;
}

// The pointer is not owned: the object must outlive its use here. Passing nullptr brings the
// QtPrompter back.
void set_prompter(Prompter *p) { installed() = p; }

void QtPrompter::information(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text);
}

void QtPrompter::warning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::warning(parent, title, text);
}

void QtPrompter::critical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text);
}

bool QtPrompter::question(QWidget *parent, const QString &title, const QString &text)
{
    // Only Yes gives true; No, Escape and closing the box all give false.
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

std::optional<QString> QtPrompter::get_text(QWidget *parent, const QString &title,
                                            const QString &label, const QString &text)
{
    bool ok = false;
    const QString value = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // OK on an empty field gives an optional holding an empty string; Cancel gives nullopt.
    return ok ? std::optional<QString>(value) : std::nullopt;
}

std::optional<double> QtPrompter::get_double(QWidget *parent, const QString &title,
                                             const QString &label, double value, double min,
                                             double max, int decimals)
{
    bool ok = false;
    const double v = QInputDialog::getDouble(parent, title, label, value, min, max, decimals, &ok);
    // Qt returns the starting value on Cancel, so only the flag tells a cancelled 5.0 from an
    // accepted 5.0.
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<int> QtPrompter::get_int(QWidget *parent, const QString &title,
                                       const QString &label, int value, int min, int max)
{
    bool ok = false;
    const int v = QInputDialog::getInt(parent, title, label, value, min, max, 1, &ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

std::optional<QString> QtPrompter::get_item(QWidget *parent, const QString &title,
                                            const QString &label, const QStringList &items,
                                            int current, bool editable)
{
    bool ok = false;
    const QString v = QInputDialog::getItem(parent, title, label, items, current, editable, &ok);
    return ok ? std::optional<QString>(v) : std::nullopt;
}

// The three file choosers have no ok flag: a cancelled one gives a null string, which callers test
// with isEmpty().
QString QtPrompter::get_open_file_name(QWidget *parent, const QString &caption,
                                       const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtPrompter::get_save_file_name(QWidget *parent, const QString &caption,
                                       const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtPrompter::get_existing_directory(QWidget *parent, const QString &caption,
                                           const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int QtPrompter::exec(QDialog &dialog) { return dialog.exec(); }
