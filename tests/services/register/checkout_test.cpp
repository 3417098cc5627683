/*
 * Drives a sale through checkout and checks what it leaves in the database, in the receipt text
 * and in the receipt file. The rule tests call the pure functions for numbers, messages and
 * tenders directly, while the fixture tests build a cart from stored products, turn it into a
 * CheckoutInput and pass it to checkout_single_tender or record_checkout. The rows written are
 * then read back through separate sessions and compared with hand-worked values. The time is
 * passed in, so invoice numbers are predictable, and tests that record several sales move it on by
 * a second for each. Stock must agree with the inventory ledger after a sale, and a refused or
 * failed checkout must leave neither rows nor a receipt.
 */
#include "services/register/checkout.h"

#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "services/document_number.h"
#include "services/register/receipt.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A fixed time lets the tests spell out whole invoice numbers and receipt dates. Its month, hour
// and second have one digit, so missing zero padding would show up in INV-20250314093005.
const QDateTime NOW(QDate(2025, 3, 14), QTime(9, 30, 5));

// Flattens a message to "kind | title | text", so one string comparison covers all three parts and
// a failed check prints them readably. An absent message becomes "(none)", which lets tests expect
// no message in the same way.
std::string describe(const std::optional<CheckoutMessage> &m)
{
    if (!m)
        return "(none)";
    // The enum value is used as an index, so these names must stay in the order of the message
    // kinds, and a new kind needs an entry here or the lookup runs past the array.
    const char *kinds[] = {"information", "warning", "critical"};
    return std::string(kinds[static_cast<int>(m->kind)]) + " | " + m->title.toStdString() +
           " | " + m->text.toStdString();
}

// The part of a payment row that the tests compare; the ids are left out because they depend on
// insertion order.
struct PaymentRow {
    QString method;
    double amount;
    // Amounts are compared exactly, without a tolerance: a payment is expected to come back from
    // the database as the very number handed over.
    bool operator==(const PaymentRow &o) const
    {
        return method == o.method && amount == o.amount;
    }
};

// GoogleTest finds this through the type's own namespace and uses it to print rows when a
// comparison fails; without it the failure would show raw bytes.
std::ostream &operator<<(std::ostream &os, const PaymentRow &p)
{
    return os << p.method.toStdString() << " " << p.amount;
}

// Fixture for tests that need a database. Its helpers open a session of their own on each call and
// commit what they write, so a test can mix them freely with checkouts.
class Checkout : public DbTest {
protected:
    void SetUp() override
    {
        // The base class has to set up first, because the lines below already open a session.
        DbTest::SetUp();
        auto s = get_session();
        User cashier;
        cashier.name = u"Amina"_s;
        cashier.role = u"cashier"_s;
        cashier.pin_hash = u"x"_s;
        dbmap::insert(s, cashier);
        s.commit();
        // The insert fills in the id on the object, which is why it can be read here and handed to
        // later checkouts.
        cashier_id = cashier.id;
    }

    // A product with its tiers and its opening stock, put in by an adjustment so that the stock
    // equals the sum of the product's ledger from the start.
    ProductSnapshot add_product(const QString &name, double price, double stock,
                                double discount = 0, double tax = 0,
                                std::vector<VolumeTier> tiers = {})
    {
        auto s = get_session();
        Product p;
        p.sku = u"SKU-"_s + name;
        p.name = name;
        p.sale_price = price;
        p.discount_percent = discount;
        p.tax_rate = tax;
        p.stock_qty = stock;
        p.is_active = true;
        // The product goes in before its tiers and its ledger row, since both refer to the id that
        // this insert assigns.
        dbmap::insert(s, p);
        std::vector<VolumePricingTier> rows;
        for (const VolumeTier &t : tiers) {
            VolumePricingTier row{0, p.id, t.min_qty, t.unit_price};
            dbmap::insert(s, row);
            rows.push_back(row);
        }
        InventoryLedger opening;
        opening.product_id = p.id;
        opening.change_qty = stock;
        opening.reason = u"adjustment"_s;
        dbmap::insert(s, opening);
        s.commit();
        // The snapshot is built from the objects just stored, so it carries the real product id
        // and tiers. It is a picture of this moment: later sales change the row, and tests read
        // the current stock with stock_of.
        return make_snapshot(p, rows);
    }

