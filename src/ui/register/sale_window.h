#pragma once

#include "core/database/rows.h"
#include "core/pricing.h"
#include "services/register/checkout.h"
#include "services/register/register_lookup.h"
#include "services/register/scale_labels.h"
#include "services/register/shifts.h"
#include "ui/register/payment_panel.h"

#include <QDateTime>
#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class CartPanel;
class ProductGrid;
class QShortcut;
class QTimer;
class SaleCategoryPanel;
class SaleTopBar;

// A sale that checkout has recorded: what the receipt preview or the printer gets, the change to
// tell the cashier, and the warning when its receipt file could not be written.
struct RecordedSale {
    QString invoice_no;
    QString receipt_text;
    double change = 0.0;
    std::optional<CheckoutMessage> receipt_warning;
    bool cash_part = false; // some of it was paid in cash
};

// The register: category panel, product grid, payment panel and cart with its totals. The cart
// lives only in this screen; holding the sale is the only way to keep it.
class SaleWindow final : public QWidget
{
    Q_OBJECT
public:
    // `toggle_sidebar` shows or hides the main window's sidebar; empty: does nothing.
    SaleWindow(const User &user, const std::function<void()> &toggle_sidebar,
               QWidget *parent = nullptr);
    ~SaleWindow() override;

    // Categories and the grid.
    void load_categories();
    void set_active_category(std::optional<int64_t> category_id);
    void populate_grid();
    void on_search_changed(const QString &text);

    // Filling the cart.
    // A scanned or typed code: a barcode or SKU, or a scale label under a prefix in use.
    void on_barcode_scanned();
    void add_product_id_to_cart(int64_t product_id);
    // A scale label's product with the quantity the label stands for.
    void _add_scale_label_to_cart(const ProductWithTiers &product, const ScaleLabel &label);
    void refresh_all();
    void refresh_totals_only();
    void edit_selected_qty();
    void remove_selected_line();
    void void_cart();

    void toggle_theme();
    void quick_set_cash();
    void on_overall_discount_changed(double pct);
    void hold_sale();
    void resume_sale();

    // Shifts: "Open Shift" asks the opening cash; "Close Shift" shows the figures, asks the
    // counted cash, closes the shift and shows its Z report (saved under receipts/).
    void toggle_shift();
    void open_shift_prompt();
    void close_shift_prompt();
    void show_x_report();
    void record_cash(CashMovementKind kind);
    // "No Sale": opens the drawer without a sale (sales.void), recorded with the user and time.
    void no_sale();
    // When the store opens the drawer through the receipt printer, sends it the pulse; a
    // printer that fails is reported and stops nothing. Whether the pulse was sent.
    bool open_drawer_if_set();
    // Records a cart cleared or a line removed, with the lines and amount shown; a failure is
    // reported and keeps the cart's change.
    void record_cart_event(const QString &kind, int64_t lines, double amount);
    // The shift buttons and the drawer actions as the cashier's shift stands.
    void show_shift_state(bool open);
    // Reads the cashier's open shift again and shows the buttons for it; whether one is open.
    bool reread_open_shift();
    // The same, saying "No Open Shift" when there is none.
    bool require_open_shift();
    // The logged-in cashier's open shift, as last read (none when they have none).
    std::optional<int64_t> open_shift_id() const { return open_shift_id_; }

    // What checkout reads and resets.
    const User &user() const { return user_; }
    const std::vector<CartLine> &cart() const { return cart_; }
    double overall_discount_pct() const { return overall_discount_pct_; }
    CartTotals _compute_totals() const;
    QString paid_text() const;
    double _paid_amount_value() const;
    QString pay_by_method() const; // "Cash", "Card" or "Other"
    QString comment() const;
    CustomerChoice _current_customer() const;
    // Back to the start state for the next customer; the pay-by method stays.
    void _finish_and_reset();
    // A sale was recorded: "Next Invoice #" counts it, and any other till's since the last count.
    void _note_sale_recorded();
    // What "Next Invoice #" shows: counted when the screen opens, then moved on by the sales
    // recorded since (this till's, and another till's as the server tells them).
    int64_t next_invoice() const { return sales_.next_invoice(); }

