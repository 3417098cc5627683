/*
 * Checks the receipt from its text to its file on disk and the printer chosen for it. The layout
 * tests build a ReceiptInput in memory from cart lines, with a fixed invoice number and time, and
 * compare the built text with literal expected lines. The file tests write under the test's own
 * application directory and cover both success and two kinds of failure. The printer test goes
 * through the store_settings table, rewriting its row for each case.
 */
#include "services/register/receipt.h"

#include "support/app_fixture.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Builds a snapshot in memory only; nothing is inserted, so the layout tests do not depend on
// product rows.
ProductSnapshot product(const QString &name, double price, double discount = 0, double tax = 0,
                        std::vector<VolumeTier> tiers = {})
{
    // The counter lives as long as the test program, so each snapshot gets an id of its own, also
    // across tests. The expected texts therefore must not depend on ids.
    static int64_t next_id = 1;
    ProductSnapshot p;
    p.id = next_id++;
    p.name = name;
    p.sale_price = price;
    p.discount_percent = discount;
    p.tax_rate = tax;
    p.volume_tiers = std::move(tiers);
    return p;
}

// Totals and printed lines are both derived from the same cart lines, so they cannot disagree. The
// change is not derived: the caller passes a figure that fits its tenders. The store settings are
// left unset, and a test that wants a store block fills them in afterwards.
ReceiptInput receipt_for(std::vector<CartLine> lines, double overall_pct,
                         std::vector<Tender> tenders, double change)
{
    ReceiptInput in;
    in.invoice_no = u"INV-20250314093005"_s;
    in.store_name = u"Corner Shop"_s;
    in.cashier_name = u"Amina"_s;
    in.customer_name = u"Walk-in Customer"_s;
    in.totals = compute_totals(lines, overall_pct);
    in.lines = receipt_lines(lines);
    in.tenders = std::move(tenders);
    in.change = change;
    // The receipt shows the time to the minute, so the 5 seconds here do not appear in the
    // expected "09:30".
    in.printed_at = QDateTime(QDate(2025, 3, 14), QTime(9, 30, 5));
    return in;
}

// Has every contact field the store block prints. Address, city and country share one line, joined
// by commas, while phone, e-mail and website take a line each.
StoreSettings full_profile()
{
    StoreSettings s;
    s.id = 1;
    s.address = u"12 Mall Road"_s;
    s.city = u"Lahore"_s;
    s.country = u"Pakistan"_s;
    s.phone = u"042-111-222"_s;
    s.email = u"shop@example.com"_s;
    s.website = u"www.example.com"_s;
    return s;
}

std::string lines_of(const QString &text) { return text.toStdString(); }

class Receipt : public DbTest {};

} // namespace

