#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <memory>

#include <optional>

class QDialog;
class QWidget;

// Every message box, input prompt, file dialog and modal dialog run goes through the installed
// Prompter, so that screens can be driven headless in tests by a scripted fake.
class Prompter {
public:
    virtual ~Prompter() = default;

    virtual void information(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void warning(QWidget *parent, const QString &title, const QString &text) = 0;
    virtual void critical(QWidget *parent, const QString &title, const QString &text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(QWidget *parent, const QString &title, const QString &text) = 0;
    // A Yes/No question before something that cannot be undone: a warning box whose default
    // button is No, so Enter never confirms it. True for Yes.
    virtual bool warning_question(QWidget *parent, const QString &title, const QString &text)
    {
        return question(parent, title, text);
    }

    // Input prompts; nullopt when cancelled.
    virtual std::optional<QString> get_text(QWidget *parent, const QString &title,
                                            const QString &label, const QString &text = {}) = 0;
    virtual std::optional<double> get_double(QWidget *parent, const QString &title,
                                             const QString &label, double value, double min,
                                             double max, int decimals) = 0;
    virtual std::optional<int> get_int(QWidget *parent, const QString &title,
                                       const QString &label, int value, int min, int max) = 0;
    virtual std::optional<QString> get_item(QWidget *parent, const QString &title,
                                            const QString &label, const QStringList &items,
                                            int current = 0, bool editable = false) = 0;

    // File dialogs; an empty text when cancelled.
    virtual QString get_open_file_name(QWidget *parent, const QString &caption,
                                       const QString &dir, const QString &filter) = 0;
    virtual QString get_save_file_name(QWidget *parent, const QString &caption,
                                       const QString &dir, const QString &filter) = 0;
    virtual QString get_existing_directory(QWidget *parent, const QString &caption,
                                           const QString &dir) = 0;

    // Runs a dialog modally; returns its result (QDialog::Accepted or QDialog::Rejected).
    virtual int exec(QDialog &dialog) = 0;
};

// The installed prompter (the real one unless a test installed another).
Prompter &prompter();

// Installs a prompter; nullptr re-installs the real one. The caller keeps ownership.
void set_prompter(Prompter *p);

// The real prompter's message box, not yet shown: its text is plain text, so a name typed by a
// user ("T-Shirt <S>", "a & b") shows exactly as typed, never as markup.
std::unique_ptr<QMessageBox> make_message_box(QWidget *parent, QMessageBox::Icon icon,
                                              const QString &title, const QString &text,
                                              QMessageBox::StandardButtons buttons =
                                                  QMessageBox::Ok);

// The real implementation: Qt's message boxes, input dialogs, file dialogs and exec().
class QtPrompter final : public Prompter {
public:
    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    bool question(QWidget *parent, const QString &title, const QString &text) override;
    bool warning_question(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QString> get_text(QWidget *parent, const QString &title, const QString &label,
                                    const QString &text) override;
    std::optional<double> get_double(QWidget *parent, const QString &title, const QString &label,
                                     double value, double min, double max,
                                     int decimals) override;
    std::optional<int> get_int(QWidget *parent, const QString &title, const QString &label,
                               int value, int min, int max) override;
    std::optional<QString> get_item(QWidget *parent, const QString &title, const QString &label,
                                    const QStringList &items, int current,
                                    bool editable) override;
    QString get_open_file_name(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filter) override;
    QString get_save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                               const QString &filter) override;
    QString get_existing_directory(QWidget *parent, const QString &caption,
                                   const QString &dir) override;
    int exec(QDialog &dialog) override;
};