    // Checkout: "Complete (F9)", "Print (Ctrl+↵)" and "Split Payment". A refused or failed
    // checkout is reported and leaves the screen and the database as they were.
    void complete_and_preview();
    void print_and_enter();
    void split_payment_checkout();
    bool _validate_before_checkout();
    // Checks the payment and records the sale through the checkout service, with the cart,
    // customer and totals on screen (so before the reset); none after showing why not.
    std::optional<RecordedSale> _single_tender_checkout();
    std::optional<QString> _get_configured_printer_name() const;
    // The clock that dates invoice numbers and receipts; the local time unless a test sets one
    // (none restores it).
    void set_clock(std::function<QDateTime()> clock);

    SaleTopBar *top_bar() const { return top_bar_; }
    SaleCategoryPanel *category_panel() const { return category_panel_; }
    ProductGrid *product_grid() const { return grid_; }
    PaymentPanel *payment_panel() const { return payment_; }
    CartPanel *cart_panel() const { return cart_panel_; }
    // F9 and Ctrl+Return, for the checkout actions.
    QShortcut *complete_shortcut() const { return complete_shortcut_; }
    QShortcut *print_shortcut() const { return print_shortcut_; }

    // The register from the keyboard. Each key below runs its action only while no dialog is
    // open; F9 and Ctrl+Return above keep their own rule. F1 lists them all.
    struct KeyAction {
        QKeySequence keys;
        QString caption; // as shown in the list and the tooltips ("Shift+F8")
        QString description;
        QShortcut *shortcut = nullptr;
    };
    const std::vector<KeyAction> &key_actions() const { return key_actions_; }
    // The text of the F1 list.
    QString shortcut_list_text() const;
    void show_shortcut_list();
    void focus_search();
    void focus_barcode();
    void focus_paid();
    // Puts the focus in the cart, on its last line when no line is current.
    void focus_cart();

    std::optional<int64_t> active_category_id() const { return active_category_id_; }
    const QString &search_text() const { return search_text_; }
    int grid_columns() const { return grid_columns_; }
    const QTimer *reflow_timer() const { return reflow_timer_; }
    // Recounts the grid's columns from its viewport width; run by the reflow timer.
    void reflow_grid();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Adds qty of the product: a new line, or more of the line it already has.
    void _add_product_to_cart(const ProductWithTiers &product, double qty = 1.0);
    void _set_overall_discount(double pct);
    void connect_actions();
    CheckoutInput _checkout_input() const;
    // The recorded sale of a checkout, or none after showing its refusal or failure.
    std::optional<RecordedSale> _recorded(CheckoutOutcome outcome);
    void _show_message(const CheckoutMessage &message);
    // Resets for the next customer and shows the lowered stock on the tiles, then warns if the
    // receipt file was not written.
    void _reset_after(const RecordedSale &sale);
    void _show_preview(const RecordedSale &sale);
    void _define_keys();
    // Scanner bursts typed into any other field of the screen go to the cart.
    void catch_scans();
    void _add_key(const QKeySequence &keys, const QString &caption, const QString &description,
                  QWidget *widget_context, std::function<void()> action);

    User user_;
    std::function<void()> toggle_sidebar_;
    bool can_void_;
    bool can_discount_;
    std::vector<CartLine> cart_;
    double overall_discount_pct_ = 0.0;
    std::optional<int64_t> active_category_id_;
    QString search_text_;
    int grid_columns_ = 3;
    std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
    SalesCount sales_;

    SaleTopBar *top_bar_;
    SaleCategoryPanel *category_panel_;
    ProductGrid *grid_;
    PaymentPanel *payment_;
    CartPanel *cart_panel_;
    QTimer *reflow_timer_;
    QShortcut *complete_shortcut_;
    QShortcut *print_shortcut_;
    std::vector<KeyAction> key_actions_;
    std::optional<int64_t> open_shift_id_;
    bool focus_placed_ = false;
};
