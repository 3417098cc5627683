/*
 * Answers the program's prompts from a script, without a user. From construction to destruction
 * the object is the one registered with set_prompter. Each prompt first records itself in calls;
 * those that need an answer then take the front of their queue, so a test fills the queues before
 * it runs the code that asks. The rule for an empty queue sits in take alone, and exec adds the
 * running of a handler on the dialog.
 */
#include "support/fake_prompter.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// The next scripted answer, or `fallback` (and a test failure) when none is left.
template <class T>
T take(std::deque<T> &queue, const PromptCall &call, T fallback, bool lenient)
{
    if (queue.empty()) {
        if (lenient)
            return fallback;
        ADD_FAILURE() << "unscripted " << call.kind.toStdString() << " \""
                      << call.title.toStdString() << "\": " << call.text.toStdString();
        return fallback;
    }
    // Each answer serves one prompt, so a prompt shown twice needs two entries. A queued
    // std::nullopt is a scripted cancel and, unlike an empty queue, doesn't fail the test.
    T v = std::move(queue.front());
    queue.pop_front();
    return v;
}
} // namespace

FakePrompter::FakePrompter() { set_prompter(this); }
// This clears the registration instead of restoring an earlier prompter, so the lifetimes of two
// fakes should not overlap.
FakePrompter::~FakePrompter() { set_prompter(nullptr); }

std::vector<PromptCall> FakePrompter::of_kind(const QString &kind) const
{
    std::vector<PromptCall> out;
    for (const PromptCall &c : calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

// With nothing recorded this gives a call with empty strings, so a test can compare its fields
// without checking first.
PromptCall FakePrompter::last() const { return calls.empty() ? PromptCall{} : calls.back(); }

bool FakePrompter::all_used() const
{
    // any_dialog is left out, since it is a fallback that may run many times or not at all.
    return questions.empty() && texts.empty() && doubles.empty() && ints.empty() &&
           items.empty() && open_files.empty() && save_files.empty() && directories.empty() &&
           dialogs.empty();
}

void FakePrompter::information(QWidget *, const QString &title, const QString &text)
{
    calls.push_back({u"information"_s, title, text});
}

void FakePrompter::warning(QWidget *, const QString &title, const QString &text)
{
    calls.push_back({u"warning"_s, title, text});
}

void FakePrompter::critical(QWidget *, const QString &title, const QString &text)
{
    calls.push_back({u"critical"_s, title, text});
}

bool FakePrompter::question(QWidget *, const QString &title, const QString &text)
{
    calls.push_back({u"question"_s, title, text});
    // calls.back() is the prompt recorded just above, so a failure message names its title and
    // text.
    return take(questions, calls.back(), false, cancel_unscripted);
}

bool FakePrompter::warning_question(QWidget *, const QString &title, const QString &text)
{
    calls.push_back({u"warning_question"_s, title, text});
    // Both question kinds draw on one queue in the order they are asked: with true, false queued,
    // the first prompt of either kind gets true.
    return take(questions, calls.back(), false, cancel_unscripted);
}

std::optional<QString> FakePrompter::get_text(QWidget *, const QString &title,
                                              const QString &label, const QString &)
{
    calls.push_back({u"get_text"_s, title, label});
    return take(texts, calls.back(), std::optional<QString>(), cancel_unscripted);
}

std::optional<double> FakePrompter::get_double(QWidget *, const QString &title,
                                               const QString &label, double value, double min,
                                               double max, int decimals)
{
    calls.push_back({u"get_double"_s, title, label});
    // The scripted number is returned as it is, even outside min and max, so the limits can only
    // be checked through this record.
    last_double_limits = {value, min, max, decimals};
    return take(doubles, calls.back(), std::optional<double>(), cancel_unscripted);
}

std::optional<int> FakePrompter::get_int(QWidget *, const QString &title, const QString &label,
                                         int, int, int)
{
    calls.push_back({u"get_int"_s, title, label});
    return take(ints, calls.back(), std::optional<int>(), cancel_unscripted);
}

std::optional<QString> FakePrompter::get_item(QWidget *, const QString &title,
                                              const QString &label, const QStringList &list,
                                              int, bool)
{
    calls.push_back({u"get_item"_s, title, label});
    // The answer is not checked against this list; a test that cares compares the two itself.
    last_items = list;
    return take(items, calls.back(), std::optional<QString>(), cancel_unscripted);
}

QString FakePrompter::get_open_file_name(QWidget *, const QString &caption, const QString &,
                                         const QString &filter)
{
    calls.push_back({u"open_file"_s, caption, filter});
    last_filter = filter;
    return take(open_files, calls.back(), QString(), cancel_unscripted);
}

QString FakePrompter::get_save_file_name(QWidget *, const QString &caption, const QString &dir,
                                         const QString &filter)
{
    calls.push_back({u"save_file"_s, caption, filter});
    last_save_dir = dir;
    last_filter = filter;
    return take(save_files, calls.back(), QString(), cancel_unscripted);
}

QString FakePrompter::get_existing_directory(QWidget *, const QString &caption, const QString &)
{
    calls.push_back({u"directory"_s, caption, {}});
    // An empty string means cancel for the three file and folder prompts.
    return take(directories, calls.back(), QString(), cancel_unscripted);
}

int FakePrompter::exec(QDialog &dialog)
{
    calls.push_back({u"exec"_s, dialog.windowTitle(), {}});
    // Presetting Rejected makes a dialog that no handler finishes count as cancelled; accept() in
    // a handler changes the result to Accepted.
    dialog.setResult(QDialog::Rejected);
    // The handler has left the queue before it runs, so a prompt raised inside it can record
    // itself and take the next answer.
    auto handler = take(dialogs, calls.back(), std::function<void(QDialog &)>(),
                        cancel_unscripted);
    // any_dialog steps in only in lenient mode; otherwise a missing handler has already failed the
    // test in take.
    if (!handler && cancel_unscripted)
        handler = any_dialog;
    // The handler runs synchronously, and this method neither shows the dialog nor starts an event
    // loop for it.
    if (handler)
        handler(dialog);
    return dialog.result();
}