    // Builds what the till would hand over: the lines, the totals worked out from them, and the
    // cashier. Customer, notes and tenders keep their defaults, and tests that need them set them
    // afterwards.
    CheckoutInput input(std::vector<CartLine> lines, double pct = 0)
    {
        CheckoutInput in;
        // Totals must be computed before the next line moves the lines away, otherwise they would
        // be worked out from an emptied cart.
        in.totals = compute_totals(lines, pct);
        in.lines = std::move(lines);
        in.overall_discount_pct = pct;
        in.cashier_id = cashier_id;
        in.cashier_name = u"Amina"_s;
        return in;
    }

    // The table name is joined into the SQL because a name cannot be bound as a parameter; callers
    // pass literals only.
    static int64_t count(const char *table)
    {
        auto s = get_session();
        return *dbmap::scalar<int64_t>(s, std::string("SELECT COUNT(*) FROM ") + table);
    }

    // The product must exist, as the result of the lookup is used unchecked. A null stock comes
    // back as -999, a value no test expects, so it cannot pass for a real stock of 0.
    static double stock_of(int64_t product_id)
    {
        auto s = get_session();
        return dbmap::find<Product>(s, product_id)->stock_qty.value_or(-999);
    }

    // Returns nothing when no sale has the number, so that callers can assert on the result before
    // reading its fields.
    static std::optional<Sale> sale_by_invoice(const QString &invoice)
    {
        auto s = get_session();
        const auto rows = dbmap::select<Sale>(s, "WHERE invoice_no = ?", invoice);
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    }

    // Ordering by id gives the payments in the order they were written, so a split can be compared
    // with its tenders position by position.
    static std::vector<PaymentRow> payments_of(int64_t sale_id)
    {
        auto s = get_session();
        std::vector<PaymentRow> out;
        for (const Payment &p : dbmap::select<Payment>(s, "WHERE sale_id = ? ORDER BY id", sale_id))
            out.push_back({p.method, p.amount});
        return out;
    }

    // Every product's stock equals the sum of its ledger.
    static void expect_stock_matches_ledger()
    {
        auto s = get_session();
        // The left join keeps products without ledger rows in the result, and COALESCE turns their
        // missing sum into 0, so stock that no movement explains is reported too.
        auto st = s.prepare("SELECT p.id, p.stock_qty, COALESCE(SUM(l.change_qty), 0) FROM "
                            "products p LEFT JOIN inventory_ledger l ON l.product_id = p.id "
                            "GROUP BY p.id");
        while (st.executeStep())
            EXPECT_DOUBLE_EQ(st.getColumn(1).getDouble(), st.getColumn(2).getDouble())
                << "product " << st.getColumn(0).getInt64();
    }

    // A missing file yields a marker text instead of an empty string, so a failed comparison says
    // plainly that nothing was written.
    QString read_receipt_file(const QString &invoice) const
    {
        QFile f(dir() + u"/receipts/"_s + invoice + u".txt"_s);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : u"(missing)"_s;
    }

    int64_t cashier_id = 0;
};

} // namespace

TEST(CheckoutRules, InvoiceNumberFromLocalTime)
{
    EXPECT_EQ(make_invoice_no(NOW), u"INV-20250314093005"_s);
    EXPECT_EQ(make_invoice_no(QDateTime(QDate(2025, 12, 1), QTime(23, 5, 9))),
              u"INV-20251201230509"_s);
    // Called without a time, the digits are not fixed in advance, so only the shape is checked:
    // the prefix and 14 digits, eight for the date and six for the time.
    EXPECT_TRUE(QRegularExpression(u"^INV-\\d{14}$"_s).match(make_invoice_no()).hasMatch());
}

