/*
 * Routes message boxes, input prompts, file dialogs and modal runs through one replaceable object.
 * prompter() first calls check_no_session_open(), then hands out the installed object or, when
 * none is set, the QtPrompter it holds. QtPrompter builds each message box or input dialog for a
 * single call, runs it modally and turns the outcome into a bool or an optional.
 */
#include "ui/widgets/prompter.h"

#include "ui/widgets/action.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>

namespace {
// The one place that holds the installed pointer, for reading and for setting. It does not own the
// object, so a prompter must be replaced here before it is destroyed.
Prompter *&installed()
{
    static Prompter *p = nullptr;
    return p;
}
} // namespace

Prompter &prompter()
{
    // Everything reached through here waits for the user.
    check_no_session_open("a dialog or message box");
    static QtPrompter real;
    return installed() ? *installed() : real;
}

void set_prompter(Prompter *p) { installed() = p; }

std::unique_ptr<QMessageBox> make_message_box(QWidget *parent, QMessageBox::Icon icon,
                                              const QString &title, const QString &text,
                                              QMessageBox::StandardButtons buttons)
{
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    // QMessageBox starts with Qt::AutoText, which shows text that looks like rich text as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

namespace {

int run_box(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    const auto box = make_message_box(parent, icon, title, text, buttons);
    return box->exec();
}

// An input prompt whose label (which may quote a product name) is plain text.
void prepare_input(QInputDialog &dialog, const QString &title, const QString &label)
{
    // QInputDialog offers no setting for its label's text format, so the label is looked up among
    // the children. Setting the text comes first because that creates the label; searched earlier,
    // there might be none to find.
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    for (QLabel *l : dialog.findChildren<QLabel *>())
        l->setTextFormat(Qt::PlainText);
}

} // namespace

void QtPrompter::information(QWidget *parent, const QString &title, const QString &text)
{
    run_box(parent, QMessageBox::Information, title, text);
}

void QtPrompter::warning(QWidget *parent, const QString &title, const QString &text)
{
    run_box(parent, QMessageBox::Warning, title, text);
}

void QtPrompter::critical(QWidget *parent, const QString &title, const QString &text)
{
    run_box(parent, QMessageBox::Critical, title, text);
}

// exec() returns the standard button that was pressed. Escape or closing the window counts as No
// here, the only button with a rejecting role, so nothing but a chosen Yes gives true.
bool QtPrompter::question(QWidget *parent, const QString &title, const QString &text)
{
    return run_box(parent, QMessageBox::Question, title, text,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompter::warning_question(QWidget *parent, const QString &title, const QString &text)
{
    // Made here rather than through run_box(), which shows its box at once and leaves no moment to
    // change the default button.
    const auto box = make_message_box(parent, QMessageBox::Warning, title, text,
                                      QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    return box->exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompter::get_text(QWidget *parent, const QString &title,
                                            const QString &label, const QString &text)
{
    QInputDialog dialog(parent);
    prepare_input(dialog, title, label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(text);
    // Cancelling gives nullopt, while an empty field that was accepted gives an empty string, so
    // callers can tell the two apart.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<double> QtPrompter::get_double(QWidget *parent, const QString &title,
                                             const QString &label, double value, double min,
                                             double max, int decimals)
{
    QInputDialog dialog(parent);
    prepare_input(dialog, title, label);
    dialog.setInputMode(QInputDialog::DoubleInput);
    // Range and decimals go in before the value, because the input clamps and rounds a value by
    // the settings in force when it is set.
    dialog.setDoubleRange(min, max);
    dialog.setDoubleDecimals(decimals);
    dialog.setDoubleValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.doubleValue();
}

std::optional<int> QtPrompter::get_int(QWidget *parent, const QString &title,
                                       const QString &label, int value, int min, int max)
{
    QInputDialog dialog(parent);
    prepare_input(dialog, title, label);
    dialog.setInputMode(QInputDialog::IntInput);
    // The range comes first here too, so that the starting value is clamped to the caller's limits
    // and not to earlier ones.
    dialog.setIntRange(min, max);
    dialog.setIntValue(value);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
}

std::optional<QString> QtPrompter::get_item(QWidget *parent, const QString &title,
                                            const QString &label, const QStringList &items,
                                            int current, bool editable)
{
    QInputDialog dialog(parent);
    prepare_input(dialog, title, label);
    // The items must be in place before the starting text: a list that cannot be edited can only
    // select an entry it already has.
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(editable);
    // An index outside the list, such as -1, leaves the dialog's own starting choice instead of
    // reading past the items.
    if (current >= 0 && current < items.size())
        dialog.setTextValue(items.at(current));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString QtPrompter::get_open_file_name(QWidget *parent, const QString &caption,
                                       const QString &dir, const QString &filter)
{
    // Qt's static functions open the platform's own file dialog where there is one.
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

// exec() runs a nested event loop, so timers and other slots can run before it returns. The dialog
// stays the caller's.
int QtPrompter::exec(QDialog &dialog) { return dialog.exec(); }
