#pragma once

// Cashier shifts: a cashier opens a shift with the cash in the drawer, every sale they record
// while it is open carries its id, and closing it with the counted cash gives the Z report.
// Nobody has to use shifts: without an open shift a sale is recorded as ever, with no shift.
//
// The figures of a shift:
// - its sales: count, their grand totals, the items sold, tax per rate, discounts (the lines'
//   and the overall discounts apart), and what was handed over per payment method;
// - change given: per sale, what its payments exceed its grand total by;
// - returns processed by the shift's cashier between its opening and its closing (or now), and
//   their refunds and cash refunds: per return, the refund due the Returns screen showed
//   (sales_returns::refund_for);
// - cash put into and taken out of the drawer during the shift (Cash In / Cash Out);
// - the drawer opened without a sale (No Sale), carts cleared and lines removed from a cart,
//   counted and valued as they were shown;
// - at closing: the cashier's held sales still open, the shift's Z number (1, 2, ... across
//   the store) and the store's grand total of every sale recorded;
// - expected cash: opening cash + cash received − change given − cash refunds + cash in
//   − cash out;
// - difference: counted cash − expected cash (above 0 the drawer is over, below 0 short).

#include "core/database/rows.h"
#include "services/reports/reports.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The tax of a shift's sale lines taxed at one rate; no rate for lines recorded before the
// rate was kept with each line.
struct TaxAtRate {
    std::optional<double> rate;
    double tax = 0;
};

// Register events of one kind in a shift: how many, the lines they held and their amount.
struct EventTally {
    int64_t count = 0;
    int64_t lines = 0;
    double amount = 0;
};

inline const QString NO_SALE_EVENT = QStringLiteral("no_sale");
inline const QString CART_CLEARED_EVENT = QStringLiteral("cart_cleared");
inline const QString LINE_REMOVED_EVENT = QStringLiteral("line_removed");

struct ShiftFigures {
    Shift shift;
    QString cashier_name; // empty when the user row is missing
    int64_t sales_count = 0;
    double sales_total = 0; // the sales' grand totals
    double tax_total = 0, discount_total = 0;
    double items_sold = 0; // the quantities of the sales' lines
    // discount_total split: the lines' own discounts and the overall discounts; sales recorded
    // before the split was kept count in `unsplit_discounts`.
    double line_discounts = 0, overall_discounts = 0, unsplit_discounts = 0;
    std::vector<TaxAtRate> tax_by_rate; // ascending rate, unrecorded first
    double cash_received = 0, card_received = 0, other_received = 0;
    double change_given = 0;
    int64_t returns_count = 0;
    double refunds_total = 0, cash_refunds = 0;
    double cash_in = 0, cash_out = 0;
    std::vector<CashMovement> movements; // in the order they were recorded
    EventTally no_sales, carts_cleared, lines_removed;
    int64_t held_open = 0; // the cashier's held sales: now, or when the shift closed
    std::optional<double> store_total; // at closing; now for one open shift read alone

    double other_refunds() const { return refunds_total - cash_refunds; }

    bool is_open() const { return !shift.closed_at.has_value(); }
    double opening_cash() const { return shift.opening_cash.value_or(0.0); }
    double expected_cash() const
    {
        return opening_cash() + cash_received - change_given - cash_refunds + cash_in - cash_out;
    }
    // Counted − expected; none while the shift is open.
    std::optional<double> difference() const
    {
        if (!shift.closing_cash)
            return std::nullopt;
        return *shift.closing_cash - expected_cash();
    }
};

// The cashier's open shift (the newest one, should there be several), or none.
std::optional<Shift> open_shift_of(int64_t cashier_id);

// Opens a shift for the cashier with the opening cash (a finite amount of 0 or more) and returns
// its id. Refused (std::invalid_argument) for a bad amount; refused (std::runtime_error) when the
// cashier already has an open shift.
int64_t open_shift(int64_t cashier_id, double opening_cash);

// Closes the cashier's open shift with the counted cash (a finite amount of 0 or more), stamping
// `closed_at` with the UTC time, the next Z number, the store's grand total of sales and the
// cashier's held sales still open. Refused (std::runtime_error) when the shift is not an open
// shift of this cashier, so a shift is closed once and only by its own cashier.
void close_shift(int64_t shift_id, int64_t cashier_id, double counted_cash);

// Records a register event (NO_SALE_EVENT, CART_CLEARED_EVENT, LINE_REMOVED_EVENT) of the user,
// in their open shift when they have one, with the lines and the amount shown.
void record_register_event(int64_t user_id, const QString &kind, int64_t lines = 0,
                           double amount = 0.0);

enum class CashMovementKind { In, Out };
inline const QString CASH_IN_KIND = QStringLiteral("in");
inline const QString CASH_OUT_KIND = QStringLiteral("out");

// Records cash put into (In) or taken out of (Out) the drawer during the cashier's open shift
// and returns the row as stored: an amount above 0, kept to the cent, and a reason (trimmed),
// which Cash Out requires. Refused with std::invalid_argument for a bad amount or a missing
// reason, and with std::runtime_error when the shift is not an open shift of this cashier.
CashMovement record_cash_movement(int64_t shift_id, int64_t cashier_id, CashMovementKind kind,
                             double amount, const QString &reason);

// The short slip printed for a Cash In or Cash Out: the store block, what it was, the amount,
// the reason, the cashier and the time.
QString cash_movement_slip(const CashMovement &movement, const QString &cashier_name);

// The figures of one shift, or none when no shift has the id.
std::optional<ShiftFigures> shift_figures(int64_t shift_id);

// The figures of every shift opened within the range, newest first, in one query.
std::vector<ShiftFigures> shifts_in_range(const reports::Range &range);

// What a shift report shows of the drawer's reckoning: everything, or (for a blind count,
// before the cash is counted) nothing of the expected cash.
enum class DrawerFigures { Shown, Hidden };

// The Z report: a 34-column text in the receipt's style (store block, the shift, its figures,
// counted cash and the difference). An open shift gives the same figures so far, headed as an
// open shift and without the counted lines.
QString build_z_report_text(const ShiftFigures &figures,
                            DrawerFigures drawer = DrawerFigures::Shown);

// The X report: the same figures read mid-shift without closing it, headed
// "X REPORT — SHIFT STILL OPEN" (for an open shift; a closed one gives its Z).
QString build_x_report_text(const ShiftFigures &figures,
                            DrawerFigures drawer = DrawerFigures::Shown);

// "Z-{shift id}-{local 14-digit stamp}", the Z report's file name without ".txt".
QString z_report_name(int64_t shift_id, const QDateTime &local_time);
// "X-{shift id}-{local 14-digit stamp}", the X report's file name without ".txt".
QString x_report_name(int64_t shift_id, const QDateTime &local_time);

// Writes the Z (or X) report under receipts/ as "{name}.txt" (see z_report_name); nullopt on
// success, otherwise what went wrong, in words for the cashier.
std::optional<QString> write_z_report_file(const QString &name, const QString &text);