TEST(CheckoutRules, Messages)
{
    // One expectation per message, with a label that is printed on failure to tell which entry
    // went wrong.
    struct Case {
        const char *what;
        std::optional<CheckoutMessage> message;
        std::string expected;
    };
    const CartLine line(ProductSnapshot{1, u"Tea"_s, 10, 0, 0, true, {}});
    // The payment cases pin the tolerance: being 0.003 or 0.004 short still passes, 0.005 is
    // refused, and so is a whole paisa at 925.28 against 925.29. At 10.005 the total must be shown
    // as 10.01, or the message would claim that 10.00 is less than 10.00.
    const Case cases[] = {
        {"empty cart", validate_before_checkout({}),
         "information | Empty Cart | Scan or tap items before checking out."},
        {"a cart with a line", validate_before_checkout({line}), "(none)"},
        {"paid 10 against 10.003", check_single_payment(10, 10.003), "(none)"},
        {"paid 10 against 10.004", check_single_payment(10, 10.004), "(none)"},
        {"paid 10 against 10.005", check_single_payment(10, 10.005),
         "warning | Insufficient Payment | Paid amount (Rs. 10.00) is less than Total Payable "
         "(Rs. 10.01)."},
        {"paid 925.28 against 925.29", check_single_payment(925.28, 925.29),
         "warning | Insufficient Payment | Paid amount (Rs. 925.28) is less than Total Payable "
         "(Rs. 925.29)."},
        {"save failure", save_failed_message(u"database is locked"_s),
         "critical | Error | Failed to save sale: database is locked"},
        {"printed", printed_message(u"INV-20250314093005"_s, 74.71),
         "information | Sale Complete | Invoice INV-20250314093005 saved and printed.\n"
         "Change due: Rs. 74.71"},
        {"print failed",
         print_failed_message(u"INV-20250314093005"_s,
                              u"Printer 'Till' is not installed or is offline."_s, 0),
         "warning | Sale Saved — Print Failed | Invoice INV-20250314093005 was saved, but "
         "printing failed:\nPrinter 'Till' is not installed or is offline.\n\n"
         "Change due: Rs. 0.00"},
        {"receipt file failed",
         receipt_file_failed_message(u"INV-20250314093005"_s, u"Disk full"_s),
         "warning | Receipt File Not Saved | Invoice INV-20250314093005 was saved, but its "
         "receipt file could not be written:\nDisk full"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(c.message), c.expected) << c.what;

    // A single payment becomes a list with one tender, and the label from the screen is lowered to
    // the stored form, "Card" to "card".
    const auto tenders = single_tender(u"Card"_s, 50);
    ASSERT_EQ(tenders.size(), 1u);
    EXPECT_EQ(tenders[0].method, u"card"_s);
    EXPECT_EQ(tenders[0].amount, 50);
}

// The worked example paid with 1000 in cash: every row and value of the sale.
TEST_F(Checkout, RecordsEveryRowOfTheSale)
{
    // The tier starts at 10 pieces, so the 12 sold below cost 90 each instead of 100; the 10 %
    // discount and 5 % tax then apply to the tier price.
    const ProductSnapshot rice = add_product(u"Basmati"_s, 100, 20, 10, 5, {{10, 90}});
    const ProductSnapshot pen = add_product(u"Pen"_s, 2.50, 10);
    int64_t customer_id = 0;
    {
        auto s = get_session();
        // The receipt header below takes its city and telephone lines from this row.
        StoreSettings profile;
        profile.id = 1;
        profile.city = u"Lahore"_s;
        profile.phone = u"042-111"_s;
        dbmap::insert(s, profile);
        Customer c;
        c.name = u"Hassan Ali"_s;
        dbmap::insert(s, c);
        s.commit();
        customer_id = c.id;
    }
    // Rice: 12 x 90 = 1080, less 10 % is 972, plus 5 % tax of 48.60 makes 1020.60. Pens: 3 x 2.50
    // = 7.50. The subtotal is 1087.50 and the lines sum to 1028.10. The overall 10 % takes off
    // 102.81, leaving 925.29, and the discount total is 108 + 102.81 = 210.81.
    CheckoutInput in = input({CartLine(rice, 12), CartLine(pen, 3)}, 10);
    in.customer_id = customer_id;
    in.customer_name = u"Hassan Ali"_s;
    in.notes = u"  regular customer  "_s;

    const CheckoutOutcome out = checkout_single_tender(in, u"Cash"_s, 1000, NOW);
    ASSERT_TRUE(out.recorded()) << describe(out.failure);
    EXPECT_EQ(describe(out.receipt_warning), "(none)");
    // The shop's first sale (on a shared server its id follows the stamp).
    EXPECT_EQ(out.invoice_no, document_number(u"INV-20250314093005"_s, 1));
    // Change is the difference of two larger amounts, 1000 - 925.29, which can leave a small
    // binary remainder, hence the explicit tolerance.
    EXPECT_NEAR(out.change, 74.71, 1e-9);

    const auto sale = sale_by_invoice(out.invoice_no);
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->cashier_id, cashier_id);
    // The input names no shift, and the sale must then store null.
    EXPECT_EQ(sale->shift_id, std::nullopt);
    EXPECT_DOUBLE_EQ(*sale->subtotal, 1087.5);
    EXPECT_DOUBLE_EQ(*sale->tax_total, 48.6);
    EXPECT_DOUBLE_EQ(*sale->discount_total, 210.81);
    EXPECT_DOUBLE_EQ(*sale->grand_total, 925.29);
    EXPECT_EQ(sale->payment_status, u"paid"_s);
    EXPECT_EQ(sale->customer_id, customer_id);
    EXPECT_EQ(sale->customer_name, u"Hassan Ali"_s);
    EXPECT_EQ(sale->notes, u"regular customer"_s);
    ASSERT_TRUE(sale->created_at);
    // The creation time is checked for its format only, down to six decimals of a second, and is
    // not compared with NOW.
    EXPECT_TRUE(QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{6}$"_s)
                    .match(*sale->created_at)
                    .hasMatch());

    auto s = get_session();
    const auto items = dbmap::select<SaleItem>(s, "WHERE sale_id = ? ORDER BY id", sale->id);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].product_id, rice.id);
    EXPECT_DOUBLE_EQ(items[0].qty, 12);
    EXPECT_DOUBLE_EQ(items[0].unit_price, 100); // the base price, although a tier priced it
    EXPECT_DOUBLE_EQ(*items[0].tax_amount, 48.6);
    EXPECT_DOUBLE_EQ(items[0].line_total, 1020.6);
    EXPECT_EQ(items[1].product_id, pen.id);
    EXPECT_DOUBLE_EQ(items[1].qty, 3);
    EXPECT_DOUBLE_EQ(items[1].unit_price, 2.5);
    EXPECT_DOUBLE_EQ(*items[1].tax_amount, 0);
    EXPECT_DOUBLE_EQ(items[1].line_total, 7.5);
    // The overall discount is not spread over the items.
    EXPECT_GT(items[0].line_total + items[1].line_total, *sale->grand_total);

    // The filter on the reason leaves out the opening adjustments that add_product wrote, so
    // exactly one movement per cart line remains, in cart order.
    const auto moves =
        dbmap::select<InventoryLedger>(s, "WHERE reason = 'sale' ORDER BY id");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].product_id, rice.id);
    EXPECT_DOUBLE_EQ(moves[0].change_qty, -12);
    EXPECT_EQ(moves[1].product_id, pen.id);
    EXPECT_DOUBLE_EQ(moves[1].change_qty, -3);
    for (const InventoryLedger &m : moves) {
        EXPECT_EQ(m.reference_id, sale->id);
        EXPECT_EQ(m.notes, std::nullopt);
        EXPECT_TRUE(m.created_at.has_value());
    }
    EXPECT_DOUBLE_EQ(stock_of(rice.id), 8);
    EXPECT_DOUBLE_EQ(stock_of(pen.id), 7);
    expect_stock_matches_ledger();

    // One cash payment of the whole amount handed over; the change is stored nowhere.
    EXPECT_EQ(payments_of(sale->id), (std::vector<PaymentRow>{{u"cash"_s, 1000}}));
    EXPECT_EQ(*dbmap::scalar<int64_t>(s, "SELECT COUNT(*) FROM payments WHERE abs(amount - 74.71) "
                                         "< 0.001"),
              0);

    const QStringList receipt = out.receipt_text.split(u'\n');
    // Asserted, because the four header lines are read by index next and a shorter receipt would
    // be read out of bounds.
    ASSERT_GE(receipt.size(), 4);
    EXPECT_EQ(receipt[0], get_store_name());
    EXPECT_EQ(receipt[1], u"Lahore"_s);
    EXPECT_EQ(receipt[2], u"Tel: 042-111"_s);
    EXPECT_EQ(receipt[3], QString(34, u'-'));
    EXPECT_TRUE(receipt.contains(u"Cashier: Amina"_s));
    EXPECT_TRUE(receipt.contains(u"Customer: Hassan Ali"_s));
    EXPECT_TRUE(receipt.contains(u"Date: 2025-03-14 09:30"_s));
    EXPECT_TRUE(receipt.contains(u"Cash      Rs. 1,000.00"_s));
    EXPECT_TRUE(receipt.contains(u"Change:   Rs. 74.71"_s));
    // The file must hold exactly the text returned to the caller, so a copy printed from either
    // one is the same.
    EXPECT_EQ(read_receipt_file(out.invoice_no).toStdString(), out.receipt_text.toStdString());
}

