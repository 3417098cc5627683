#include "services/register/receipt_reprint.h"

#include "core/app_paths.h"
#include "core/database/mapper.h"
#include "services/document_number.h"
#include "services/register/checkout.h"

#include <QFile>
#include <QStringDecoder>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{

// The receipt was dated with the same local time as its invoice number ("INV-" and 14 digits,
// the sale's id behind them on a shared server). A number in another form falls back to the
// stored UTC time shown in local time.
QDateTime receipt_time(const QString &invoice_no, const QString &created_at)
{
    if (const QString stamp = document_stamp(invoice_no, u"INV-"_s); !stamp.isEmpty()) {
        const QDateTime t = QDateTime::fromString(stamp, u"yyyyMMddHHmmss"_s);
        if (t.isValid())
            return t;
    }
    QDateTime utc = QDateTime::fromString(created_at.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
    utc.setTimeZone(QTimeZone::utc());
    return utc.toLocalTime();
}

} // namespace

std::optional<ReceiptInput> stored_sale_receipt(int64_t sale_id)
{
    ReceiptInput in;
    {
        auto s = get_session();
        auto sale = s.prepare(
            "SELECT s.invoice_no, coalesce(u.name, ?), coalesce(s.customer_name, ?), "
            "coalesce(s.tax_total, 0), coalesce(s.discount_total, 0), "
            "coalesce(s.grand_total, 0), coalesce(s.created_at, '') "
            "FROM sales s LEFT JOIN users u ON u.id = s.cashier_id WHERE s.id = ?");
        dbmap::bind_all(sale, u"\u2014"_s, WALK_IN_CUSTOMER, sale_id);
        if (!sale.executeStep())
            return std::nullopt;
        QString created_at;
        dbmap::read_value(sale.getColumn(0), in.invoice_no);
        dbmap::read_value(sale.getColumn(1), in.cashier_name);
        dbmap::read_value(sale.getColumn(2), in.customer_name);
        dbmap::read_value(sale.getColumn(3), in.totals.tax_total);
        dbmap::read_value(sale.getColumn(4), in.totals.combined_discount);
        dbmap::read_value(sale.getColumn(5), in.totals.total_payable);
        dbmap::read_value(sale.getColumn(6), created_at);
        in.printed_at = receipt_time(in.invoice_no, created_at);

        auto items = s.prepare(
            "SELECT coalesce(p.name, ?), i.qty, i.line_total, coalesce(i.tax_amount, 0) "
            "FROM sale_items i LEFT JOIN products p ON p.id = i.product_id "
            "WHERE i.sale_id = ? ORDER BY i.id");
        dbmap::bind_all(items, u"\u2014"_s, sale_id);
        // The subtotal is the lines after their own discounts, before tax: the line totals
        // less their tax, as the register summed them.
        while (items.executeStep()) {
            ReceiptLine line;
            double tax = 0.0;
            dbmap::read_value(items.getColumn(0), line.name);
            dbmap::read_value(items.getColumn(1), line.qty);
            dbmap::read_value(items.getColumn(2), line.line_total);
            dbmap::read_value(items.getColumn(3), tax);
            in.totals.sub_total += line.line_total - tax;
            in.lines.push_back(std::move(line));
        }

        auto payments =
            s.prepare("SELECT method, amount FROM payments WHERE sale_id = ? ORDER BY id");
        dbmap::bind_all(payments, sale_id);
        double paid = 0.0;
        while (payments.executeStep()) {
            Tender t;
            dbmap::read_value(payments.getColumn(0), t.method);
            dbmap::read_value(payments.getColumn(1), t.amount);
            paid += t.amount;
            in.tenders.push_back(std::move(t));
        }
        // Payments hold what was handed over; the change is what they exceed the total by.
        in.change = std::max(paid - in.totals.total_payable, 0.0);
    }
    in.store_name = get_store_name();
    in.settings = load_receipt_settings();
    in.duplicate = true;
    return in;
}

namespace
{

// The receipt file of the invoice as written at the sale, or none when it is missing, cannot be
// read or the stored number could not have named a file of the receipts folder.
std::optional<QString> stored_receipt_file(const QString &invoice_no)
{
    if (invoice_no.isEmpty() || invoice_no.contains(u'/') || invoice_no.contains(u'\\') ||
        invoice_no.startsWith(u'.'))
        return std::nullopt;
    QFile file(receipt_file_path(invoice_no));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringConverter::System);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The mark goes where the store block ends: before the first separator line.
QString with_marks(const QString &receipt, const QStringList &marks)
{
    QStringList lines = receipt.split(u'\n');
    qsizetype at = lines.indexOf(QString(RECEIPT_WIDTH, u'-'));
    if (at < 0)
        at = std::min<qsizetype>(1, lines.size());
    for (qsizetype i = 0; i < marks.size(); ++i)
        lines.insert(at + i, centred_line(marks[i]));
    return lines.join(u'\n');
}

} // namespace

std::optional<Reprint> reprint_of(int64_t sale_id)
{
    std::optional<QString> invoice_no;
    {
        auto s = get_session();
        invoice_no = dbmap::scalar<QString>(
            s, "SELECT coalesce(invoice_no, '') FROM sales WHERE id = ?", sale_id);
    }
    if (!invoice_no)
        return std::nullopt;
    const QString duplicate = u"*** DUPLICATE ***"_s;
    if (const auto original = stored_receipt_file(*invoice_no))
        return Reprint{*invoice_no, with_marks(*original, {duplicate}), false};
    auto input = stored_sale_receipt(sale_id);
    if (!input)
        return std::nullopt;
    input->duplicate = false;
    return Reprint{input->invoice_no,
                   with_marks(build_receipt_text(*input), {duplicate, REBUILT_MARK}), true};
}

std::optional<QString> build_reprint_text(int64_t sale_id)
{
    auto reprint = reprint_of(sale_id);
    if (!reprint)
        return std::nullopt;
    return std::move(reprint->text);
}