// In the first case the subtotal is 972.00 + 7.50 = 979.50, already after the line discount but
// before tax. The printed discount adds both kinds: 108.00 on the rice line (10 % of 1,080) and
// 102.81 overall, together 210.81. The total is therefore not subtotal minus discount plus tax,
// but 979.50 + 48.60 - 102.81 = 925.29.
TEST_F(Receipt, WholeReceiptsLineByLine)
{
    struct Case {
        const char *what;
        ReceiptInput input;
        QStringList expected;
    };

    // The worked example: a tier-priced line with discount and tax, 10 % overall, cash 1000.
    Case full{"full store profile, cash with change",
              receipt_for({CartLine(product(u"Premium Basmati 5kg"_s, 100, 10, 5, {{10, 90}}), 12),
                           CartLine(product(u"Pen"_s, 2.50), 3)},
                          10, {{u"cash"_s, 1000}}, 74.71),
              {
                  u"Corner Shop"_s,
                  u"12 Mall Road, Lahore, Pakistan"_s,
                  u"Tel: 042-111-222"_s,
                  u"shop@example.com"_s,
                  u"www.example.com"_s,
                  u"----------------------------------"_s,
                  u"Invoice: INV-20250314093005"_s,
                  u"Cashier: Amina"_s,
                  u"Customer: Walk-in Customer"_s,
                  u"Date: 2025-03-14 09:30"_s,
                  u"----------------------------------"_s,
                  u"#  Item           Qty       Amount"_s,
                  u"----------------------------------"_s,
                  u"1  Premium Basmat  12 Rs. 1,020.60"_s,
                  u"2  Pen              3     Rs. 7.50"_s,
                  u"----------------------------------"_s,
                  u"Subtotal: Rs. 979.50"_s,
                  u"Discount: Rs. 210.81"_s,
                  u"Tax:      Rs. 48.60"_s,
                  u"Total:    Rs. 925.29"_s,
                  u"Cash      Rs. 1,000.00"_s,
                  u"Change:   Rs. 74.71"_s,
                  u"----------------------------------"_s,
                  u"Thank you for shopping!"_s,
                  u"Corner Shop"_s,
              }};
    // Only this case gets the full profile. The next one keeps the settings unset, and there the
    // separator follows the store name directly. That case also shows that a zero discount drops
    // its line, while zero tax and zero change are still printed.
    full.input.settings = full_profile();

    // No store profile row: straight from the name to the separator; no discount line; split.
    Case bare{"no store profile, split tenders, no discounts",
              receipt_for({CartLine(product(u"Milk 1L"_s, 212.5), 2),
                           CartLine(product(u"Bread"_s, 500.29), 1)},
                          0, {{u"cash"_s, 500}, {u"card"_s, 425.29}}, 0),
              {
                  u"Corner Shop"_s,
                  u"----------------------------------"_s,
                  u"Invoice: INV-20250314093005"_s,
                  u"Cashier: Amina"_s,
                  u"Customer: Walk-in Customer"_s,
                  u"Date: 2025-03-14 09:30"_s,
                  u"----------------------------------"_s,
                  u"#  Item           Qty       Amount"_s,
                  u"----------------------------------"_s,
                  u"1  Milk 1L          2   Rs. 425.00"_s,
                  u"2  Bread            1   Rs. 500.29"_s,
                  u"----------------------------------"_s,
                  u"Subtotal: Rs. 925.29"_s,
                  u"Tax:      Rs. 0.00"_s,
                  u"Total:    Rs. 925.29"_s,
                  u"Cash      Rs. 500.00"_s,
                  u"Card      Rs. 425.29"_s,
                  u"Change:   Rs. 0.00"_s,
                  u"----------------------------------"_s,
                  u"Thank you for shopping!"_s,
                  u"Corner Shop"_s,
              }};

    // A profile with only a city; a 100 % discount with a split of nothing: no tender line.
    Case city{"only a city, everything discounted, no tender",
              receipt_for({CartLine(product(u"Gift Card"_s, 50), 1)}, 100, {}, 0),
              {
                  u"Corner Shop"_s,
                  u"Karachi"_s,
                  u"----------------------------------"_s,
                  u"Invoice: INV-20250314093005"_s,
                  u"Cashier: Amina"_s,
                  u"Customer: Hassan Ali"_s,
                  u"Date: 2025-03-14 09:30"_s,
                  u"----------------------------------"_s,
                  u"#  Item           Qty       Amount"_s,
                  u"----------------------------------"_s,
                  u"1  Gift Card        1    Rs. 50.00"_s,
                  u"----------------------------------"_s,
                  u"Subtotal: Rs. 50.00"_s,
                  u"Discount: Rs. 50.00"_s,
                  u"Tax:      Rs. 0.00"_s,
                  u"Total:    Rs. 0.00"_s,
                  u"Change:   Rs. 0.00"_s,
                  u"----------------------------------"_s,
                  u"Thank you for shopping!"_s,
                  u"Corner Shop"_s,
              }};
    // With a single address part the line holds just that part, without commas. The full discount
    // brings the total to 0.00, and the empty tender list leaves no line between the total and the
    // change.
    StoreSettings only_city;
    only_city.id = 1;
    only_city.city = u"Karachi"_s;
    only_city.phone = u""_s;
    city.input.settings = only_city;
    city.input.customer_name = u"Hassan Ali"_s;

    // The cases are visited by pointer, so the settings and customer name assigned above are the
    // ones used and no case is copied.
    for (const Case *c : {&full, &bare, &city}) {
        SCOPED_TRACE(c->what);
        // The expected lines are joined by line feeds with none at the end, so a trailing line
        // feed in the built text would fail here.
        EXPECT_EQ(lines_of(build_receipt_text(c->input)), lines_of(c->expected.join(u'\n')));
    }
}

