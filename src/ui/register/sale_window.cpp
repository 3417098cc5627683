/*
 * Runs the register screen around one in-memory cart: tile clicks, barcodes and scale labels all
 * end in _add_product_to_cart, which adds to the product's existing line or makes a new one. After
 * a cart change refresh_all redraws the lines and calls refresh_totals_only, which computes the
 * figures afresh from cart_ and overall_discount_pct_. Category, search text and column count are
 * kept as members, and populate_grid turns them into tiles. Checkout reads its input through the
 * small getters near the end, so it must do so before _finish_and_reset empties the screen.
 * Changes made by other tills arrive as table names and refresh just the part concerned.
 */
#include "ui/register/sale_window.h"

#include "core/currency.h"
#include "core/database/shared_changes.h"
#include "core/formatting.h"
#include "core/permissions.h"
#include "core/theme_prefs.h"
#include "services/admin/store_settings.h"
#include "services/register/held_sales.h"
#include "services/register/shifts.h"
#include "ui/register/cart_panel.h"
#include "ui/register/hold_sale_dialog.h"
#include "ui/register/product_grid.h"
#include "ui/register/sale_category_panel.h"
#include "ui/register/sale_top_bar.h"
#include "ui/register/scan_catcher.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/theme.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// Members are initialised in the order the class declares them, so can_void_ and can_discount_
// must stay declared before payment_, which receives them. An empty toggle_sidebar is swapped for
// a function that does nothing, because calling an empty std::function throws.
SaleWindow::SaleWindow(const User &user, const std::function<void()> &toggle_sidebar,
                       QWidget *parent)
    : QWidget(parent), user_(user),
      toggle_sidebar_(toggle_sidebar ? toggle_sidebar : std::function<void()>([] {})),
      can_void_(user_has_permission(user, u"sales.void"_s)),
      can_discount_(user_has_permission(user, u"sales.discount"_s)), top_bar_(new SaleTopBar(this)),
      category_panel_(new SaleCategoryPanel(user.name, this)), grid_(new ProductGrid(this)),
      payment_(new PaymentPanel(can_discount_, can_void_, this)),
      cart_panel_(new CartPanel(this)), reflow_timer_(new QTimer(this)),
      complete_shortcut_(new QShortcut(QKeySequence(Qt::Key_F9), this)),
      print_shortcut_(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this))
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(12);
    outer->addWidget(top_bar_);

    // The stretch factors give spare room to the product grid: the centre column takes the extra
    // width between the two side panels, and within it the grid takes the extra height while the
    // payment panel has factor 0.
    auto *main_row = new QHBoxLayout;
    main_row->setSpacing(12);
    main_row->addWidget(category_panel_);
    auto *centre = new QVBoxLayout;
    centre->setSpacing(12);
    centre->addWidget(grid_, 3);
    centre->addWidget(payment_, 0);
    main_row->addLayout(centre, 1);
    main_row->addWidget(cart_panel_);
    outer->addLayout(main_row, 1);

    reflow_timer_->setSingleShot(true);
    reflow_timer_->setInterval(120);
    top_bar_->show_theme(get_theme_mode());
    connect_actions();
    _define_keys();
    // Has to follow the building of the panels: catch_scans looks through the child widgets that
    // exist at this moment, so a field created later would not be watched.
    catch_scans();

    // Counted once here; afterwards only the sales recorded since are counted, when this till
    // records one or another till sharing the server does.
    sales_ = count_sales();
    // A shift left open at logout or at the end of the program is still open.
    if (const auto shift = open_shift_of(user_.id))
        open_shift_id_ = shift->id;
    show_shift_state(open_shift_id_.has_value());
    // No category or search text is set yet, so this first fill covers the whole catalogue, in the
    // default three columns until the first reflow measures the real width.
    load_categories();
    populate_grid();
    refresh_all();
    payment_->paid_amount_input()->setFocus();
    // Another till sharing the server saved, imported, deleted or adjusted products, or changed
    // the store settings: the tiles and totals follow within the second.
    SharedChanges::instance().watch();
    // A product change rebuilds the tiles but leaves the cart alone, since its lines hold their
    // own snapshots. A sale only moves the count on. Any other table redraws lines and totals,
    // which also reads the currency symbol again. Passing this as the context ends the connection
    // with the window, although the sender is shared.
    connect(&SharedChanges::instance(), &SharedChanges::changed, this,
            guarded("shared change", [this](const QString &table) {
                if (table == u"products"_s) {
                    populate_grid();
                } else if (table == u"sales"_s) {
                    sales_ = count_sales_since(sales_);
                    refresh_totals_only();
                } else {
                    refresh_all();
                }
            }));
}

