#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// Barcode scanners type like a keyboard, only much faster: a burst of characters, each within
// a few milliseconds of the previous, ended by Return. On the sale screen such a burst belongs
// to the cart wherever the focus happens to be. The catcher watches the sale screen's other
// fields (paid amount, search, comment, discount, customer); a burst of at least MIN_CHARS
// characters, each within MAX_GAP_MS of the previous and ended by Return or Enter within the
// same gap, is taken out of the field (its value put back as it was before the burst) and
// handed to `on_scan`. Typing by hand, slower than that, reaches the field as ever.
//
// Timing comes from the key events' own time stamps; events without one (0) are never taken
// for a scan.
class ScanCatcher final : public QObject
{
public:
    static constexpr int MIN_CHARS = 4;
    static constexpr qint64 MAX_GAP_MS = 30;

    ScanCatcher(QObject *parent, std::function<void(const QString &code)> on_scan);

    // Watches the field (a line edit, a spin box or an editable combo box).
    void watch(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start_burst(QWidget *field);
    void put_back();

    std::function<void(const QString &)> on_scan_;
    QPointer<QWidget> field_; // the field of the burst under way
    QVariant saved_;          // its value before the burst
    int saved_cursor_ = -1;
    QString chars_;
    qint64 last_ms_ = 0;
};
