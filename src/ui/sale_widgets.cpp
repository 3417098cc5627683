/*
 * Creates captions and divider lines with fixed colours. A given parent owns the new widget;
 * without one, the caller has to take ownership.
 */
#include "ui/sale_widgets.h"

#include <QFrame>
#include <QLabel>

using namespace Qt::StringLiterals;

QLabel *make_caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(u"color: #8b95a3; font-size: 8.5pt; font-weight: 600;"_s);
    return label;
}

QFrame *make_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(u"color: #2b3648;"_s);
    return line;
}