TEST_F(Checkout, TendersAndChange)
{
    // One payment scenario. When pay_by is set, paid goes through checkout_single_tender;
    // otherwise split and split_change go to record_checkout and paid is ignored.
    struct Case {
        const char *what;
        double price, qty, pct;
        std::optional<QString> pay_by; // single tender; none for a split
        double paid;
        std::vector<Tender> split;
        double split_change;
        double grand_total;
        std::vector<PaymentRow> payments;
        QString change_line;
    };
    // With a total of 10.004 and 10 paid, the change is shown as 0.00 and not as a negative
    // amount. A free sale differs by route: a single tender still stores a payment row of 0, while
    // an empty split stores no payment at all.
    const Case cases[] = {
        {"paid exactly the total", 50, 2, 0, u"Cash"_s, 100, {}, 0, 100, {{u"cash"_s, 100}},
         u"Change:   Rs. 0.00"_s},
        {"card, a little over", 50, 2, 0, u"Card"_s, 100.5, {}, 0, 100, {{u"card"_s, 100.5}},
         u"Change:   Rs. 0.50"_s},
        {"within the 0.004 margin", 10.004, 1, 0, u"Other"_s, 10, {}, 0, 10.004,
         {{u"other"_s, 10}}, u"Change:   Rs. 0.00"_s},
        {"100 % discount, paid 0", 80, 1, 100, u"Cash"_s, 0, {}, 0, 0, {{u"cash"_s, 0}},
         u"Change:   Rs. 0.00"_s},
        {"100 % discount, split of nothing", 80, 1, 100, std::nullopt, 0, {}, 0, 0, {},
         u"Change:   Rs. 0.00"_s},
        {"split cash and card", 925.29, 1, 0, std::nullopt, 0,
         {{u"cash"_s, 500}, {u"card"_s, 425.29}}, 0, 925.29,
         {{u"cash"_s, 500}, {u"card"_s, 425.29}}, u"Change:   Rs. 0.00"_s},
        {"split with two cash rows and change", 90, 1, 0, std::nullopt, 0,
         {{u"cash"_s, 50}, {u"cash"_s, 50}}, 10, 90, {{u"cash"_s, 50}, {u"cash"_s, 50}},
         u"Change:   Rs. 10.00"_s},
    };
    int second = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The label doubles as the product name, and so as part of the SKU, which keeps the
        // products of the cases apart in the shared database.
        const ProductSnapshot p = add_product(QString::fromUtf8(c.what), c.price, 100);
        CheckoutInput in = input({CartLine(p, c.qty)}, c.pct);
        // Each case sells one second later than the last, because two sales with the same stamp
        // could be refused for a duplicate invoice number.
        const QDateTime when = NOW.addSecs(second++);
        CheckoutOutcome out;
        if (c.pay_by) {
            out = checkout_single_tender(in, *c.pay_by, c.paid, when);
        } else {
            in.tenders = c.split;
            // On this route the change is supplied by the caller: for two cash tenders of 50
            // against 90 the test passes 10, and the receipt must print it.
            out = record_checkout(in, c.split_change, when);
        }
        ASSERT_TRUE(out.recorded()) << describe(out.failure);
        const auto sale = sale_by_invoice(out.invoice_no);
        ASSERT_TRUE(sale);
        EXPECT_DOUBLE_EQ(*sale->grand_total, c.grand_total);
        EXPECT_EQ(payments_of(sale->id), c.payments);
        // Splitting first makes this a match on a whole line; a plain search would also accept the
        // text inside a longer line.
        EXPECT_TRUE(out.receipt_text.split(u'\n').contains(c.change_line))
            << out.receipt_text.toStdString();
    }
    expect_stock_matches_ledger();
}