SaleWindow::~SaleWindow() = default;

// Gives a scanner burst that lands in another field the same path as one typed into the barcode
// field. Setting the text does not emit returnPressed, so the handler is called directly after it.
void SaleWindow::catch_scans()
{
    QLineEdit *barcode = top_bar_->barcode_input();
    auto *catcher = new ScanCatcher(this, [this, barcode](const QString &code) {
        barcode->setText(code);
        on_barcode_scanned();
    });
    // Key presses go to the end of a focus-proxy chain, so those are the widgets to watch: a
    // spin box rather than its inner line edit.
    for (QWidget *w : findChildren<QWidget *>()) {
        const bool field = qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                           qobject_cast<QComboBox *>(w);
        // The barcode field is left out because its own returnPressed signal already leads to
        // on_barcode_scanned; watching it too would put a second handler on the same keys.
        if (field && w != barcode && !w->focusProxy())
            catcher->watch(w);
    }
}

void SaleWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it comes back into view. The flag limits the focus
    // placement to the first one, so returning to the screen later does not pull the cashier out
    // of another field.
    if (focus_placed_)
        return;
    focus_placed_ = true;
    // Where the cashier starts: the paid field. Placed once the screen is on show, since
    // whatever showed it moves the focus about as it does so.
    QTimer::singleShot(0, this, [this] {
        // The zero timer fires on a later turn of the event loop, by which time the screen may
        // have been hidden again; focus is then left where it is.
        if (isVisible())
            payment_->paid_amount_input()->setFocus(Qt::OtherFocusReason);
    });
}

// Each slot is wrapped by guarded under a short name for the action. Buttons and shortcuts for the
// same action call the same method, so checks belong in the method and not in the button's
// handler.
void SaleWindow::connect_actions()
{
    connect(top_bar_->menu_button(), &QPushButton::clicked, this,
            guarded("sidebar toggle", [this] { toggle_sidebar_(); }));
    connect(top_bar_->theme_button(), &QPushButton::clicked, this,
            guarded("theme toggle", [this] { toggle_theme(); }));
    connect(top_bar_->search_input(), &QLineEdit::textChanged, this,
            guarded("product search", [this](const QString &text) { on_search_changed(text); }));
    connect(top_bar_->barcode_input(), &QLineEdit::returnPressed, this,
            guarded("barcode scan", [this] { on_barcode_scanned(); }));
    connect(top_bar_->held_sales_button(), &QPushButton::clicked, this,
            guarded("resume held sale", [this] { resume_sale(); }));
    connect(top_bar_->shift_button(), &QPushButton::clicked, this,
            guarded("shift", [this] { toggle_shift(); }));
    connect(top_bar_->x_report_button(), &QPushButton::clicked, this,
            guarded("shift report", [this] { show_x_report(); }));
    connect(cart_panel_->cash_in_button(), &QPushButton::clicked, this,
            guarded("cash in", [this] { record_cash(CashMovementKind::In); }));
    connect(cart_panel_->cash_out_button(), &QPushButton::clicked, this,
            guarded("cash out", [this] { record_cash(CashMovementKind::Out); }));
    connect(cart_panel_->no_sale_button(), &QPushButton::clicked, this,
            guarded("no sale", [this] { no_sale(); }));
    connect(grid_, &ProductGrid::product_clicked, this,
            guarded("add product", [this](qint64 id) { add_product_id_to_cart(id); }));
    connect(reflow_timer_, &QTimer::timeout, this,
            guarded("grid reflow", [this] { reflow_grid(); }));

    connect(cart_panel_->edit_qty_button(), &QPushButton::clicked, this,
            guarded("edit quantity", [this] { edit_selected_qty(); }));
    connect(cart_panel_->remove_button(), &QPushButton::clicked, this,
            guarded("remove line", [this] { remove_selected_line(); }));

    // textChanged also fires when the program sets the text, unlike textEdited. Resetting the
    // field to "0" from code therefore refreshes due and change just as typing does.
    connect(payment_->paid_amount_input(), &QLineEdit::textChanged, this,
            guarded("paid amount", [this] { refresh_totals_only(); }));
    connect(payment_->overall_discount_input(), &QDoubleSpinBox::valueChanged, this,
            guarded("overall discount", [this](double pct) { on_overall_discount_changed(pct); }));
    connect(payment_->cash_button(), &QPushButton::clicked, this,
            guarded("exact cash", [this] { quick_set_cash(); }));
    connect(payment_->save_button(), &QPushButton::clicked, this,
            guarded("hold sale", [this] { hold_sale(); }));
    connect(payment_->clear_button(), &QPushButton::clicked, this,
            guarded("clear cart", [this] { void_cart(); }));

    connect(payment_->complete_button(), &QPushButton::clicked, this,
            guarded("complete sale", [this] { complete_and_preview(); }));
    connect(complete_shortcut_, &QShortcut::activated, this,
            guarded("complete sale", [this] { complete_and_preview(); }));
    connect(payment_->print_button(), &QPushButton::clicked, this,
            guarded("print sale", [this] { print_and_enter(); }));
    connect(print_shortcut_, &QShortcut::activated, this,
            guarded("print sale", [this] { print_and_enter(); }));
    connect(payment_->split_button(), &QPushButton::clicked, this,
            guarded("split payment", [this] { split_payment_checkout(); }));
}

