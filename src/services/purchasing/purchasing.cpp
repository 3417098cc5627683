/*
 * Carries purchase orders from being raised to being received or cancelled, and supplies the
 * products offered for their lines. create_order, receive and cancel_order each work in one
 * session and commit as their last step, so an exception on the way keeps nothing. The status
 * links them: receive derives it from the order's lines, and cancel_order relies on it alone to
 * tell whether stock has come in. The product choices share one set of change notes, which
 * active_product_choices restarts and product_choice_changes then takes from, so the changes only
 * make sense against a list read earlier.
 */
#include "services/purchasing/purchasing.h"

#include "core/byte_order.h"
#include "core/database/change_notes.h"
#include "core/database/mapper.h"
#include "core/database/raw_query.h"
#include "core/database/session.h"
#include "core/formatting.h"
#include "services/document_number.h"

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace purchasing {

namespace {

// Null, as a LEFT JOIN gives for a missing supplier or product, comes back as an empty string.
QString text_at(const Statement &st, int i)
{
    QString out;
    if (!st.getColumn(i).isNull())
        dbmap::read_value(st.getColumn(i), out);
    return out;
}

} // namespace

QString ProductChoice::label() const
{
    // One allocation, filled in place: the drop-downs make this text for every product at once,
    // and copies this short cost more through a call than the copying itself.
    QString text(name.size() + sku.size() + 3, Qt::Uninitialized);
    // The writes below are not bounds-checked, so the length above must equal what they put: the 3
    // is for the space and two brackets. "Tea" with "T1" takes 3 + 2 + 3 = 8 characters, "Tea
    // (T1)".
    QChar *out = text.data();
    const auto put = [&out](QStringView part) {
        for (const QChar ch : part)
            *out++ = ch;
    };
    put(name);
    put(u" (");
    put(sku);
    put(u")");
    return text;
}

namespace
{
// The changes of the products that a kept list of choices shows.
ChangeNotes &choice_changes()
{
    // One object for the whole run, made on first use, so that restarting and taking act on the
    // same notes. is_active is listed although no choice shows it, because it decides whether a
    // product is in the list at all.
    static ChangeNotes notes("product_choice_changes", "products",
                             "id, name, sku, cost_price, is_active");
    return notes;
}

// Past this many changed products, reading the whole list again is as quick as merging them.
constexpr std::size_t MOST_CHOICE_CHANGES_MERGED = 512;

// The active products (`where` narrows them further), in the choices' order.
std::vector<ProductChoice> read_choices(const std::string &where)
{
    // Put in order here rather than by SQLite's sorter, which is several times slower over the
    // whole catalogue: the name's bytes (the database's text order), then the id.
    struct Read {
        std::string name;
        ProductChoice choice;
    };
    std::vector<Read> read;
    {
        // The enclosing braces end the query and its session before the sorting starts.
        auto s = get_session();
        const std::string sql =
            "SELECT id, name, sku, cost_price FROM products WHERE is_active = 1 " + where;
        RawQuery q(s, sql.c_str());
        while (q.step()) {
            Read r;
            // The name is kept twice: its stored bytes to sort by, and a QString for the choice.
            r.name = std::string(q.text(1));
            r.choice.id = q.int64(0);
            r.choice.name = q.qtext(1);
            r.choice.sku = q.qtext(2);
            r.choice.cost_price = q.real(3); // null reads as 0
            read.push_back(std::move(r));
        }
    }
    // Keys are sorted, not the rows (a row is heavy to move): each holds the name's first eight
    // bytes as a big-endian number, which decides most comparisons without reading the names.
    struct Key {
        uint64_t head;
        uint32_t row;
    };
    std::vector<Key> keys(read.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        keys[i] = {byte_order_head(read[i].name), static_cast<uint32_t>(i)};
    std::sort(keys.begin(), keys.end(), [&read](const Key &a, const Key &b) {
        // Names that share their first eight bytes, such as "Chocolate bar" and "Chocolate milk"
        // (both "Chocolat"), have equal heads and need the full comparison. The id settles equal
        // names, so the order is the same on every read.
        if (a.head != b.head)
            return a.head < b.head;
        const Read &ra = read[a.row], &rb = read[b.row];
        const int c = ra.name.compare(rb.name);
        return c < 0 || (c == 0 && ra.choice.id < rb.choice.id);
    });
    std::vector<ProductChoice> out;
    out.reserve(read.size());
    // Each key holds a different row index, so no choice is moved from twice.
    for (const Key &k : keys)
        out.push_back(std::move(read[k.row].choice));
    return out;
}
} // namespace

std::vector<ProductChoice> active_product_choices()
{
    // Restarted before the read, and outside its session. A change that falls between the two
    // steps is then noted and at worst reported again; restarting after the read would lose it.
    choice_changes().restart();
    return read_choices("");
}

std::optional<ChoiceChanges> product_choice_changes()
{
    // No value means the caller must read the whole list again, while an empty list of ids means
    // that nothing changed.
    auto ids = choice_changes().take(MOST_CHOICE_CHANGES_MERGED);
    if (!ids)
        return std::nullopt;
    ChoiceChanges changes;
    // The condition is added to is_active = 1, so a deactivated or deleted product is in ids but
    // not in now, which tells the caller to drop it. With ids 4 and 9, and 9 deactivated, now
    // holds only 4.
    if (!ids->empty())
        changes.now = read_choices("AND id " + in_list(*ids));
    changes.ids = std::move(*ids);
    return changes;
}

bool choice_before(const ProductChoice &a, const ProductChoice &b)
{
    // Compared as UTF-8 to agree with read_choices, which sorts by bytes. QString's own comparison
    // goes by UTF-16 units and would put characters above U+FFFF before some that sort ahead of
    // them here.
    const QByteArray x = a.name.toUtf8(), y = b.name.toUtf8();
    const int c = std::string_view(x.constData(), std::size_t(x.size()))
                      .compare(std::string_view(y.constData(), std::size_t(y.size())));
    return c < 0 || (c == 0 && a.id < b.id);
}

QString make_po_number() { return u"PO-"_s + local_stamp14(); }

int64_t create_order(int64_t supplier_id, const QString &notes, const std::vector<NewLine> &lines,
                     std::optional<int64_t> created_by_id)
{
    auto s = get_session();
    PurchaseOrder po;
    po.po_number = make_po_number();
    po.supplier_id = supplier_id;
    po.status = STATUS_ORDERED;
    const QString trimmed = notes.trimmed();
    if (!trimmed.isEmpty())
        po.notes = trimmed;
    po.created_by_id = created_by_id;
    // The order goes in first because its numbering and each of its items need the new id.
    dbmap::insert(s, po);
    number_document(s, "purchase_orders", "po_number", po.po_number, po.id);
    for (const NewLine &line : lines) {
        PurchaseOrderItem item;
        item.po_id = po.id;
        item.product_id = line.product_id;
        item.qty_ordered = line.qty_ordered;
        item.unit_cost = line.unit_cost;
        dbmap::insert(s, item);
    }
    s.commit();
    return po.id;
}

void for_each_order(const std::function<void(const OrderListRow &)> &visit)
{
    auto s = get_session();
    // Lines are counted in one grouped pass, never one count per order.
    auto st = s.prepare(
        "SELECT po.id, po.po_number, sup.name, po.status, substr(po.order_date, 1, 10), "
        "COALESCE(n.items, 0), po.notes "
        "FROM purchase_orders po "
        "LEFT JOIN suppliers sup ON sup.id = po.supplier_id "
        "LEFT JOIN (SELECT po_id, COUNT(*) AS items FROM purchase_order_items GROUP BY po_id) n "
        "ON n.po_id = po.id "
        "ORDER BY po.created_at DESC NULLS LAST, po.id DESC");
    // One row is refilled for every order, so a visitor that keeps it must copy it, as list_orders
    // does. The session stays open while the visitor runs. An order without lines has no match in
    // the grouped subquery, and COALESCE turns that into a count of 0.
    OrderListRow r;
    while (st.executeStep()) {
        r.id = st.getColumn(0).getInt64();
        r.po_number = text_at(st, 1);
        r.supplier_name = text_at(st, 2);
        r.status = text_at(st, 3);
        r.order_date = text_at(st, 4);
        r.item_count = st.getColumn(5).getInt64();
        r.notes = text_at(st, 6);
        visit(r);
    }
}

std::vector<OrderListRow> list_orders()
{
    std::vector<OrderListRow> out;
    for_each_order([&](const OrderListRow &r) { out.push_back(r); });
    return out;
}

std::optional<PurchaseOrder> find_order(int64_t id)
{
    auto s = get_session();
    return dbmap::find<PurchaseOrder>(s, id);
}

double ReceiptLine::remaining() const
{
    // A null received quantity counts as 0. With 5 ordered and 6 received the difference is -1,
    // shown as 0.
    const double left = item.qty_ordered - item.qty_received.value_or(0.0);
    return left > 0 ? left : 0.0;
}

std::optional<ReceiptView> load_receipt_view(int64_t po_id)
{
    auto s = get_session();
    auto po = dbmap::find<PurchaseOrder>(s, po_id);
    if (!po)
        return std::nullopt;
    ReceiptView view;
    view.order = *po;
    view.supplier_name =
        dbmap::scalar<QString>(s, "SELECT name FROM suppliers WHERE id = ?", po->supplier_id)
            .value_or(QString());
    auto st = s.prepare("SELECT " + dbmap::column_list<PurchaseOrderItem>("i") +
                        ", p.name FROM purchase_order_items i "
                        "LEFT JOIN products p ON p.id = i.product_id "
                        "WHERE i.po_id = ? ORDER BY i.id");
    dbmap::bind_all(st, po_id);
    while (st.executeStep()) {
        ReceiptLine line;
        line.item = dbmap::read_row<PurchaseOrderItem>(st);
        // Columns count from 0, so the product's name, selected after all of the item's columns,
        // sits at the index equal to their number.
        line.product_name = text_at(st, static_cast<int>(column_count<PurchaseOrderItem>()));
        view.lines.push_back(std::move(line));
    }
    return view;
}

MissingProducts::MissingProducts(QString number, std::vector<int> lines)
    : std::runtime_error("a line to receive has no product"), po_number(std::move(number)),
      line_numbers(std::move(lines))
{
}

// Refusals that concern the order or its missing products come before the first write. A line of
// another order is only found inside the writing loop, where the throw leaves the earlier updates
// uncommitted.
QString receive(int64_t po_id, const std::vector<std::pair<int64_t, double>> &quantities)
{
    auto s = get_session();
    auto po = dbmap::find<PurchaseOrder>(s, po_id);
    if (!po)
        throw std::runtime_error("no purchase order with id " + std::to_string(po_id));
    const QString status = po->status.value_or(STATUS_DRAFT);
    if (status == STATUS_RECEIVED || status == STATUS_CANCELLED)
        throw std::runtime_error("purchase order " + po->po_number.toStdString() + " is already " +
                                 status.toStdString());
    // Looked at after the status, so a received or cancelled order throws even when there is
    // nothing to receive.
    bool any_positive = false;
    for (const auto &entry : quantities)
        any_positive = any_positive || entry.second > 0;
    if (!any_positive)
        return status; // a receipt of nothing changes nothing
    // Every line to receive must name a product that exists, or nothing is received.
    {
        std::vector<int> missing;
        auto st = s.prepare("SELECT i.id, CASE WHEN p.id IS NULL THEN 0 ELSE 1 END "
                            "FROM purchase_order_items i "
                            "LEFT JOIN products p ON p.id = i.product_id "
                            "WHERE i.po_id = ? ORDER BY i.id");
        dbmap::bind_all(st, po_id);
        // The number advances for lines with a product too, so it is the position in the order: if
        // only the second of three lines has lost its product, 2 is reported. Such a line matters
        // only if it is among the quantities to receive.
        for (int number = 1; st.executeStep(); ++number) {
            const int64_t item_id = st.getColumn(0).getInt64();
            if (st.getColumn(1).getInt() != 0)
                continue;
            for (const auto &[id, qty] : quantities) {
                if (id == item_id && qty > 0) {
                    missing.push_back(number);
                    // Keeps a line from being reported twice when its id is given more than once.
                    break;
                }
            }
        }
        if (!missing.empty())
            throw MissingProducts(po->po_number, std::move(missing));
    }
    const QString notes = u"Received against %1"_s.arg(po->po_number);
    for (const auto &[item_id, qty] : quantities) {
        if (!(qty > 0))
            continue;
        auto item = dbmap::find<PurchaseOrderItem>(s, item_id);
        if (!item || item->po_id != po_id)
            throw std::runtime_error("line " + std::to_string(item_id) +
                                     " is not on purchase order " + po->po_number.toStdString());
        // Added in SQL to the stored value, so a line given twice gets both quantities. The
        // rounding matters to the completeness test below: 0.2 + 0.7 + 0.1 sums to
        // 0.9999999999999999 in doubles, which would leave a line of 1 forever short.
        auto line = s.prepare("UPDATE purchase_order_items SET qty_received = "
                              "round(CAST(coalesce(qty_received, 0) + ? AS NUMERIC), 6) "
                              "WHERE id = ?");
        dbmap::bind_all(line, qty, item_id);
        line.exec();
        {
            // The cost is replaced, not averaged, so when two lines name the same product the one
            // received last sets it.
            auto product =
                s.prepare("UPDATE products SET "
                          "stock_qty = round(CAST(coalesce(stock_qty, 0) + ? AS NUMERIC), 6), "
                          "cost_price = ? WHERE id = ?");
            dbmap::bind_all(product, qty, item->unit_cost, item->product_id);
            product.exec();
        }
        InventoryLedger entry;
        entry.product_id = item->product_id;
        entry.change_qty = qty;
        entry.reason = PURCHASE_REASON;
        entry.reference_id = po_id;
        entry.notes = notes;
        dbmap::insert(s, entry);
    }

    // The status follows from all lines, with what was just received.
    bool all_complete = true;
    bool any_received = false;
    for (const auto &item :
         dbmap::select<PurchaseOrderItem>(s, "WHERE po_id = ? ORDER BY id", po_id)) {
        const double received = item.qty_received.value_or(0.0);
        if (received < item.qty_ordered)
            all_complete = false;
        if (received > 0)
            any_received = true;
    }
    // Stays as it was if no line holds a received quantity, as after a receipt of 0.0000001, which
    // rounds to 0.
    QString new_status = status;
    if (all_complete)
        new_status = STATUS_RECEIVED;
    else if (any_received)
        new_status = STATUS_PARTIAL;
    auto st = s.prepare("UPDATE purchase_orders SET status = ? WHERE id = ?");
    dbmap::bind_all(st, new_status, po_id);
    st.exec();
    s.commit();
    return new_status;
}

CancelResult cancel_order(int64_t po_id)
{
    auto s = get_session();
    auto po = dbmap::find<PurchaseOrder>(s, po_id);
    if (!po)
        return CancelResult::NotFound;
    // A null status counts as draft and can be cancelled. Cancelling a cancelled order writes the
    // same status again and reports success. No stock is touched, since orders marked as partly or
    // fully received are turned away here.
    const QString status = po->status.value_or(STATUS_DRAFT);
    if (status == STATUS_RECEIVED || status == STATUS_PARTIAL)
        return CancelResult::HasReceivedStock;
    auto st = s.prepare("UPDATE purchase_orders SET status = ? WHERE id = ?");
    dbmap::bind_all(st, STATUS_CANCELLED, po_id);
    st.exec();
    s.commit();
    return CancelResult::Cancelled;
}

} // namespace purchasing
