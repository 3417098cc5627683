// The services refuse input that would store a wrong figure, and a full disk is reported, not
// taken for a written file.

#include "services/register/checkout.h"

#include "support/app_fixture.h"

#include "core/database/mapper.h"
#include "services/catalogue/stock.h"
#include "services/register/receipt.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <stdexcept>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{

// Feeds bad figures and a nearly full disk to the checkout, stock and receipt code, and checks
// that they are refused or reported and leave nothing behind. Each WriteGuard test starts from one
// product whose stock of 20 comes from a single ledger row, and count() and stock_of() read that
// state back after an attempt. valid_input() builds a sale that is complete and consistent, which
// a test then spoils in one place. FileSizeLimit plays the full disk and acts on the whole process
// for as long as it lives.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// The table name is pasted into the SQL text, so pass only fixed names from the tests themselves.
int64_t count(const char *table)
{
    auto s = get_session();
    return *dbmap::scalar<int64_t>(s, std::string("SELECT COUNT(*) FROM ") + table);
}

// The product must exist, since the result of find is dereferenced unchecked. A null stock reads
// as -999, a figure no test expects, so it cannot pass for a stock of 0.
double stock_of(int64_t id)
{
    auto s = get_session();
    return dbmap::find<Product>(s, id)->stock_qty.value_or(-999);
}

// Lets this process write no file beyond `bytes`, as a disk that is full; a write past it fails
// (EFBIG) instead of the process being stopped.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends
        // the process.
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit changes. The hard limit stays as it was, so the destructor can raise
        // the soft one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns, so no write can meet the low limit
        // with the default action in force.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace

class WriteGuard : public DbTest
{
protected:
    ProductSnapshot tea;

    void SetUp() override
    {
        DbTest::SetUp();
        Product p;
        p.sku = u"TEA"_s;
        p.name = u"Tea"_s;
        p.sale_price = 10.0;
        p.stock_qty = 0.0;
        p.is_active = true;
        {
            // The block commits the product and ends this session before the adjustment below
            // looks the product up by its id.
            auto s = get_session();
            dbmap::insert(s, p);
            s.commit();
        }
        tea = make_snapshot(p, {});
        // The stock is booked as an adjustment, not set on the row, so that the ledger and the
        // stock agree at 20 and the ledger count starts at 1.
        stock::record_adjustment(p.id, 20.0, {});
    }

    // Returns a fresh sale on each call, so one case's damage cannot reach the next. Two teas at
    // 10.00 are 20.00, less 10 % is 18.00, which the cash tender covers exactly.
    CheckoutInput valid_input() const
    {
        CheckoutInput in;
        in.lines = {CartLine(tea, 2)};
        in.overall_discount_pct = 10;
        in.totals = compute_totals(in.lines, in.overall_discount_pct);
        in.cashier_id = 1;
        in.cashier_name = u"Amina"_s;
        in.tenders = {{u"cash"_s, 18.0}};
        in.invoice_no = u"INV-20250314093005"_s;
        return in;
    }
};