// ---- categories and grid ----

void SaleWindow::load_categories()
{
    // Clearing first lets this be called again to rebuild the list without doubling the buttons.
    // "All Items" carries no id, which is how the filter expresses "no category".
    category_panel_->clear_buttons();
    const auto all = category_panel_->add_button(u"All Items"_s, std::nullopt);
    connect(all, &QPushButton::clicked, this,
            guarded("category", [this] { set_active_category(std::nullopt); }));
    for (const Category &c : categories_by_name()) {
        auto *button = category_panel_->add_button(c.name, c.id);
        // The id is copied into the lambda because c is a loop variable that is gone by the time
        // the button is clicked.
        connect(button, &QPushButton::clicked, this,
                guarded("category", [this, id = c.id] { set_active_category(id); }));
    }
    // A reload does not touch active_category_id_, so the fresh buttons need the mark for the
    // filter still in force.
    category_panel_->highlight(active_category_id_);
}

// The search text is kept, so category and search narrow the grid together. An empty category_id
// removes only the category filter.
void SaleWindow::set_active_category(std::optional<int64_t> category_id)
{
    active_category_id_ = category_id;
    category_panel_->highlight(active_category_id_);
    populate_grid();
}

void SaleWindow::on_search_changed(const QString &text)
{
    // Trimming makes a search of only spaces the same as no search, and stray spaces around a word
    // do not affect the match.
    search_text_ = text.trimmed();
    populate_grid();
}

void SaleWindow::populate_grid()
{
    // Filtered in memory: a keystroke never waits for a query over the whole catalogue.
    grid_->set_rows(register_catalogue().rows(active_category_id_, search_text_), std::max(grid_columns_, 1));
}

void SaleWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Starting a running timer restarts it, so a drag of the window edge costs one reflow at most
    // after it pauses. With resize events at 0, 50 and 100 ms, the 120 ms interval ends at 220 ms
    // and the grid is laid out once.
    reflow_timer_->start();
}

// Measures the viewport, which is the area left for tiles inside the frame and scroll bar. The
// tiles are rebuilt only when the column count differs, so small width changes cost nothing.
void SaleWindow::reflow_grid()
{
    const int columns = ProductGrid::columns_for_width(grid_->viewport()->width());
    if (columns == grid_columns_)
        return;
    grid_columns_ = columns;
    populate_grid();
}

// ---- the cart ----