TEST_F(Checkout, StockAndItemValuesPerLine)
{
    struct Case {
        const char *what;
        double price, stock, qty;
        std::vector<VolumeTier> tiers;
        double stock_after, unit_price, line_total;
    };
    // Selling 3 with 1 in stock is allowed and leaves -2. The tier case sells exactly its minimum
    // of 12, which shows that the limit is inclusive: 12 x 90 = 1080, although the item still
    // records 100 as its unit price.
    const Case cases[] = {
        {"stock goes below zero", 10, 1, 3, {}, -2, 10, 30},
        {"tier-priced line keeps the base unit price", 100, 50, 12, {{12, 90}}, 38, 100, 1080},
        {"fractional quantity", 4, 10, 2.5, {}, 7.5, 4, 10},
    };
    int second = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProductSnapshot p =
            add_product(QString::fromUtf8(c.what), c.price, c.stock, 0, 0, c.tiers);
        const CheckoutInput in = input({CartLine(p, c.qty)});
        // Paying exactly the computed total keeps payment checks and change out of the way, so the
        // case depends on stock and item values alone.
        const CheckoutOutcome out =
            checkout_single_tender(in, u"Cash"_s, in.totals.total_payable, NOW.addSecs(second++));
        ASSERT_TRUE(out.recorded()) << describe(out.failure);
        EXPECT_DOUBLE_EQ(stock_of(p.id), c.stock_after);
        auto s = get_session();
        const auto item = dbmap::select<SaleItem>(s, "WHERE product_id = ?", p.id);
        ASSERT_EQ(item.size(), 1u);
        EXPECT_DOUBLE_EQ(item[0].unit_price, c.unit_price);
        EXPECT_DOUBLE_EQ(item[0].line_total, c.line_total);
        const auto move =
            dbmap::select<InventoryLedger>(s, "WHERE product_id = ? AND reason = 'sale'", p.id);
        ASSERT_EQ(move.size(), 1u);
        EXPECT_DOUBLE_EQ(move[0].change_qty, -c.qty);
    }
    expect_stock_matches_ledger();
}