TEST_F(WriteGuard, WriteSaleRefusesWhatWouldStoreAWrongFigure)
{
    struct Case {
        const char *what;
        std::function<void(CheckoutInput &)> spoil;
        const char *message_part;
    };
    // Totals are recomputed after each change unless the case spoils the totals themselves.
    const Case cases[] = {
        {"NaN overall discount", [](CheckoutInput &in) { in.overall_discount_pct = NaN; },
         "overall discount must be from 0 to 100 %"},
        {"overall discount above 100", [](CheckoutInput &in) { in.overall_discount_pct = 100.5; },
         "overall discount must be from 0 to 100 %"},
        {"negative overall discount", [](CheckoutInput &in) { in.overall_discount_pct = -5; },
         "overall discount must be from 0 to 100 %"},
        {"negative quantity", [](CheckoutInput &in) { in.lines[0].qty = -2; },
         "quantity of Tea must be a number above 0"},
        {"zero quantity", [](CheckoutInput &in) { in.lines[0].qty = 0; },
         "quantity of Tea must be a number above 0"},
        {"NaN quantity", [](CheckoutInput &in) { in.lines[0].qty = NaN; },
         "quantity of Tea must be a number above 0"},
        {"infinite quantity", [](CheckoutInput &in) { in.lines[0].qty = INF; },
         "quantity of Tea must be a number above 0"},
        {"product discount above 100",
         [](CheckoutInput &in) { in.lines[0].product.discount_percent = 150; },
         "discount of Tea must be from 0 to 100 %"},
        {"NaN price", [](CheckoutInput &in) { in.lines[0].product.sale_price = NaN; },
         "price or tax of Tea is not a number"},
        {"infinite tax rate", [](CheckoutInput &in) { in.lines[0].product.tax_rate = INF; },
         "price or tax of Tea is not a number"},
        {"NaN total", [](CheckoutInput &in) { in.totals.total_payable = NaN; },
         "totals are not numbers"},
        {"negative payment", [](CheckoutInput &in) { in.tenders[0].amount = -1; },
         "payment must be a number of 0 or more"},
        {"NaN payment",
         [](CheckoutInput &in) {
             in.tenders.push_back({u"card"_s, NaN});
         },
         "payment must be a number of 0 or more"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CheckoutInput in = valid_input();
        c.spoil(in);
        // The case's name decides this: one containing "total" keeps its spoiled totals, as "NaN
        // total" does. A new case with that word in its name would not be recomputed either.
        if (std::string(c.what).find("total") == std::string::npos)
            in.totals = compute_totals(in.lines, in.overall_discount_pct);
        try {
            write_sale(in);
            // Reached only if the sale was accepted. An exception of another type is not caught
            // below and fails the test as well.
            ADD_FAILURE() << "written";
        } catch (const std::invalid_argument &e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        // All cases share one database, so a row left by one case would also fail those after it.
        EXPECT_EQ(count("sales"), 0);
        EXPECT_EQ(count("sale_items"), 0);
        EXPECT_EQ(count("payments"), 0);
        EXPECT_EQ(count("inventory_ledger"), 1); // the opening stock only
        EXPECT_DOUBLE_EQ(stock_of(tea.id), 20);
    }

    // The edges themselves are fine, and the screen's path shows the refusal as a failed save.
    CheckoutInput edge = valid_input();
    // A discount of 100 % brings the total to 0, so a payment of 0.0 settles it. This one sale
    // tests the upper edge of the discount and the lower edge of the payment.
    edge.overall_discount_pct = 100;
    edge.totals = compute_totals(edge.lines, 100);
    edge.tenders = {{u"cash"_s, 0.0}};
    EXPECT_GT(write_sale(edge), 0);
    CheckoutInput nan_discount = valid_input();
    nan_discount.overall_discount_pct = NaN;
    nan_discount.totals = compute_totals(nan_discount.lines, NaN);
    const CheckoutOutcome out = record_checkout(nan_discount, 0.0);
    // Asserted, not expected, because the lines below dereference the failure.
    ASSERT_FALSE(out.recorded());
    EXPECT_EQ(out.failure->title, u"Error"_s);
    EXPECT_TRUE(out.failure->text.startsWith(
        u"Failed to save sale: the overall discount must be from 0 to 100 %"_s))
        << out.failure->text.toStdString();
    // The one sale is the edge case above; the refused one added none.
    EXPECT_EQ(count("sales"), 1);
}

TEST_F(WriteGuard, StockAdjustmentRefusesAChangeThatIsNoNumber)
{
    for (const double change : {NaN, INF, -INF}) {
        SCOPED_TRACE(change);
        EXPECT_THROW(stock::record_adjustment(tea.id, change, u"typo"_s), std::invalid_argument);
        EXPECT_EQ(count("inventory_ledger"), 1);
        EXPECT_DOUBLE_EQ(stock_of(tea.id), 20);
    }
    // From 20, a change of -25 leaves -5.
    stock::record_adjustment(tea.id, -25.0, u"count"_s); // a signed change may go below zero
    EXPECT_DOUBLE_EQ(stock_of(tea.id), -5);
}

// A disk that fills while the receipt is written: the failure is reported and no empty or
// partial receipt is left under the invoice's name.
TEST_F(WriteGuard, ReceiptOnAFullDiskIsReportedAndLeavesNoFile)
{
    ASSERT_TRUE(QDir().mkpath(dir() + u"/receipts"_s));
    const QString text = QString(40, u'=') + u"\nTea x2\n"_s + QString(200, u'-');
    std::optional<QString> error;
    {
        // The text is 40 + 8 + 200 = 248 bytes, so the write fails part of the way through. The
        // block ends the limit before the checks run.
        const FileSizeLimit full(64);
        error = write_receipt_file(u"INV-1"_s, text);
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith(u"Could not write '%1': "_s.arg(receipt_file_path(u"INV-1"_s))))
        << error->toStdString();
    EXPECT_FALSE(QFile::exists(receipt_file_path(u"INV-1"_s)));
    // Listing the folder also catches a leftover under a name other than the receipt's.
    EXPECT_EQ(QDir(dir() + u"/receipts"_s).entryList(QDir::Files), QStringList());

    // With room again the same receipt is written whole.
    EXPECT_EQ(write_receipt_file(u"INV-1"_s, text), std::nullopt);
    QFile written(receipt_file_path(u"INV-1"_s));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Bytes are compared with characters, which works only while the text is plain ASCII.
    EXPECT_EQ(written.size(), text.size());
}
