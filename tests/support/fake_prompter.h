#pragma once

#include "ui/widgets/prompter.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <vector>

// One recorded prompt: its kind ("information", "warning", "critical", "question", "get_text",
// "get_double", "get_int", "get_item", "open_file", "save_file", "directory", "exec"), its
// title and its text (the label for input prompts, the window title for exec).
struct PromptCall {
    QString kind;
    QString title;
    QString text;
};

// A scripted Prompter for tests: records every call and answers from per-kind queues. A prompt
// with no scripted answer fails the test and answers "cancel" (No for questions).
class FakePrompter final : public Prompter {
public:
    FakePrompter();
    ~FakePrompter() override;

    std::vector<PromptCall> calls;

    std::deque<bool> questions;
    std::deque<std::optional<QString>> texts;
    std::deque<std::optional<double>> doubles;
    std::deque<std::optional<int>> ints;
    std::deque<std::optional<QString>> items;
    std::deque<QString> open_files;
    std::deque<QString> save_files;
    std::deque<QString> directories;
    // Each runs on a dialog given to exec(); it fills fields and accepts or rejects the dialog
    // (through its buttons or accept()/reject()). exec() then returns the dialog's result.
    std::deque<std::function<void(QDialog &)>> dialogs;
    // When set: prompts left unscripted answer "cancel" without failing the test, and dialogs
    // left unscripted go to `any_dialog` (when set). For tests that walk every screen.
    bool cancel_unscripted = false;
    std::function<void(QDialog &)> any_dialog;

    // The calls of one kind, and the last call.
    std::vector<PromptCall> of_kind(const QString &kind) const;
    PromptCall last() const;
    // True when every scripted answer was used.
    bool all_used() const;

    void information(QWidget *parent, const QString &title, const QString &text) override;
    void warning(QWidget *parent, const QString &title, const QString &text) override;
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    bool question(QWidget *parent, const QString &title, const QString &text) override;
    // Recorded as "warning_question"; answered from `questions`.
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

    // The range and decimals of the last get_double, for checking a prompt's limits.
    struct DoubleLimits {
        double value = 0, min = 0, max = 0;
        int decimals = 0;
    } last_double_limits;
    QStringList last_items;
    QString last_filter;
    // The suggested path (default file name) of the last save dialog.
    QString last_save_dir;
};