void SaleWindow::on_barcode_scanned()
{
    QLineEdit *field = top_bar_->barcode_input();
    const QString code = field->text().trimmed();
    // The code is copied out before the field is emptied, and this happens ahead of the lookup so
    // that the next scan starts in an empty field whether or not this one finds a product.
    field->clear();
    if (code.isEmpty())
        return;
    const auto not_found = [&] {
        prompter().warning(this, u"Not Found"_s, u"No product matches '%1'."_s.arg(code));
    };
    // A scale's label: 13 digits under a prefix the store uses, with the item and its price
    // or weight inside. Any other code is a barcode or SKU as it stands.
    if (code.size() == 13 && code.front() == u'2') {
        // The prefixes are loaded only for codes of this shape, and again for each such scan. A
        // code that read_scale_label does not recognise falls through to the ordinary lookup. A
        // recognised label with a wrong check digit is reported as not found and is not tried as a
        // barcode.
        if (const auto label = read_scale_label(code, load_scale_label_prefixes())) {
            const auto product =
                label->check_digit_ok ? find_product_by_item_code(label->item_code) : std::nullopt;
            if (!product) {
                not_found();
                return;
            }
            _add_scale_label_to_cart(*product, *label);
            return;
        }
    }
    const auto product = find_product_by_code(code);
    if (!product) {
        not_found();
        return;
    }
    _add_product_to_cart(*product);
}

// Turns the label into a quantity using a snapshot of the product as it stands now, then adds it
// like any other item. Two labels giving 0.5 and 0.75 of one product end as a single line of 1.25.
// A label that gives no quantity adds nothing.
void SaleWindow::_add_scale_label_to_cart(const ProductWithTiers &product, const ScaleLabel &label)
{
    double qty = 1.0; // an inactive product is refused when added, whatever the label says
    if (product.product.is_active.value_or(false)) {
        const auto from_label = scale_label_qty(label, make_snapshot(product.product, product.tiers));
        if (!from_label) {
            prompter().warning(this, u"Scale Label"_s,
                               u"This label does not give a quantity of %1."_s.arg(
                                   product.product.name));
            return;
        }
        qty = *from_label;
    }
    _add_product_to_cart(product, qty);
}

// Reads the product afresh by its id, so the cart does not depend on what the tile was showing. An
// id that no longer finds a product is ignored without a message.
void SaleWindow::add_product_id_to_cart(int64_t product_id)
{
    if (const auto product = find_product_with_tiers(product_id))
        _add_product_to_cart(*product);
}

void SaleWindow::_add_product_to_cart(const ProductWithTiers &product, double qty)
{
    // An is_active that is not set counts as inactive. The test sits here because tile, barcode
    // and scale label all pass through this method.
    if (!product.product.is_active.value_or(false)) {
        prompter().warning(this, u"Unavailable"_s,
                           u"%1 is not active for sale."_s.arg(product.product.name));
        return;
    }
    // Lines are matched by product id, so adding a product never makes a second line for it:
    // scanning the same barcode three times gives one line with quantity 3.
    const auto line = std::find_if(cart_.begin(), cart_.end(), [&](const CartLine &l) {
        return l.product.id == product.product.id;
    });
    if (line != cart_.end())
        line->qty += qty; // the line keeps the snapshot it was created with
    else
        cart_.emplace_back(make_snapshot(product.product, product.tiers), qty);
    refresh_all();
}

// For changes to the lines themselves. Where only the paid amount, the discount or the invoice
// number moved, refresh_totals_only is enough and leaves the line list alone.
void SaleWindow::refresh_all()
{
    cart_panel_->show_lines(cart_, get_currency_symbol());
    refresh_totals_only();
}

void SaleWindow::refresh_totals_only()
{
    // Nothing caches the totals. One calculation feeds both panels, so the cart's figures and the
    // due and change amounts rest on the same total payable.
    const CartTotals totals = _compute_totals();
    cart_panel_->show_totals(totals, cart_.size(), sales_.next_invoice());
    const double paid = _paid_amount_value();
    payment_->show_figures(totals.total_payable, totals.overall_discount_amount,
                           due_amount(totals.total_payable, paid),
                           change_amount(totals.total_payable, paid));
}

