// A shop's file written by an older program, without columns this one writes (a sale's shift
// was added later): it opens, gains the columns, keeps its rows, and sells, receives goods and
// runs shifts as a new file does.

#include "support/app_fixture.h"

#include "core/database/mapper.h"
#include "core/database/schema.h"
#include "core/permissions.h"
#include "core/pricing.h"
#include "services/purchasing/purchasing.h"
#include "services/register/checkout.h"
#include "services/register/shifts.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace
{

// The table as this program creates it, less the named column and its constraint.
std::string without_column(std::string create_table, const std::string &column)
{
    QStringList lines = QString::fromStdString(create_table).split(u'\n');
    lines.removeIf([&](const QString &line) {
        const QString text = line.trimmed();
        return text.startsWith(QString::fromStdString(column) + u' ') ||
               text.startsWith(u"FOREIGN KEY(%1)"_s.arg(QString::fromStdString(column)));
    });
    // The line before the closing bracket may now end in a comma.
    QString sql = lines.join(u'\n');
    sql.replace(QRegularExpression(u",\\s*\\n\\)$"_s), u"\n)"_s);
    return sql.toStdString();
}

class OlderFile : public AppDirTest
{
};

} // namespace

TEST_F(OlderFile, GainsTheColumnsItLacksAndWorksAsANewFile)
{
    if (on_server())
        GTEST_SKIP() << "a file written by an older program: pos.db alone";
    {
        auto s = get_session();
        for (const TableDdl &t : schema_ddl()) {
            if (t.name == "shifts")
                continue; // no shifts at all then
            std::string sql = t.create_table;
            if (t.name == "sales")
                sql = without_column(sql, "shift_id");
            if (t.name == "products")
                sql = without_column(sql, "image_path");
            s.exec(sql);
        }
        s.exec("INSERT INTO products (sku, name, sale_price, stock_qty, is_active) "
               "VALUES ('OLD-1', 'Old Tea', 12.5, 10, 1)");
        s.exec("INSERT INTO suppliers (name, is_active) VALUES ('Old Supplier', 1)");
        s.commit();
    }
    init_db();
    seed_permissions();

    const auto scalar = [](const std::string &sql, auto... args) {
        auto s = get_session();
        return dbmap::scalar<int64_t>(s, sql, args...);
    };
    EXPECT_EQ(scalar("PRAGMA user_version"), SCHEMA_VERSION);
    for (const auto &[table, column] : {std::pair{"sales", "shift_id"},
                                        std::pair{"products", "image_path"}}) {
        EXPECT_TRUE(scalar("SELECT 1 FROM pragma_table_info(?) WHERE name = ?", table, column))
            << table << "." << column;
    }
    EXPECT_TRUE(scalar("SELECT 1 FROM sqlite_master WHERE name = 'shifts'"));
    Product tea;
    User cashier;
    {
        auto s = get_session();
        tea = dbmap::select<Product>(s, "WHERE sku = 'OLD-1'").front();
        cashier.name = u"Ana"_s;
        cashier.role = u"cashier"_s;
        cashier.pin_hash = u"x"_s;
        dbmap::insert(s, cashier);
        s.commit();
    }
    EXPECT_EQ(tea.name, u"Old Tea"_s);
    EXPECT_EQ(tea.image_path, std::nullopt);

    // A shift, a sale in it, goods received, the shift closed.
    const int64_t shift = open_shift(cashier.id, 50);
    CheckoutInput in;
    in.lines = {CartLine(make_snapshot(tea, {}), 2)};
    in.totals = compute_totals(in.lines, 0);
    in.cashier_id = cashier.id;
    in.cashier_name = cashier.name;
    in.tenders = {{u"cash"_s, 25}};
    const CheckoutOutcome sale = record_checkout(in, 0, QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    ASSERT_TRUE(sale.recorded()) << sale.failure->text.toStdString();
    EXPECT_EQ(scalar("SELECT shift_id FROM sales WHERE invoice_no = ?", sale.invoice_no), shift);
    const int64_t order = purchasing::create_order(1, {}, {{tea.id, {}, 5, 7}}, cashier.id);
    const auto item = scalar("SELECT id FROM purchase_order_items WHERE po_id = ?", order);
    ASSERT_TRUE(item);
    EXPECT_EQ(purchasing::receive(order, {{*item, 5}}), u"received"_s);
    close_shift(shift, cashier.id, 75);
    const ShiftFigures figures = *shift_figures(shift);
    EXPECT_EQ(figures.sales_count, 1);
    EXPECT_NEAR(figures.expected_cash(), 75, 1e-9);
    EXPECT_EQ(scalar("SELECT stock_qty FROM products WHERE id = ?", tea.id), 13);

    // A second start changes nothing more.
    init_db();
    EXPECT_EQ(scalar("PRAGMA user_version"), SCHEMA_VERSION);
}
