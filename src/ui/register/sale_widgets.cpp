#include "ui/register/sale_widgets.h"

#include "ui/widgets/theme.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace
{

// Re-colours its label after every change of the application's stylesheet.
class HeadlineStyle final : public QObject
{
public:
    HeadlineStyle(QLabel *label, const QString &style) : QObject(label), style_(style)
    {
        apply(label);
        label->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            apply(static_cast<QLabel *>(watched));
        return false;
    }

private:
    void apply(QLabel *label) const
    {
        const QString wanted = style_.arg(headline_colour());
        if (label->styleSheet() != wanted) // setting a style raises another StyleChange
            label->setStyleSheet(wanted);
    }

    QString style_;
};

} // namespace

QLabel *make_caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(u"color: #8b95a3; font-size: 8.5pt; font-weight: 600;"_s);
    return label;
}

QString plain_tooltip(const QString &typed)
{
    // Only text that Qt would take for markup is escaped (and wrapped as rich text, so the
    // escapes show as the characters typed); any other text already shows as it stands.
    if (!Qt::mightBeRichText(typed))
        return typed;
    return Qt::convertFromPlainText(typed, Qt::WhiteSpaceNormal);
}

QFrame *make_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: #2b3648;"_s);
    return line;
}

QString headline_colour()
{
    const auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && app->styleSheet() == LIGHT_STYLESHEET ? u"#101828"_s : u"#f1f5f9"_s;
}

void set_headline_style(QLabel *label, const QString &style)
{
    new HeadlineStyle(label, style);
}