void SaleWindow::edit_selected_qty()
{
    // The panel's row number is used directly as an index into cart_, so the list must show the
    // lines in cart order. The range check covers an empty cart and no selected row.
    const int row = cart_panel_->current_row();
    if (row < 0 || row >= int(cart_.size()))
        return;
    CartLine &line = cart_[std::size_t(row)];
    // The range starts at 0.01 with two decimals, so a line cannot be set to zero here; taking it
    // out is the job of remove_selected_line. The test below is for a cancelled dialog, not for a
    // zero quantity.
    const auto qty = prompter().get_double(this, u"Edit Quantity"_s,
                                           u"Quantity for %1:"_s.arg(line.product.name), line.qty,
                                           0.01, 100000, 2);
    if (!qty)
        return;
    line.qty = *qty;
    refresh_all();
}

void SaleWindow::remove_selected_line()
{
    const int row = cart_panel_->current_row();
    if (row < 0 || row >= int(cart_.size()))
        return;
    // Read before the erase, since afterwards the same index means the next line or lies past the
    // end. The event is recorded last, once the line is gone from the screen.
    const double shown = cart_[std::size_t(row)].line_total();
    cart_.erase(cart_.begin() + row);
    refresh_all();
    record_cart_event(LINE_REMOVED_EVENT, 1, shown);
}

void SaleWindow::void_cart()
{
    // The button is disabled without the right; the action checks it as well.
    if (!can_void_ || cart_.empty())
        return;
    if (!prompter().question(this, u"Clear Cart"_s, u"Clear the entire cart?"_s))
        return;
    // The line count and total are taken while the cart is still full; after the clear and the
    // discount reset the event would record 0 lines. The chosen customer and the comment are not
    // reset here, unlike in _finish_and_reset.
    const int64_t lines = int64_t(cart_.size());
    const double shown = _compute_totals().total_payable;
    cart_.clear();
    _set_overall_discount(0.0);
    payment_->paid_amount_input()->setText(u"0"_s);
    refresh_all();
    record_cart_event(CART_CLEARED_EVENT, lines, shown);
}

void SaleWindow::_set_overall_discount(double pct)
{
    // Works on a disabled box too: a resumed sale brings its percentage back for every user.
    overall_discount_pct_ = pct;
    // The member must be set before this call, because setValue emits valueChanged at once and
    // on_overall_discount_changed compares against it. If a resumed sale brings 10 while the
    // member still held 0, a cashier without the discount right would have it put back to 0. An
    // unchanged value emits nothing, so callers refresh for themselves.
    payment_->overall_discount_input()->setValue(pct);
}

// ---- top bar and payment panel ----

void SaleWindow::toggle_theme()
{
    QString stored;
    try {
        // Any stored mode other than "dark" switches to dark. Saving comes before applying, so the
        // look on screen does not run ahead of a setting that failed to save.
        const QString mode = get_theme_mode() == u"dark"_s ? u"light"_s : u"dark"_s;
        stored = set_theme_mode(mode);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s,
                            u"Could not save theme: %1"_s.arg(QString::fromUtf8(e.what())));
        return; // the theme stays as it is
    }
    apply_stylesheet(stored);
    top_bar_->show_theme(stored);
}

void SaleWindow::quick_set_cash()
{
    payment_->pay_by_combo()->setCurrentText(u"Cash"_s);
    // The total is computed at the click, so the amount entered is the one for the cart and
    // discount of that moment.
    payment_->set_exact_amount(_compute_totals().total_payable);
}

void SaleWindow::on_overall_discount_changed(double pct)
{
    // The box is disabled without the right and only a resumed sale sets it then; a change from
    // anywhere else is refused here as well.
    if (!can_discount_ && pct != overall_discount_pct_) {
        // Putting the old value back re-enters this method. With 10 stored and 15 arriving, the
        // box is set to 10, the nested call finds both equal, passes the check and refreshes the
        // totals.
        _set_overall_discount(overall_discount_pct_);
        return;
    }
    overall_discount_pct_ = pct;
    refresh_totals_only();
}

// ---- held sales ----

