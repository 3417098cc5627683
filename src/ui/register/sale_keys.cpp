// The register from the keyboard: one key per action of the sale screen, shown in the tooltip
// of its button or field and listed by F1. A key does nothing while a dialog is open, so a
// cashier typing into a prompt never holds, clears or checks out the sale behind it.

#include "ui/register/sale_window.h"

#include "ui/register/cart_panel.h"
#include "ui/register/payment_panel.h"
#include "ui/register/sale_top_bar.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace
{

// "{tooltip} — shortcut: {keys}", the form the Complete button has always shown.
void add_to_tooltip(QWidget *widget, const QString &description, const QString &keys)
{
    const QString base = widget->toolTip().isEmpty() ? description : widget->toolTip();
    widget->setToolTip(base + u" \u2014 shortcut: "_s + keys);
}

// Text fields take Ctrl+Delete for "delete the next word" before any shortcut sees it. On this
// screen the key clears the cart wherever the focus is, so the fields let it through.
class LetKeyThrough final : public QObject
{
public:
    LetKeyThrough(const QKeySequence &keys, QObject *parent) : QObject(parent), keys_(keys) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (QKeySequence(key->keyCombination()) == keys_)
                return true; // not accepted by the field: the shortcut runs
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QKeySequence keys_;
};

} // namespace

void SaleWindow::_add_key(const QKeySequence &keys, const QString &caption,
                          const QString &description, QWidget *widget_context,
                          std::function<void()> action)
{
    auto *shortcut = new QShortcut(keys, widget_context ? widget_context : this);
    shortcut->setContext(widget_context ? Qt::WidgetShortcut : Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this,
            guarded("keyboard shortcut", [this, action = std::move(action)] {
                // A dialog (a prompt, the preview, a message) owns the keyboard until it closes.
                if (QApplication::activeModalWidget() || !isVisible())
                    return;
                action();
            }));
    key_actions_.push_back(KeyAction{keys, caption, description, shortcut});
}

void SaleWindow::_define_keys()
{
    QTableWidget *cart = cart_panel_->table();
    _add_key(QKeySequence(Qt::Key_F1), u"F1"_s, u"Show this list"_s, nullptr,
             [this] { show_shortcut_list(); });
    _add_key(QKeySequence(Qt::Key_F2), u"F2"_s, u"Search products"_s, nullptr,
             [this] { focus_search(); });
    _add_key(QKeySequence(Qt::Key_F3), u"F3"_s, u"Barcode / SKU field"_s, nullptr,
             [this] { focus_barcode(); });
    _add_key(QKeySequence(Qt::Key_F4), u"F4"_s, u"Paid amount"_s, nullptr,
             [this] { focus_paid(); });
    _add_key(QKeySequence(Qt::Key_F6), u"F6"_s, u"Quantity of the selected cart line"_s, nullptr,
             [this] { edit_selected_qty(); });
    _add_key(QKeySequence(Qt::Key_F7), u"F7"_s,
             u"Go to the cart (the arrow keys then pick a line)"_s, nullptr,
             [this] { focus_cart(); });
    _add_key(QKeySequence(Qt::Key_Delete), u"Delete"_s,
             u"Remove the selected cart line (in the cart)"_s, cart,
             [this] { remove_selected_line(); });
    _add_key(QKeySequence(Qt::Key_F8), u"F8"_s, u"Hold the sale"_s, nullptr,
             [this] { hold_sale(); });
    _add_key(QKeySequence(Qt::SHIFT | Qt::Key_F8), u"Shift+F8"_s, u"Held sales"_s, nullptr,
             [this] { resume_sale(); });
    _add_key(QKeySequence(Qt::Key_F10), u"F10"_s, u"Split payment"_s, nullptr,
             [this] { split_payment_checkout(); });
    const QKeySequence clear_keys(Qt::CTRL | Qt::Key_Delete);
    _add_key(clear_keys, u"Ctrl+Delete"_s, u"Clear the cart"_s, nullptr, [this] { void_cart(); });

    // Every text field of the screen, including those inside spin boxes and combo boxes.
    auto *let_through = new LetKeyThrough(clear_keys, this);
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->installEventFilter(let_through);

    add_to_tooltip(top_bar_->search_input(), u"Search products by name"_s, u"F2"_s);
    add_to_tooltip(top_bar_->barcode_input(), u"Scan or type a barcode or SKU"_s, u"F3"_s);
    add_to_tooltip(payment_->paid_amount_input(), u"Amount paid"_s, u"F4"_s);
    add_to_tooltip(cart_panel_->edit_qty_button(), u"Change the quantity of the selected line"_s,
                   u"F6"_s);
    add_to_tooltip(cart, u"The cart: the arrow keys pick a line"_s, u"F7"_s);
    add_to_tooltip(cart_panel_->remove_button(), u"Remove the selected line"_s,
                   u"Delete in the cart"_s);
    add_to_tooltip(payment_->save_button(), {}, u"F8"_s);
    add_to_tooltip(top_bar_->held_sales_button(), u"Resume or discard a held sale"_s,
                   u"Shift+F8"_s);
    add_to_tooltip(payment_->print_button(), {}, u"Ctrl+Return"_s);
    add_to_tooltip(payment_->split_button(), {}, u"F10"_s);
    add_to_tooltip(payment_->clear_button(), {}, u"Ctrl+Delete"_s);
}

QString SaleWindow::shortcut_list_text() const
{
    QStringList lines;
    auto add = [&](const QString &keys, const QString &what) {
        lines << keys + u"  \u2014  "_s + what;
    };
    for (const KeyAction &k : key_actions_) {
        add(k.caption, k.description);
        // The two checkout keys of old stand after the held sales, in the order of the screen.
        if (k.keys == QKeySequence(Qt::SHIFT | Qt::Key_F8)) {
            add(u"F9"_s, u"Complete and preview the receipt"_s);
            add(u"Ctrl+Return"_s, u"Complete and print the receipt"_s);
        }
    }
    add(u"Tab / Shift+Tab"_s, u"Move between fields and buttons"_s);
    return lines.join(u'\n');
}

void SaleWindow::show_shortcut_list()
{
    prompter().information(this, u"Keyboard Shortcuts"_s, shortcut_list_text());
}

void SaleWindow::focus_search()
{
    top_bar_->search_input()->setFocus(Qt::ShortcutFocusReason);
    top_bar_->search_input()->selectAll();
}

void SaleWindow::focus_barcode()
{
    top_bar_->barcode_input()->setFocus(Qt::ShortcutFocusReason);
    top_bar_->barcode_input()->selectAll();
}

void SaleWindow::focus_paid()
{
    // Selected, so the amount typed next replaces the one shown.
    payment_->paid_amount_input()->setFocus(Qt::ShortcutFocusReason);
    payment_->paid_amount_input()->selectAll();
}

void SaleWindow::focus_cart()
{
    QTableWidget *cart = cart_panel_->table();
    // Taken before the focus moves: the view makes its first line current on focus.
    const bool had_line = cart->currentRow() >= 0;
    cart->setFocus(Qt::ShortcutFocusReason);
    if (!had_line && cart->rowCount() > 0)
        cart->setCurrentCell(cart->rowCount() - 1, 0);
}
