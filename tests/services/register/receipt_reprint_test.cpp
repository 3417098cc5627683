// A receipt printed again from the stored sale: the register's receipt, line for line, with the
// DUPLICATE mark under the store block; vanished products as "—"; nothing written anywhere.

#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "services/document_number.h"
#include "services/register/checkout.h"
#include "services/register/receipt.h"
#include "services/register/receipt_reprint.h"
#include "services/admin/store_settings.h"
#include "core/formatting.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{

// A file that cannot be opened reads as the text "(missing)" rather than as an empty array, so a
// comparison with real contents fails and the output shows why.
QByteArray file_bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// Every test starts with a store profile, one cashier and one customer already committed. The
// profile sets no e-mail, so the store block is four lines: name, address, phone and website.
class ReceiptReprint : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        auto s = get_session();
        StoreSettings profile;
        profile.id = 1;
        profile.address = u"12 Mall Road"_s;
        profile.city = u"Lahore"_s;
        profile.phone = u"042-111-222"_s;
        profile.website = u"www.example.com"_s;
        dbmap::insert(s, profile);
        User cashier;
        cashier.name = u"Amina"_s;
        cashier.role = u"cashier"_s;
        cashier.pin_hash = u"x"_s;
        dbmap::insert(s, cashier);
        // The insert fills in the id of the struct it is given, so the id is read after the call.
        cashier_id = cashier.id;
        Customer bob;
        // The angle brackets check that a name reaches the receipt as typed; the first test
        // expects them unescaped.
        bob.name = u"Bob <VIP>"_s;
        dbmap::insert(s, bob);
        customer_id = bob.id;
        s.commit();
    }

    // Stores the product and its tiers as real rows, because tests later rename or delete them in
    // the database, and returns the snapshot that a cart line is built from.
    ProductSnapshot product(const QString &name, double price, double discount, double tax,
                            std::vector<std::pair<double, double>> tiers = {})
    {
        auto s = get_session();
        Product p;
        p.sku = u"SKU-"_s + name;
        p.name = name;
        p.sale_price = price;
        p.discount_percent = discount;
        p.tax_rate = tax;
        p.stock_qty = 100;
        p.is_active = true;
        dbmap::insert(s, p);
        std::vector<VolumePricingTier> rows;
        for (const auto &[min_qty, unit_price] : tiers) {
            // The tier refers to p.id, so the product has to be inserted before its tiers.
            VolumePricingTier t{0, p.id, min_qty, unit_price};
            dbmap::insert(s, t);
            rows.push_back(t);
        }
        s.commit();
        return make_snapshot(p, rows);
    }

    // Records the sale through the register's checkout; returns its id and invoice number.
    std::pair<int64_t, QString> sell(std::vector<CartLine> lines, double pct,
                                     std::vector<Tender> tenders, std::optional<int64_t> customer)
    {
        CheckoutInput in;
        // The totals are computed before the next statement moves the lines away.
        in.totals = compute_totals(lines, pct);
        in.lines = std::move(lines);
        in.overall_discount_pct = pct;
        in.cashier_id = cashier_id;
        in.cashier_name = u"Amina"_s;
        if (customer) {
            in.customer_id = customer;
            in.customer_name = u"Bob <VIP>"_s;
        }
        double paid = 0;
        for (const Tender &t : tenders)
            paid += t.amount;
        // Change is what was paid above the total, and zero when the tenders fall short: 900 + 100
        // against 925.29 gives 74.71.
        const double change = std::max(paid - in.totals.total_payable, 0.0);
        in.tenders = std::move(tenders);
        const auto out = record_checkout(in, change, QDateTime(QDate(2026, 3, 14), QTime(21, 7, 45)));
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function returning
        // void.
        EXPECT_TRUE(out.recorded());
        EXPECT_EQ(out.receipt_warning.has_value(), false);
        auto s = get_session();
        return {*dbmap::scalar<int64_t>(s, "SELECT id FROM sales WHERE invoice_no = ?",
                                        out.invoice_no),
                out.invoice_no};
    }

    // The original receipt with the DUPLICATE line where the store block ends.
    static QString with_duplicate_mark(const QString &original)
    {
        // The first line of 34 hyphens ends the store block. Later separators look the same, but
        // indexOf returns the first, and inserting at its index puts the mark directly above it.
        QStringList lines = original.split(u'\n');
        const qsizetype separator = lines.indexOf(QString(34, u'-'));
        lines.insert(separator, u"        *** DUPLICATE ***"_s);
        return lines.join(u'\n');
    }

    int64_t cashier_id = 0;
    int64_t customer_id = 0;
};

