/*
 * Lays out one horizontal row: menu and theme buttons, store name and address, search, date and
 * barcode fields, then the held sales and shift buttons. No signal is connected here; the sale
 * screen reaches the widgets and passes in the shift state it has read. The store's name and
 * address are read once, during construction. The theme button has neither text nor tooltip until
 * show_theme is called.
 */
#include "ui/register/sale_top_bar.h"

#include "core/app_paths.h"
#include "services/admin/store_settings.h"
#include "ui/register/sale_widgets.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace
{
// Adds a column to the row and returns it for filling; the row takes ownership of the layout.
// Search and barcode pass a stretch of 2 and the other columns 0, so those two share the spare
// width equally.
QVBoxLayout *block(QHBoxLayout *row, int spacing, int stretch = 0)
{
    auto *v = new QVBoxLayout;
    v->setSpacing(spacing);
    row->addLayout(v, stretch);
    return v;
}
} // namespace

SaleTopBar::SaleTopBar(QWidget *parent)
    : QFrame(parent), menu_(new QPushButton(u"\u2630"_s, this)), theme_(new QPushButton(this)),
      search_(new QLineEdit(this)), date_(new QDateEdit(QDate::currentDate(), this)),
      barcode_(new QLineEdit(this)), held_sales_(new QPushButton(u"Held Sales"_s, this)),
      x_report_(new QPushButton(u"Shift Report (X)"_s, this)),
      shift_(new QPushButton(u"Open Shift"_s, this))
{
    setObjectName(u"saleTopBar"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(18);

    menu_->setObjectName(u"posMenuButton"_s);
    menu_->setToolTip(u"Show/hide navigation menu"_s);
    menu_->setFixedWidth(44);
    row->addWidget(menu_);
    // Shares the menu button's object name, so one style rule can match both; a lookup by that
    // name cannot tell them apart.
    theme_->setObjectName(u"posMenuButton"_s);
    theme_->setFixedWidth(44);
    row->addWidget(theme_);

    auto *store = block(row, 1);
    auto *store_name = new QLabel(get_store_name(), this);
    store_name->setTextFormat(Qt::PlainText);
    store_name->setWordWrap(true); // a long name wraps rather than widening the screen
    set_headline_style(store_name, u"font-size: 15px; font-weight: 800; color: %1;"_s);
    store->addWidget(store_name);
    const QString address = store_address_line(load_store_settings());
    // Without an address no label is added, which leaves no blank line under the name.
    if (!address.isEmpty()) {
        auto *address_label = new QLabel(address, this);
        address_label->setTextFormat(Qt::PlainText);
        address_label->setWordWrap(true);
        address_label->setStyleSheet(u"font-size: 9px; color: #8b95a3;"_s);
        store->addWidget(address_label);
    }

    auto *search = block(row, 3, 2);
    search->addWidget(make_caption(u"Search Item"_s, this));
    search_->setPlaceholderText(u"Type to filter products\u2026"_s);
    search_->setStyleSheet(u"padding: 4px 8px;"_s);
    search->addWidget(search_);

    auto *date = block(row, 3);
    date->addWidget(make_caption(u"Sales Date"_s, this));
    date_->setCalendarPopup(true);
    date_->setEnabled(false); // it only shows the date
    date_->setStyleSheet(u"padding: 4px 8px;"_s);
    date->addWidget(date_);

    auto *barcode = block(row, 3, 2);
    barcode->addWidget(make_caption(u"Barcode  \u00B7  Scanner Support"_s, this));
    barcode_->setPlaceholderText(u"Scan or type barcode/SKU, then Enter"_s);
    barcode_->setStyleSheet(u"padding: 4px 8px;"_s);
    barcode->addWidget(barcode_);

    held_sales_->setStyleSheet(u"background-color: #6366f1; padding: 6px 14px;"_s);
    row->addWidget(held_sales_);

    x_report_->setStyleSheet(u"background-color: #475569; padding: 6px 14px;"_s);
    x_report_->setToolTip(u"Read your open shift's figures so far, without closing it"_s);
    row->addWidget(x_report_);

    shift_->setStyleSheet(u"background-color: #0f766e; padding: 6px 14px;"_s);
    row->addWidget(shift_);
    // Starts in the closed state, which also gives the shift button its first tooltip and hides
    // the report button until an open shift is reported.
    show_shift(false);
}

// Changes only what is displayed. The sale screen reads the shift again when the button is used,
// so the caption does not decide whether a shift is opened or closed.
void SaleTopBar::show_shift(bool open)
{
    x_report_->setVisible(open);
    shift_->setText(open ? u"Close Shift"_s : u"Open Shift"_s);
    shift_->setToolTip(open ? u"Count the drawer, close your shift and print its Z report"_s
                            : u"Start your shift with the cash in the drawer"_s);
}

// The button shows the theme a click would lead to, not the current one: "light" gives the moon
// and "Switch to dark theme". Every value other than "light" is treated as dark.
void SaleTopBar::show_theme(const QString &stored_mode)
{
    if (stored_mode == u"light"_s) {
        theme_->setText(u"\U0001F319"_s);
        theme_->setToolTip(u"Switch to dark theme"_s);
    } else {
        theme_->setText(u"\u2600\uFE0F"_s);
        theme_->setToolTip(u"Switch to light theme"_s);
    }
}