// The stored stock is rounded to 6 decimals as each sale lowers it, so that fractional sales
// leave exact values behind (1 - 0.7 is 0.3, not 0.30000000000000004); no stock counts as 0.
TEST_F(Checkout, LoweredStockIsRoundedToSixDecimals)
{
    struct Case {
        const char *what;
        std::optional<double> stock;
        std::vector<double> sales;
        double stock_after;
    };
    // Without rounding, 0.3 - 0.1 - 0.1 gives 0.09999999999999998, and 0.3 - 0.1 - 0.2 ends
    // slightly below zero. Rounding after each sale gives 0.2 in between, then exactly 0.1 or 0.
    const Case cases[] = {
        {"one fractional sale", 1.0, {0.7}, 0.3},
        {"several fractional sales", 0.3, {0.1, 0.1}, 0.1},
        {"sold down to exactly zero", 0.3, {0.1, 0.2}, 0.0},
        {"no stock recorded", std::nullopt, {2.5}, -2.5},
    };
    int second = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProductSnapshot p = add_product(QString::fromUtf8(c.what), 1, 0);
        {
            // The stock is set directly because add_product takes a plain number and cannot store
            // null. No ledger row goes with it, so stock and ledger differ here and this test does
            // not compare them.
            auto s = get_session();
            auto st = s.prepare("UPDATE products SET stock_qty = ? WHERE id = ?");
            dbmap::bind_all(st, c.stock, p.id);
            st.exec();
            s.commit();
        }
        for (const double qty : c.sales) {
            const CheckoutInput in = input({CartLine(p, qty)});
            // The price is 1 and the quantities are small, so 100 covers each sale; the change is
            // of no interest here.
            const CheckoutOutcome out = checkout_single_tender(in, u"Cash"_s, 100,
                                                               NOW.addSecs(second++));
            ASSERT_TRUE(out.recorded()) << describe(out.failure);
        }
        EXPECT_EQ(stock_of(p.id), c.stock_after); // exactly, not within a few ulps
    }
}