// The figures: 12 units reach the tier from 10, so 12 x 90 = 1,080; less 10 % is 972, plus 5 % tax
// (48.60) is 1,020.60. Three pens add 7.50. The overall 10 % takes 102.81 off 1,028.10, which
// leaves 925.29.
TEST_F(ReceiptReprint, EqualsTheOriginalReceiptFileButForTheDuplicateLine)
{
    // Tier, line discount and tax; an overall discount; two tenders with change; a customer.
    const auto [sale_id, invoice] =
        sell({CartLine(product(u"Premium Basmati 5kg"_s, 100, 10, 5, {{10, 90}}), 12),
              CartLine(product(u"Pen"_s, 2.5, 0, 0), 3)},
             10, {{u"cash"_s, 900}, {u"card"_s, 100}}, customer_id);
    const QString file_path = receipt_file_path(invoice);
    const QString original = QString::fromLocal8Bit(file_bytes(file_path));
    ASSERT_TRUE(original.startsWith(get_store_name()));
    ASSERT_TRUE(original.contains(u"Change:   Rs. 74.71"_s));

    // Read after the sale is stored, so only the reprint lies between this copy and the one hashed
    // below.
    const QByteArray db_before = file_bytes(app_path(u"pos.db"_s));
    const auto reprint = build_reprint_text(sale_id);
    ASSERT_TRUE(reprint);
    EXPECT_EQ(reprint->toStdString(), with_duplicate_mark(original).toStdString());

    const QStringList lines = reprint->split(u'\n');
    // The store block fills indexes 0 to 3, so the mark takes index 4 and pushes the separator to
    // 5.
    EXPECT_EQ(lines[4], u"        *** DUPLICATE ***"_s) << "centred under the store block";
    EXPECT_EQ(lines[5], QString(34, u'-'));
    EXPECT_TRUE(lines.contains(u"Date: 2026-03-14 21:07"_s)) << "the sale's own local time";
    EXPECT_TRUE(lines.contains(u"Customer: Bob <VIP>"_s));

    // Nothing written: neither the database nor the sale's receipt file.
    EXPECT_EQ(QCryptographicHash::hash(file_bytes(app_path(u"pos.db"_s)), QCryptographicHash::Sha256),
              QCryptographicHash::hash(db_before, QCryptographicHash::Sha256));
    EXPECT_EQ(QString::fromLocal8Bit(file_bytes(file_path)), original);
    // SQLite keeps a rollback journal beside the database during a write transaction, so one found
    // here would point to an unfinished write.
    EXPECT_FALSE(QFile::exists(app_path(u"pos.db-journal"_s)));
}

// A duplicate says what the original said, whatever changed since: the store's name and
// profile, the currency, a product's name, a product deleted.
TEST_F(ReceiptReprint, ADuplicateKeepsWhatTheOriginalSaidAfterRenames)
{
    const auto pen = product(u"Pen"_s, 2.5, 0, 0);
    const auto rice = product(u"Rice 5kg"_s, 925.29, 0, 0);
    const auto [sale_id, invoice] =
        sell({CartLine(rice, 1), CartLine(pen, 3)}, 0, {{u"cash"_s, 1000}}, std::nullopt);
    const QString original = QString::fromLocal8Bit(file_bytes(receipt_file_path(invoice)));
    // 925.29 + 3 x 2.50 = 932.79, and 1,000 paid leaves 67.21.
    ASSERT_TRUE(original.contains(u"Change:   Rs. 67.21"_s));

    {
        // The inner scope closes the file, and so flushes it, before the name is read again.
        QFile name(app_path(u"store_name.txt"_s));
        ASSERT_TRUE(name.open(QIODevice::WriteOnly));
        name.write("Corner Shop Renamed\n");
    }
    // Sets the directory already in use once more, now that the new name is on disk; the assertion
    // on get_store_name() below confirms that the rename is seen.
    set_app_dir_override(app_path(QString()));
    StoreSettings profile = load_store_settings();
    profile.address = u"99 New Street"_s;
    profile.currency_symbol = u"$"_s;
    save_store_settings(profile);
    {
        auto s = get_session();
        s.exec("UPDATE products SET name = 'Basmati' WHERE id = " + std::to_string(rice.id));
        s.exec("DELETE FROM products WHERE id = " + std::to_string(pen.id));
        s.commit();
    }
    // Both assertions prove that the changes took effect; otherwise an unchanged duplicate would
    // prove nothing.
    ASSERT_EQ(get_store_name(), u"Corner Shop Renamed"_s);
    ASSERT_EQ(fmt_money(1.0), u"$1.00"_s);

    const auto reprint = reprint_of(sale_id);
    ASSERT_TRUE(reprint);
    EXPECT_FALSE(reprint->rebuilt);
    EXPECT_EQ(reprint->invoice_no, invoice);
    EXPECT_EQ(reprint->text.toStdString(), with_duplicate_mark(original).toStdString());
}

