#pragma once

// Purchase orders: raising them, receiving stock against them (wholly or in parts) and
// cancelling them. Receiving is the way stock enters from suppliers: each received line raises
// the product's stock together with a "purchase" ledger row in the same transaction.
// Stored received quantities and stock are rounded to 6 decimals whenever a receipt is applied,
// so receipts of 0.2 + 0.7 + 0.1 complete a line of 1.
// Every write opens its own session and commits; database errors propagate as DbError
// and nothing of a failed write is kept.

#include "core/database/rows.h"

#include <QString>

#include <stdexcept>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace purchasing {

inline const QString STATUS_DRAFT = QStringLiteral("draft");
inline const QString STATUS_ORDERED = QStringLiteral("ordered");
inline const QString STATUS_PARTIAL = QStringLiteral("partially_received");
inline const QString STATUS_RECEIVED = QStringLiteral("received");
inline const QString STATUS_CANCELLED = QStringLiteral("cancelled");
inline const QString PURCHASE_REASON = QStringLiteral("purchase");

// An active product as the line dialogs offer it.
struct ProductChoice {
    int64_t id = 0;
    QString name;
    QString sku;
    double cost_price = 0.0;
    // "{name} ({sku})", the text the drop-downs show.
    QString label() const;
};

// The active products by name (their bytes as stored, then id), in one query. The products'
// changes are noted from then on, for product_choice_changes().
std::vector<ProductChoice> active_product_choices();

// The products changed (added, renamed, re-coded, re-costed, deactivated, deleted) since
// active_product_choices() or the last call, and those of them still active as they are now,
// in the same order; nullopt when the whole list must be read again (another program wrote to
// the file, the connection was opened anew, or too many products changed).
struct ChoiceChanges {
    std::vector<int64_t> ids;
    std::vector<ProductChoice> now;
};
std::optional<ChoiceChanges> product_choice_changes();

// The order of active_product_choices().
bool choice_before(const ProductChoice &a, const ProductChoice &b);

// One line of a new order, as the new-order dialog keeps it.
struct NewLine {
    int64_t product_id = 0;
    QString product_name;
    double qty_ordered = 0.0;
    double unit_cost = 0.0;
};

// "PO-" and the local date and time as 14 digits.
QString make_po_number();

// Raises an order with status "ordered", the notes trimmed (null when empty) and one item per
// line in the given order, in one transaction. Returns the new order's id. Two orders in the
// same second share a number: the database refuses the second (UNIQUE constraint), except on a
// server shared by several tills, where the order's id follows the stamp (document_number.h).
int64_t create_order(int64_t supplier_id, const QString &notes, const std::vector<NewLine> &lines,
                     std::optional<int64_t> created_by_id);

// One line of the orders list.
struct OrderListRow {
    int64_t id = 0;
    QString po_number;
    QString supplier_name; // empty when the supplier is missing
    QString status;
    QString order_date;    // YYYY-MM-DD of the stored UTC order_date
    int64_t item_count = 0;
    QString notes;
};

// Every order, newest first, each with its number of lines, in one grouped query.
void for_each_order(const std::function<void(const OrderListRow &)> &visit);
std::vector<OrderListRow> list_orders();

std::optional<PurchaseOrder> find_order(int64_t id);

// An order line as the receive dialog shows it.
struct ReceiptLine {
    PurchaseOrderItem item;
    QString product_name; // empty when the product is missing
    // Ordered minus already received, or 0 when that is negative.
    double remaining() const;
};

// An order with its supplier's name and its lines in line order, read in one session.
struct ReceiptView {
    PurchaseOrder order;
    QString supplier_name;
    std::vector<ReceiptLine> lines;
};
std::optional<ReceiptView> load_receipt_view(int64_t po_id);

// Receives the given (item id, quantity) pairs of quantity above 0 in the given order: each adds
// to the line's qty_received and to its product's stock_qty (both rounded to 6 decimals), sets
// the product's cost_price to the line's unit cost, and writes a "purchase" ledger row with the
// order's id and "Received against {po_number}". The order's status is then recomputed from
// all its lines. One transaction. Returns the new status. Throws std::runtime_error for an
// unknown order, an order that is received or cancelled, or a line of another order; throws
// MissingProducts, writing nothing at all, when a line to receive names a product that no
// longer exists (stock can only be received into a product).
struct MissingProducts : std::runtime_error {
    MissingProducts(QString po_number, std::vector<int> line_numbers);
    QString po_number;
    std::vector<int> line_numbers; // 1-based positions in the order, in line order
};
QString receive(int64_t po_id, const std::vector<std::pair<int64_t, double>> &quantities);

enum class CancelResult { Cancelled, HasReceivedStock, NotFound };
// Cancels an order that has received nothing ("ordered", "draft" or already "cancelled").
CancelResult cancel_order(int64_t po_id);

} // namespace purchasing
