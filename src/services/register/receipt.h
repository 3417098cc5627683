#pragma once

// The plain-text receipt of a sale, laid out for a 34-character column in a fixed-pitch font,
// its file in the receipts folder, and the receipt printer chosen in Store Setup.

#include "core/database/rows.h"
#include "core/pricing.h"
#include "services/register/checkout.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

inline constexpr int RECEIPT_WIDTH = 34;

// One numbered line of a receipt: the product's name (cut to 14 characters), its quantity and
// its line total.
struct ReceiptLine {
    QString name;
    double qty = 0.0;
    double line_total = 0.0;
};

// The receipt lines of a cart, in cart order.
std::vector<ReceiptLine> receipt_lines(const std::vector<CartLine> &cart);

struct ReceiptInput {
    QString invoice_no;
    QString store_name;
    std::optional<StoreSettings> settings; // none when the store profile row does not exist
    QString cashier_name;
    QString customer_name;
    std::vector<ReceiptLine> lines;
    CartTotals totals; // its sub_total, combined_discount, tax_total and total_payable
    std::vector<Tender> tenders;
    double change = 0.0;
    QDateTime printed_at; // local time
    // A copy printed again later: "*** DUPLICATE ***" stands centred under the store block.
    bool duplicate = false;
};

// The receipt's lines joined by line feeds, without one after the last line.
QString build_receipt_text(const ReceiptInput &input);

// The store block at the top of receipts and shift reports: the store name, then from the
// profile (when it exists) the address line, "Tel: {phone}", e-mail and website, those set.
QStringList store_block_lines(const QString &store_name,
                              const std::optional<StoreSettings> &settings);

// `text` centred in the receipt's 34 columns (the spare space on the left rounded down); no
// trailing blanks.
QString centred_line(const QString &text);

// The store profile row (id 1), or none when it does not exist.
std::optional<StoreSettings> load_receipt_settings();

// app_path("receipts", "{invoice_no}.txt").
QString receipt_file_path(const QString &invoice_no);

// Writes the receipt file, creating the folder when needed and replacing a file of that name.
// Returns nullopt on success, otherwise what went wrong, in words for the cashier.
std::optional<QString> write_receipt_file(const QString &invoice_no, const QString &text);

// The receipt printer chosen in Store Setup, or none for the system's default printer.
std::optional<QString> get_configured_printer_name();