// Without its receipt file the duplicate is rebuilt from the stored rows, says so under the
// DUPLICATE line, and shows a vanished product as "—".
TEST_F(ReceiptReprint, WithoutItsFileADuplicateIsRebuiltAndSaysSo)
{
    const auto pen = product(u"Pen"_s, 2.5, 0, 0);
    const auto [sale_id, invoice] = sell({CartLine(product(u"Rice 5kg"_s, 925.29, 0, 0), 1),
                                          CartLine(pen, 3)},
                                         0, {{u"cash"_s, 1000}}, std::nullopt);
    // Taken before the file is removed, since both expected texts below are derived from it.
    const QString original = QString::fromLocal8Bit(file_bytes(receipt_file_path(invoice)));
    ASSERT_TRUE(QFile::remove(receipt_file_path(invoice)));
    const auto marked = [&](QString text) {
        QStringList lines = with_duplicate_mark(text).split(u'\n');
        // Once the mark is in, the first separator lies just below it, so inserting there puts the
        // note between the two.
        lines.insert(lines.indexOf(QString(34, u'-')), u" (rebuilt from the sale records)"_s);
        return lines.join(u'\n');
    };
    auto reprint = reprint_of(sale_id);
    ASSERT_TRUE(reprint);
    EXPECT_TRUE(reprint->rebuilt);
    EXPECT_EQ(reprint->text.toStdString(), marked(original).toStdString());

    {
        auto s = get_session();
        s.exec("DELETE FROM products WHERE id = " + std::to_string(pen.id));
        s.commit();
    }
    QString expected = marked(original);
    // Both strings are 17 characters, 3 for the number and 14 for the name, so the quantity and
    // amount stay in their columns.
    expected.replace(u"2  Pen           "_s, u"2  \u2014             "_s);
    // Fails if the replacement found nothing, which would leave the vanished product untested.
    ASSERT_NE(expected, marked(original));
    EXPECT_EQ(build_reprint_text(sale_id)->toStdString(), expected.toStdString());
}

TEST_F(ReceiptReprint, NoSuchSaleGivesNothing)
{
    EXPECT_EQ(build_reprint_text(4242), std::nullopt);
}

} // namespace

TEST(DocumentStamp, IsTheFourteenDigitsWithOrWithoutTheIdBehindThem)
{
    // The prefix must match in its exact case and be followed by fourteen digits. After them may
    // come nothing or a hyphen with an id; a bare trailing hyphen, a thirteenth digit as the last,
    // or a letter among the digits gives an empty stamp.
    const struct {
        const char *number;
        const char *stamp;
    } cases[] = {
        {"INV-20260314210700", "20260314210700"},
        {"INV-20260314210700-17", "20260314210700"},
        {"INV-20260314210700-", ""},
        {"INV-2026031421070", ""},
        {"INV-2026031421070X", ""},
        {"PO-20260314210700", ""},
        {"inv-20260314210700", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(document_stamp(QString::fromUtf8(c.number), u"INV-"_s), QString::fromUtf8(c.stamp))
            << c.number;
}