// One item line: number in 3, name cut to 14, quantity right in 4, amount right in 13; wider
// numbers push the rest to the right.
TEST_F(Receipt, ItemLineColumns)
{
    // The position is the item's number on the receipt, counted from 1. The loop below reaches it
    // by putting filler items in front.
    struct Case {
        const char *what;
        int position;
        QString name;
        double price, qty;
        QString expected;
    };
    // The columns add up to 3 + 14 + 4 + 13 = 34, the width of the separator. Nothing but the name
    // is cut: the quantity 23456.5 has 7 characters instead of 4 and pushes its line to 37, and
    // "Rs. 123,456.78" has 14 instead of 13, which makes 35. In the mixed name the fourteenth
    // character is the space after "Box", so four spaces stand before the quantity.
    const Case cases[] = {
        {"20-character name cut to 14", 1, u"ABCDEFGHIJKLMNOPQRST"_s, 10, 1,
         u"1  ABCDEFGHIJKLMN   1    Rs. 10.00"_s},
        {"short name padded", 2, u"Tea"_s, 10, 1, u"2  Tea              1    Rs. 10.00"_s},
        {"fractional quantity", 1, u"Sugar"_s, 40, 2.5, u"1  Sugar          2.5   Rs. 100.00"_s},
        {"wide quantity shifts the amount", 1, u"Rice"_s, 0.1, 23456.5,
         u"1  Rice          23456.5 Rs. 2,345.65"_s},
        {"14-character amount makes 35 characters", 1, u"Laptop"_s, 123456.78, 1,
         u"1  Laptop           1Rs. 123,456.78"_s},
        {"line 100 fills its 3 characters", 100, u"Tea"_s, 10, 1,
         u"100Tea              1    Rs. 10.00"_s},
        {"line 101", 101, u"Biscuits"_s, 10, 1, u"101Biscuits         1    Rs. 10.00"_s},
        {"non-Latin name cut by characters", 1, u"Чай зелёный листовой"_s, 10, 1,
         u"1  Чай зелёный ли   1    Rs. 10.00"_s},
        // Characters outside the basic plane take two UTF-16 units each but one column.
        {"emoji name cut after 14 emoji", 1, QString(u"\U0001F34E"_s).repeated(16), 10, 1,
         u"1  "_s + QString(u"\U0001F34E"_s).repeated(14) + u"   1    Rs. 10.00"_s},
        {"short emoji name padded by characters", 1, u"\U0001F375 Tea"_s, 10, 1,
         u"1  \U0001F375 Tea            1    Rs. 10.00"_s},
        {"mixed name cut by characters", 1, u"\U0001D11E Music \U0001F3B5 Box Set Deluxe"_s, 10,
         1, u"1  \U0001D11E Music \U0001F3B5 Box    1    Rs. 10.00"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CartLine> lines;
        // Position 1 adds no filler, position 101 adds a hundred.
        for (int i = 1; i < c.position; ++i)
            lines.emplace_back(product(u"Filler"_s, 1), 1);
        lines.emplace_back(product(c.name, c.price), c.qty);
        // No profile is set, so the store block is the name alone. That fixes the first item at
        // index 9 and item 100 at index 108.
        const QStringList text =
            build_receipt_text(receipt_for(lines, 0, {{u"cash"_s, 0}}, 0)).split(u'\n');
        // Store name, separator, 4 header lines, separator, column header, separator.
        const qsizetype index = 8 + c.position;
        // A receipt that is too short stops the test here, before the list is indexed out of
        // range.
        ASSERT_LT(index, text.size());
        EXPECT_EQ(text[index].toStdString(), c.expected.toStdString());
    }
}

TEST_F(Receipt, FileHoldsExactlyTheText)
{
    // The expected path further down spells this number out, so both have to change together.
    const QString invoice = u"INV-20250314093005"_s;
    // The euro sign takes several bytes in UTF-8, so a wrong encoding would show in the byte
    // comparison.
    const QString first = u"Corner Shop\n----\nTotal:    € 10.00\nCorner Shop"_s;
    const QString second = u"Corner Shop\nreplaced"_s;
    // The folder must not exist yet, so that the first write also proves that it gets created.
    ASSERT_FALSE(QDir(app_path(u"receipts"_s)).exists());

    // The second text is shorter than the first. If the file were overwritten without being cut,
    // the rest of the first text would still be there.
    for (const QString &text : {first, second}) {
        EXPECT_EQ(write_receipt_file(invoice, text), std::nullopt);
        QFile file(dir() + u"/receipts/INV-20250314093005.txt"_s);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // UTF-8 (the system encoding here), no byte-order mark, no line feed after the last line.
        EXPECT_EQ(file.readAll(), text.toUtf8());
    }
    // Two writes for one invoice leave one file: the second replaced the first instead of getting
    // a name of its own.
    EXPECT_EQ(QDir(app_path(u"receipts"_s)).entryList(QDir::Files),
              QStringList{u"INV-20250314093005.txt"_s});
}

TEST_F(Receipt, FileFailuresAreReportedInWords)
{
    const QString folder = dir() + u"/receipts"_s;
    {
        // A file stands where the folder should be.
        QFile blocker(folder);
        // Opening for writing is enough to create the empty file, and the end of the scope closes
        // it before the write is attempted.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(write_receipt_file(u"INV-1"_s, u"text"_s),
              std::optional<QString>(u"Could not create the folder '%1'."_s.arg(folder)));

    // The blocking file has to go first, or mkpath could not create a folder of the same name.
    ASSERT_TRUE(QFile::remove(folder));
    // A folder stands where the file should be.
    ASSERT_TRUE(QDir().mkpath(folder + u"/INV-2.txt"_s));
    // The receipts folder exists this time, so the failure comes from opening the file and has its
    // own message.
    const auto error = write_receipt_file(u"INV-2"_s, u"text"_s);
    ASSERT_TRUE(error.has_value());
    // Only the beginning is compared. What follows the colon is printed on failure but not
    // checked, so the test does not depend on its wording.
    EXPECT_TRUE(error->startsWith(u"Could not write '%1/INV-2.txt': "_s.arg(folder)))
        << error->toStdString();
}

TEST_F(Receipt, ConfiguredPrinter)
{
    struct Case {
        const char *what;
        bool row;
        OptText printer;
        std::optional<QString> expected;
    };
    // Having no row and having a row without a printer both give no name; the last check in the
    // loop tells them apart, because the settings load only when there is a row.
    const Case cases[] = {
        {"no store profile", false, std::nullopt, std::nullopt},
        {"no printer chosen", true, std::nullopt, std::nullopt},
        {"empty name", true, u""_s, std::nullopt},
        {"a chosen printer", true, u"Till Printer"_s, u"Till Printer"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            auto s = get_session();
            // Each case starts from an empty table; otherwise the row with id 1 from the case
            // before would still be there.
            s.exec("DELETE FROM store_settings");
            if (c.row) {
                StoreSettings row;
                row.id = 1;
                row.receipt_printer_name = c.printer;
                dbmap::insert(s, row);
            }
            // Committed and closed by the end of the scope, so the reads below see the row of this
            // case.
            s.commit();
        }
        EXPECT_EQ(get_configured_printer_name(), c.expected);
        EXPECT_EQ(load_receipt_settings().has_value(), c.row);
    }
}
