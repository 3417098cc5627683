/*
 * Builds a narrow panel with a scrolling column of category buttons above the user's name. The
 * column ends in a stretch that keeps the buttons at the top; adding inserts ahead of it, and
 * clearing removes it with the buttons and puts a new one back. The layout and category_buttons_
 * hold the same buttons in the same order, so both must change together. Highlighting touches only
 * the buttons present at that moment, so a refilled list needs it again.
 */
#include "ui/register/sale_category_panel.h"

#include "ui/register/sale_widgets.h"
#include "ui/widgets/theme.h"
#include "ui/widgets/fields.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SaleCategoryPanel::SaleCategoryPanel(const QString &user_name, QWidget *parent)
    : QFrame(parent), list_(nullptr)
{
    setObjectName(u"saleCategoryPanel"_s);
    setMinimumWidth(170);
    setMaximumWidth(220);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The list sits on the panel's colour, not on the general background.
    scroll->setStyleSheet(
        u"QWidget#qt_scrollarea_viewport, QWidget#categoryList { background: transparent; }"_s);
    auto *content = new QWidget(scroll);
    content->setObjectName(u"categoryList"_s);
    list_ = new QVBoxLayout(content);
    list_->setSpacing(6);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *who = new QLabel(u"Logged in as\n"_s + user_name, this);
    who->setTextFormat(Qt::PlainText);
    who->setStyleSheet(u"color: #8b95a3; font-size: 9pt; font-weight: 600; padding-top: 8px; "
                       "border-top: 1px solid #2b3648;"_s);
    layout->addWidget(who);
}

void SaleCategoryPanel::clear_buttons()
{
    // The layout item does not own its widget, so both are deleted. The closing stretch comes out
    // here too; its widget() is null, which delete accepts.
    while (QLayoutItem *item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    category_buttons_.clear();
    list_->addStretch(1);
}

QPushButton *SaleCategoryPanel::add_button(const QString &text, std::optional<int64_t> category_id)
{
    // An ampersand in a category name is shown, not taken as a mnemonic marker.
    auto *button = new QPushButton(literal_caption(text), list_->parentWidget());
    button->setObjectName(u"categoryButton"_s);
    if (category_id)
        button->setToolTip(plain_tooltip(text));
    // Before the closing free space.
    list_->insertWidget(list_->count() - 1, button);
    // With two buttons the layout counts three items, so the third button went in at index 2 and
    // the stretch moved to 3.
    category_buttons_.emplace_back(button, category_id);
    return button;
}

void SaleCategoryPanel::highlight(std::optional<int64_t> category_id)
{
    for (const auto &[button, id] : category_buttons_) {
        // Two empty optionals compare equal, so nullopt marks only the button added without a
        // category.
        button->setProperty("active", id == category_id);
        restyle(button);
    }
}
