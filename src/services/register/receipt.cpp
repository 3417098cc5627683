/*
 * Lays out a sale as fixed-width text, stores it as a file and reads the printer setting.
 * build_receipt_text starts from the store's heading lines, then adds the invoice details, the
 * item table, the totals and the tenders, using small helpers that measure and pad text.
 * write_receipt_file takes the finished text, encodes it and replaces the file in one step,
 * returning a message instead of throwing when a step fails. The heading and the printer name both
 * come from the store settings, which may be absent.
 */
#include "services/register/receipt.h"

#include "core/app_paths.h"
#include "core/formatting.h"
#include "services/admin/store_settings.h"

#include <QDir>
#include <QSaveFile>
#include <QStringConverter>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Widths and cuts count characters (code points), so a name is never cut inside a character.
qsizetype char_count(const QString &s) { return s.toUcs4().size(); }

// QString stores UTF-16, where an emoji takes two units but is one code point. Cutting the code
// point list keeps such pairs whole, which left(n) would not.
QString first_chars(const QString &s, qsizetype n)
{
    const QList<uint> chars = s.toUcs4();
    if (chars.size() <= n)
        return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), n);
}

// Only ever adds blanks: text already wider than the column is returned whole and pushes the rest
// of its row to the right.
QString pad_right(const QString &s, qsizetype width)
{
    return s + QString(std::max<qsizetype>(0, width - char_count(s)), u' ');
}

QString pad_left(const QString &s, qsizetype width)
{
    return QString(std::max<qsizetype>(0, width - char_count(s)), u' ') + s;
}

// A null and an empty text count alike, so neither puts a bare line on the receipt.
bool has_text(const OptText &value) { return value && !value->isEmpty(); }

// Evens out the case of the method: "cash" and "CASH" both print as "Cash".
QString capitalised(const QString &method)
{
    return method.left(1).toUpper() + method.mid(1).toLower();
}

} // namespace

std::vector<ReceiptLine> receipt_lines(const std::vector<CartLine> &cart)
{
    std::vector<ReceiptLine> out;
    out.reserve(cart.size());
    for (const CartLine &line : cart)
        out.push_back({line.product.name, line.qty, line.line_total()});
    return out;
}

QStringList store_block_lines(const QString &store_name,
                              const std::optional<StoreSettings> &settings)
{
    QStringList out;
    out << store_name;
    // Without a store profile the block is just the store name.
    if (settings) {
        const QString address = store_address_line(*settings);
        if (!address.isEmpty())
            out << address;
        if (has_text(settings->phone))
            out << u"Tel: "_s + *settings->phone;
        if (has_text(settings->email))
            out << *settings->email;
        if (has_text(settings->website))
            out << *settings->website;
    }
    return out;
}

// The halving rounds down, so an odd remainder goes to the right: the 17-character duplicate mark
// gets 8 blanks before it and leaves 9 after. Text wider than the receipt gets none and is not
// cut.
QString centred_line(const QString &text)
{
    return QString(std::max<qsizetype>(0, (RECEIPT_WIDTH - char_count(text)) / 2), u' ') + text;
}

QString build_receipt_text(const ReceiptInput &in)
{
    const QString separator(RECEIPT_WIDTH, u'-');
    QStringList out = store_block_lines(in.store_name, in.settings);
    if (in.duplicate)
        out << centred_line(u"*** DUPLICATE ***"_s);
    out << separator;
    out << u"Invoice: "_s + in.invoice_no;
    out << u"Cashier: "_s + in.cashier_name;
    out << u"Customer: "_s + in.customer_name;
    out << u"Date: "_s + in.printed_at.toString(u"yyyy-MM-dd HH:mm"_s);
    out << separator;
    // The column widths 3 + 14 + 4 + 13 add up to the 34 of the separator. The item rows below use
    // the same four widths, so change both together and keep the sum.
    out << pad_right(u"#"_s, 3) + pad_right(u"Item"_s, 14) + pad_left(u"Qty"_s, 4) +
               pad_left(u"Amount"_s, 13);
    out << separator;
    int number = 1;
    for (const ReceiptLine &line : in.lines) {
        out << pad_right(QString::number(number++), 3) + pad_right(first_chars(line.name, 14), 14) +
                   pad_left(fmt_general(line.qty), 4) + pad_left(fmt_money(line.line_total), 13);
    }
    out << separator;
    out << u"Subtotal: "_s + fmt_money(in.totals.sub_total);
    // Printed only when there is a discount, whereas the tax line appears even when it is 0.
    if (in.totals.combined_discount != 0.0)
        out << u"Discount: "_s + fmt_money(in.totals.combined_discount);
    out << u"Tax:      "_s + fmt_money(in.totals.tax_total);
    out << u"Total:    "_s + fmt_money(in.totals.total_payable);
    // Nine characters and a blank make 10, the length of "Subtotal: ", so the amounts of the
    // tenders start in the same column as the totals above.
    for (const Tender &t : in.tenders)
        out << pad_right(capitalised(t.method), 9) + u' ' + fmt_money(t.amount);
    out << u"Change:   "_s + fmt_money(in.change);
    out << separator;
    out << u"Thank you for shopping!"_s;
    out << in.store_name;
    return out.join(u'\n');
}

std::optional<StoreSettings> load_receipt_settings()
{
    StoreSettings settings = load_store_settings();
    // An id of 0 is taken as the sign that no profile row was loaded, and is turned into an empty
    // result for the callers.
    if (settings.id == 0)
        return std::nullopt;
    return settings;
}

QString receipt_file_path(const QString &invoice_no)
{
    return app_path(QStringList{u"receipts"_s, invoice_no + u".txt"_s});
}

std::optional<QString> write_receipt_file(const QString &invoice_no, const QString &text)
{
    const QString folder = app_path(u"receipts"_s);
    // mkpath also succeeds when the folder is already there, so this is not limited to the first
    // receipt.
    if (!QDir().mkpath(folder))
        return u"Could not create the folder '%1'."_s.arg(QDir::toNativeSeparators(folder));

    // The system's own text encoding, as a text file of this PC; a character it cannot hold is
    // reported rather than silently replaced.
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);
    // The encoder records the error while encoding, so the test has to follow the encode call;
    // returning here leaves a receipt already on disk untouched.
    if (encoder.hasError())
        return u"The receipt text holds characters that this PC's text encoding cannot store."_s;

    const QString path = receipt_file_path(invoice_no);
    // Written aside and renamed into place, so a failed write never leaves half a receipt.
    // Each step is checked: on a full disk a short write can otherwise pass unnoticed and leave
    // an empty receipt in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size() ||
        !file.flush() || file.error() != QFileDevice::NoError || file.size() != bytes.size() ||
        !file.commit())
        return u"Could not write '%1': %2"_s.arg(QDir::toNativeSeparators(path),
                                                 file.errorString());
    return std::nullopt;
}

std::optional<QString> get_configured_printer_name()
{
    const auto settings = load_receipt_settings();
    // A missing profile, a null name and an empty name all give the same answer, so callers have
    // one case to handle for the default printer.
    if (!settings || !has_text(settings->receipt_printer_name))
        return std::nullopt;
    return *settings->receipt_printer_name;
}