TEST_F(Checkout, CustomerAndComment)
{
    struct Case {
        const char *what;
        std::optional<int64_t> customer_id;
        QString customer_name, comment;
        OptText notes;
    };
    // A comment of nothing but spaces must be stored as null, not as an empty string. Customer 7
    // is not added by this test: the sale has to keep the id and name it was given.
    const Case cases[] = {
        {"walk-in, blank comment", std::nullopt, u"Walk-in Customer"_s, u"   "_s, std::nullopt},
        {"walk-in, no comment", std::nullopt, u"Walk-in Customer"_s, u""_s, std::nullopt},
        {"named customer, comment trimmed", 7, u"Hassan Ali"_s, u"  Deliver Friday \t"_s,
         u"Deliver Friday"_s},
    };
    const ProductSnapshot p = add_product(u"Tea"_s, 10, 100);
    int second = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CheckoutInput in = input({CartLine(p, 1)});
        in.customer_id = c.customer_id;
        in.customer_name = c.customer_name;
        in.notes = c.comment;
        const CheckoutOutcome out =
            checkout_single_tender(in, u"Cash"_s, 10, NOW.addSecs(second++));
        ASSERT_TRUE(out.recorded()) << describe(out.failure);
        const auto sale = sale_by_invoice(out.invoice_no);
        ASSERT_TRUE(sale);
        EXPECT_EQ(sale->customer_id, c.customer_id);
        EXPECT_EQ(sale->customer_name, c.customer_name);
        EXPECT_EQ(sale->notes, c.notes);
        // The line breaks on both sides make sure the name fills the whole line, with nothing
        // before or after it.
        EXPECT_TRUE(out.receipt_text.contains(u"\nCustomer: "_s + c.customer_name + u'\n'));
    }
}

// Two checkouts in the same second: the unique invoice number refuses the second, which keeps
// nothing; repeated a second later it is recorded.
TEST_F(Checkout, SameSecondRefusedThenRetried)
{
    const ProductSnapshot p = add_product(u"Tea"_s, 10, 100);
    const CheckoutInput in = input({CartLine(p, 2)});
    ASSERT_TRUE(checkout_single_tender(in, u"Cash"_s, 20, NOW).recorded());

    const CheckoutOutcome twin = checkout_single_tender(in, u"Cash"_s, 20, NOW);
    // What a second sale in the same second does depends on the database. On a shared server the
    // number gets the sale's id added and stays unique; otherwise the bare stamp is the number and
    // the second sale is refused.
    if (on_server()) {
        // Tills sharing a server may sell in the same second: each sale's id follows the stamp.
        ASSERT_TRUE(twin.recorded()) << describe(twin.failure);
        auto s = get_session();
        const auto ids = dbmap::select<Sale>(s, "ORDER BY id");
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_EQ(ids[0].invoice_no, u"INV-20250314093005-%1"_s.arg(ids[0].id));
        EXPECT_EQ(twin.invoice_no, u"INV-20250314093005-%1"_s.arg(ids[1].id));
        EXPECT_EQ(ids[1].invoice_no, twin.invoice_no);
        // Both sales count on a server: 100 - 2 - 2 = 96.
        EXPECT_DOUBLE_EQ(stock_of(p.id), 96);
        EXPECT_EQ(QDir(dir() + u"/receipts"_s).entryList(QDir::Files).size(), 2);
        expect_stock_matches_ledger();
        return;
    }
    EXPECT_FALSE(twin.recorded());
    EXPECT_EQ(describe(twin.failure),
              "critical | Error | Failed to save sale: UNIQUE constraint failed: sales.invoice_no");
    // One row of each kind belongs to the first sale. More than that would mean that the refused
    // sale had left part of its rows behind.
    EXPECT_EQ(count("sales"), 1);
    EXPECT_EQ(count("sale_items"), 1);
    EXPECT_EQ(count("payments"), 1);
    EXPECT_EQ(count("inventory_ledger"), 2); // the opening stock and the first sale
    EXPECT_DOUBLE_EQ(stock_of(p.id), 98);
    EXPECT_EQ(QDir(dir() + u"/receipts"_s).entryList(QDir::Files).size(), 1);

    // The same input is used again unchanged, which shows that a refusal does not spoil it for
    // another attempt.
    const CheckoutOutcome retry = checkout_single_tender(in, u"Cash"_s, 20, NOW.addSecs(1));
    ASSERT_TRUE(retry.recorded()) << describe(retry.failure);
    EXPECT_EQ(retry.invoice_no, u"INV-20250314093006"_s);
    EXPECT_EQ(count("sales"), 2);
    EXPECT_DOUBLE_EQ(stock_of(p.id), 96);
    expect_stock_matches_ledger();
}

