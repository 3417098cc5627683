// The invoice and purchase-order views: what they show of a stored document, escaped names,
// optional comment lines and missing records.

#include "support/report_data.h"
#include "support/ui_fixture.h"

#include "ui/reports/invoice_detail_dialog.h"
#include "ui/reports/purchase_order_detail_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace report_data;

namespace
{

// Collects the text of the QLabels below the widget, at any depth, in the order findChildren
// returns them. The tests read the header, the payments caption and the totals by position, so a
// label added between them would shift the indices used below.
QStringList label_texts(const QWidget &w)
{
    QStringList out;
    for (auto *l : w.findChildren<QLabel *>())
        out << l->text();
    return out;
}

// Reads one row as display text, the default role of data(), so numbers and money are compared as
// formatted on screen.
QStringList row_of(QTableView *t, int r)
{
    QStringList out;
    for (int c = 0; c < t->model()->columnCount(); ++c)
        out << t->model()->index(r, c).data().toString();
    return out;
}

class DetailDialogsTest : public UiTest
{
};

TEST_F(DetailDialogsTest, InvoiceShowsHeaderLinesPaymentsAndTotals)
{
    // The angle brackets in this name and in the product's show where text is escaped: the header
    // label is rich text and needs it, the table cells do not.
    const int64_t cashier = add_user_row(u"Carl <C>"_s);
    const int64_t widget = add_product_row(u"Bolts <M8> & Nuts"_s);
    const int64_t gone = add_product_row(u"Gone"_s);
    // The header figures agree with each other: 200 - 20 discount + 9 tax = 189.
    const int64_t sale = add_sale_row({u"INV-20260301090500"_s, u"2026-03-01 09:05:07.123456"_s,
                                       cashier, u"Walk-in Customer"_s, 200, 20, 9, 189});
    add_line_row(sale, widget, 2, 100, 189, 9);
    add_line_row(sale, gone, 1, 5, 5);
    // Deleted after its line was stored, so the invoice keeps a line whose product can no longer
    // be found. That line must still be listed, with a dash for the name.
    delete_product_row(gone);
    add_payment_row(sale, u"cash"_s, 200);
    add_payment_row(sale, u"CARD"_s, 10);

    InvoiceDetailDialog d(nullptr, sale);
    EXPECT_EQ(d.windowTitle(), u"Invoice Detail"_s);
    const QStringList labels = label_texts(d);
    // Stops the test here if labels are missing, since the lines below index into the list.
    ASSERT_GE(labels.size(), 3);
    EXPECT_EQ(labels[0], u"<b>Invoice INV-20260301090500</b><br>Date: 2026-03-01 09:05<br>"
                         u"Cashier: Carl &lt;C&gt;<br>Customer: Walk-in Customer"_s);
    EXPECT_EQ(labels[1], u"<b>Payments</b>"_s);
    EXPECT_EQ(labels[2], u"Subtotal: Rs. 200.00   Discount: Rs. 20.00   Tax: Rs. 9.00<br>"
                         u"<b>Grand Total: Rs. 189.00</b>"_s);
    EXPECT_EQ(labels.size(), 3); // no comment line without a comment
    // The name appears exactly as stored; escaping it here as in the header would put "&lt;M8&gt;"
    // in front of the user.
    EXPECT_EQ(row_of(d.lines_table(), 0),
              (QStringList{u"Bolts <M8> & Nuts"_s, u"2"_s, u"Rs. 100.00"_s, u"Rs. 189.00"_s}));
    EXPECT_EQ(row_of(d.lines_table(), 1)[0], u"—"_s);
    ASSERT_EQ(d.payments_table()->model()->rowCount(), 2);
    // The methods were stored as "cash" and "CARD"; both come out with one capital followed by
    // small letters.
    EXPECT_EQ(row_of(d.payments_table(), 0), (QStringList{u"Cash"_s, u"Rs. 200.00"_s}));
    EXPECT_EQ(row_of(d.payments_table(), 1), (QStringList{u"Card"_s, u"Rs. 10.00"_s}));
    EXPECT_NE(d.findChild<QDialogButtonBox *>(), nullptr);
    d.show();
    EXPECT_LE(d.minimumSizeHint().height(), 768);
}

// A sale without a cashier shows a dash, and one without a customer name is shown under the
// walk-in name.
TEST_F(DetailDialogsTest, InvoiceCommentAndMissingCashierAndSale)
{
    const int64_t sale = add_sale_row({u"INV-2"_s,
                                       u"2026-03-01 09:05:00"_s,
                                       {},
                                       std::nullopt,
                                       0,
                                       0,
                                       0,
                                       0,
                                       u"Deliver <after> 5 & call"_s});
    InvoiceDetailDialog d(nullptr, sale);
    const QStringList labels = label_texts(d);
    EXPECT_TRUE(labels[0].contains(u"Cashier: —<br>Customer: Walk-in Customer"_s));
    EXPECT_EQ(labels.back(), u"Comment: Deliver <after> 5 & call"_s);
    for (auto *l : d.findChildren<QLabel *>()) {
        if (l->text().startsWith(u"Comment"_s)) {
            // In a rich text label "<after>" would be taken for a tag and vanish, so the unescaped
            // comment depends on the plain format.
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
        }
    }

    // No sale has this id. The dialog then holds the message alone, without tables or buttons.
    InvoiceDetailDialog missing(nullptr, sale + 100);
    EXPECT_EQ(label_texts(missing), QStringList{u"Invoice not found."_s});
    EXPECT_EQ(missing.findChild<QDialogButtonBox *>(), nullptr);
    EXPECT_EQ(missing.findChild<QTableView *>(), nullptr);
}

// The total is worked out from the ordered lines: 10 x 4.50 + 3 x 2.00 = 51.00. The cancelled
// status does not reduce it.
TEST_F(DetailDialogsTest, PurchaseOrderShowsItsOrderedValue)
{
    const int64_t user = add_user_row(u"Olive"_s);
    const int64_t sup = add_supplier_row(u"Acme <Ltd>"_s);
    const int64_t bolt = add_product_row(u"Bolt"_s);
    const int64_t po =
        add_po_row(u"PO-20260301"_s, sup, u"cancelled"_s, u"2026-03-01 23:30:00.000000"_s, user);
    add_po_line_row(po, bolt, 10, 4.5);
    // A line without a product still counts towards the total, 6.00 here, and shows a dash as its
    // name.
    add_po_line_row(po, {}, 3, 2.0);

    PurchaseOrderDetailDialog d(nullptr, po);
    EXPECT_EQ(d.windowTitle(), u"Purchase Order Detail"_s);
    const QStringList labels = label_texts(d);
    EXPECT_EQ(labels[0], u"<b>PO PO-20260301</b><br>Supplier: Acme &lt;Ltd&gt;<br>Status: "
                         u"cancelled<br>Order Date: 2026-03-01<br>Created By: Olive"_s);
    EXPECT_EQ(labels[1], u"<b>Total Order Value: Rs. 51.00</b>"_s);
    EXPECT_EQ(labels.size(), 2); // no notes line
    EXPECT_EQ(row_of(d.lines_table(), 0), (QStringList{u"Bolt"_s, u"10"_s, u"0"_s, u"Rs. 4.50"_s}));
    EXPECT_EQ(row_of(d.lines_table(), 1)[0], u"—"_s);

    // Neither the supplier id nor a creator leads to a stored row, so both header fields fall back
    // to a dash.
    const int64_t noted =
        add_po_row(u"PO-2"_s, sup + 9, u"draft"_s, u"2026-03-02 08:00:00"_s, {}, u"Ring <first>"_s);
    PurchaseOrderDetailDialog n(nullptr, noted);
    EXPECT_TRUE(label_texts(n)[0].contains(u"Supplier: —<br>"_s));
    EXPECT_TRUE(label_texts(n)[0].endsWith(u"Created By: —"_s));
    EXPECT_EQ(label_texts(n).back(), u"Notes: Ring <first>"_s);

    PurchaseOrderDetailDialog missing(nullptr, po + 100);
    EXPECT_EQ(label_texts(missing), QStringList{u"Purchase order not found."_s});
}

} // namespace
