/*
 * Tells a scanner's burst from hand typing by the time between key presses. One event filter
 * serves all watched fields and tracks a single burst at a time, so a key in another field starts
 * a new one. Characters pass through to the field as they come, because only the closing Return
 * shows whether they were a scan. start_burst() therefore saves the field's value before the first
 * character, and put_back() restores it.
 */
#include "ui/register/scan_catcher.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>

namespace
{

// The line edit that holds a field's text: the field itself, or that of a combo box.
QLineEdit *line_edit_of(QWidget *field)
{
    if (auto *edit = qobject_cast<QLineEdit *>(field))
        return edit;
    // lineEdit() is null for a combo box that is not editable, so such a field has no text to
    // save.
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return combo->lineEdit();
    return nullptr;
}

bool is_return(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

} // namespace

ScanCatcher::ScanCatcher(QObject *parent, std::function<void(const QString &)> on_scan)
    : QObject(parent), on_scan_(std::move(on_scan))
{
}

void ScanCatcher::watch(QWidget *field)
{
    if (field)
        field->installEventFilter(this);
}

void ScanCatcher::start_burst(QWidget *field)
{
    field_ = field;
    chars_.clear();
    saved_cursor_ = -1;
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(field)) {
        saved_ = spin->value();
    } else if (auto *spin_int = qobject_cast<QSpinBox *>(field)) {
        saved_ = spin_int->value();
    } else if (auto *date = qobject_cast<QDateTimeEdit *>(field)) {
        saved_ = date->dateTime();
    } else if (QLineEdit *edit = line_edit_of(field)) {
        saved_ = edit->text();
        saved_cursor_ = edit->cursorPosition();
    } else {
        saved_.clear();
    }
}

void ScanCatcher::put_back()
{
    QWidget *field = field_;
    // The QPointer turns null when the field is destroyed. An invalid value means start_burst()
    // found no kind it can save; an empty text is still valid and is put back.
    if (!field || !saved_.isValid())
        return;
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(field)) {
        spin->setValue(saved_.toDouble());
    } else if (auto *spin_int = qobject_cast<QSpinBox *>(field)) {
        spin_int->setValue(saved_.toInt());
    } else if (auto *date = qobject_cast<QDateTimeEdit *>(field)) {
        date->setDateTime(saved_.toDateTime());
    } else if (QLineEdit *edit = line_edit_of(field)) {
        edit->setText(saved_.toString());
        // setText() leaves the cursor at the end, so its old place is restored after it.
        if (saved_cursor_ >= 0)
            edit->setCursorPosition(saved_cursor_);
    }
}

bool ScanCatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *field = qobject_cast<QWidget *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    const qint64 now = static_cast<qint64>(key->timestamp());
    // After a key at 1000, one at 1030 continues the burst and one at 1031 does not. A time stamp
    // lower than the last one also breaks it.
    const bool in_time = now != 0 && last_ms_ != 0 && field == field_ && now >= last_ms_ &&
                         now - last_ms_ <= MAX_GAP_MS;

    if (is_return(key->key()) && !key->modifiers().testFlag(Qt::ControlModifier)) {
        const bool scan = in_time && chars_.size() >= MIN_CHARS;
        const QString code = chars_;
        // With last_ms_ at 0 the next key cannot be in time, so it saves the field afresh. This is
        // done before on_scan_ runs, so keys arriving during the callback meet a cleared state.
        last_ms_ = 0;
        chars_.clear();
        if (!scan)
            return false;
        put_back();
        field_ = nullptr;
        on_scan_(code);
        // Consumes the Return, so the field does not act on it.
        return true;
    }

    const QString text = key->text();
    const bool printable = key->modifiers().testFlag(Qt::ControlModifier) == false &&
                           text.size() == 1 && text.at(0).isPrint();
    if (!printable || now == 0) {
        last_ms_ = 0;
        chars_.clear();
        return false;
    }
    if (!in_time)
        start_burst(field);
    chars_ += text;
    last_ms_ = now;
    return false;
}