// Refused checkouts and a failure in the middle of writing leave the database as it was.
TEST_F(Checkout, RefusalsAndFailuresLeaveNoTrace)
{
    const ProductSnapshot tea = add_product(u"Tea"_s, 925.29, 5);
    // The snapshot is taken while the product exists and the row is removed afterwards, so the
    // cart can hold a product that the database no longer knows.
    ProductSnapshot ghost = add_product(u"Ghost"_s, 1, 5);
    {
        auto s = get_session();
        dbmap::remove<Product>(s, ghost.id);
        s.commit();
    }
    struct Case {
        const char *what;
        std::vector<CartLine> lines;
        double paid;
        std::string message;
    };
    // In the last case the tea comes first and is a valid line, so the failure on the second line
    // must also undo whatever was done for the tea. The 1000 paid covers 926.29, so the payment
    // check does not stop the sale earlier.
    const Case cases[] = {
        {"empty cart", {}, 100,
         "information | Empty Cart | Scan or tap items before checking out."},
        {"insufficient payment", {CartLine(tea, 1)}, 925.28,
         "warning | Insufficient Payment | Paid amount (Rs. 925.28) is less than Total Payable "
         "(Rs. 925.29)."},
        {"product gone while writing", {CartLine(tea, 1), CartLine(ghost, 1)}, 1000,
         "critical | Error | Failed to save sale: product " + std::to_string(ghost.id) +
             " (Ghost) no longer exists"},
    };
    // Counted after the setup, so that the opening movements are part of the baseline and only
    // rows added by a checkout would change it.
    const int64_t ledger_before = count("inventory_ledger");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All cases can share the same time, because none of them records a sale and so no invoice
        // number is used up.
        const CheckoutOutcome out = checkout_single_tender(input(c.lines), u"Cash"_s, c.paid, NOW);
        EXPECT_FALSE(out.recorded());
        EXPECT_EQ(describe(out.failure), c.message);
        EXPECT_TRUE(out.invoice_no.isEmpty());
        EXPECT_EQ(count("sales"), 0);
        EXPECT_EQ(count("sale_items"), 0);
        EXPECT_EQ(count("payments"), 0);
        EXPECT_EQ(count("inventory_ledger"), ledger_before);
        EXPECT_DOUBLE_EQ(stock_of(tea.id), 5);
        // No receipt was written, so not even the folder for receipts may have appeared.
        EXPECT_FALSE(QDir(dir() + u"/receipts"_s).exists());
    }
}

// A receipt file that cannot be written does not undo the sale; the cashier is told.
TEST_F(Checkout, ReceiptFileFailureKeepsTheSale)
{
    const ProductSnapshot p = add_product(u"Tea"_s, 10, 100);
    {
        // An ordinary file takes the name of the receipts folder, so the folder cannot be created.
        // The block closes the file before the checkout, but it stays on disk.
        QFile blocker(dir() + u"/receipts"_s);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const CheckoutOutcome out = checkout_single_tender(input({CartLine(p, 1)}), u"Cash"_s, 20, NOW);
    ASSERT_TRUE(out.recorded()) << describe(out.failure);
    // The problem is reported in receipt_warning while recorded() stays true, so a caller has to
    // look at both to learn the full result.
    EXPECT_EQ(describe(out.receipt_warning),
              "warning | Receipt File Not Saved | Invoice " + out.invoice_no.toStdString() +
                  " was saved, but its receipt file could not be written:\nCould not create the "
                  "folder '" +
                  dir().toStdString() + "/receipts'.");
    EXPECT_EQ(out.invoice_no, document_number(u"INV-20250314093005"_s, 1));
    EXPECT_TRUE(sale_by_invoice(out.invoice_no).has_value());
    EXPECT_DOUBLE_EQ(stock_of(p.id), 99);
    // The receipt text is complete even without the file, so it can still be shown or printed,
    // including the change of 20 - 10 = 10.
    EXPECT_TRUE(out.receipt_text.startsWith(get_store_name() + u'\n'));
    EXPECT_TRUE(out.receipt_text.contains(u"\nChange:   Rs. 10.00\n"_s));
}