void SaleWindow::hold_sale()
{
    if (cart_.empty()) {
        prompter().information(this, u"Empty Cart"_s, u"Nothing to hold."_s);
        return;
    }
    const auto label =
        prompter().get_text(this, u"Hold Sale (Only Save)"_s,
                            u"Label this held sale (e.g. customer name) \u2014 optional:"_s);
    // Only a cancelled dialog stops here. An empty label is a valid answer and the sale is held
    // with it.
    if (!label)
        return;
    try {
        // The user, label, overall discount and lines are what gets held; the paid amount,
        // customer and comment are not passed on. The cart is cleared only after this returns
        // without throwing, since until then it is the only copy.
        hold_cart(user_.id, *label, overall_discount_pct_, cart_);
    } catch (const std::exception &e) {
        // Nothing was held: the cart stays for another try.
        prompter().critical(this, u"Error"_s,
                            u"Could not hold sale: %1"_s.arg(QString::fromUtf8(e.what())));
        return;
    }
    cart_.clear();
    _set_overall_discount(0.0);
    refresh_all();
    prompter().information(this, u"Sale Held"_s, u"Saved. Use 'Held Sales' to bring it back."_s);
}

void SaleWindow::resume_sale()
{
    if (!cart_.empty() &&
        !prompter().question(this, u"Cart Not Empty"_s,
                             u"Resuming a held sale will replace your current cart. Continue?"_s))
        return;
    ResumeSaleDialog dialog(this);
    // Accepting the dialog without a chosen sale is treated like cancelling it. Up to this point
    // nothing has been taken and the cart is untouched.
    if (prompter().exec(dialog) != QDialog::Accepted || !dialog.selected_held_sale_id)
        return;
    std::optional<ResumedSale> resumed;
    try {
        resumed = take_held_sale(*dialog.selected_held_sale_id);
    } catch (const std::exception &e) {
        // The held sale is kept and the cart stays as it is.
        prompter().critical(this, u"Error"_s,
                            u"Could not resume held sale: %1"_s.arg(QString::fromUtf8(e.what())));
        return;
    }
    if (!resumed)
        return; // already taken back or discarded: the cart stays as it is
    // Replaces the cart and does not merge into it. The lines go in before the discount, since
    // setting the discount can refresh the totals at once and would otherwise apply the new
    // percentage to the old lines. The full refresh after both then draws the lines.
    cart_ = std::move(resumed->lines);
    _set_overall_discount(resumed->overall_discount_pct);
    refresh_all();
}

// ---- what checkout reads ----

CartTotals SaleWindow::_compute_totals() const
{
    return compute_totals(cart_, overall_discount_pct_);
}

// This and the getters below read the widgets at the moment of the call and keep no copy, so their
// answers change as soon as the cashier edits a field or the screen is reset.
QString SaleWindow::paid_text() const
{
    return payment_->paid_amount_input()->text();
}
double SaleWindow::_paid_amount_value() const
{
    return paid_amount_value(paid_text());
}
QString SaleWindow::pay_by_method() const
{
    return payment_->pay_by_combo()->currentText();
}
QString SaleWindow::comment() const
{
    return payment_->comment_input()->text();
}
CustomerChoice SaleWindow::_current_customer() const
{
    return payment_->_current_customer();
}

// Anything still needed from the finished sale must be read before this call. Setting the paid
// text and the discount can refresh the totals along the way; the refresh_all after them draws the
// final empty state, and the focus returns to the paid field.
void SaleWindow::_finish_and_reset()
{
    cart_.clear();
    _set_overall_discount(0.0);
    payment_->paid_amount_input()->setText(u"0"_s);
    payment_->comment_input()->clear();
    payment_->select_walk_in();
    refresh_all();
    payment_->paid_amount_input()->setFocus();
}

void SaleWindow::_note_sale_recorded()
{
    // The search index holds names, categories and pictures, none of which a sale changes: it
    // is not read again (the tiles in view read their lowered stock again).
    sales_ = count_sales_since(sales_);
    // The next invoice number is drawn together with the totals, so this is enough to show the new
    // count; the cart lines are not redrawn.
    refresh_totals_only();
}
