#pragma once

// The plain-text receipt of a sale, laid out for a 34-character column in a fixed-pitch font,
// its file in the receipts folder, and the receipt printer chosen in Store Setup.

#include "core/database/rows.h"
#include "core/pricing.h"
#include "services/checkout.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

inline constexpr int RECEIPT_WIDTH = 34;

struct ReceiptInput {
    QString invoice_no;
    QString store_name;
    std::optional<StoreSettings> settings; // none when the store profile row does not exist
    QString cashier_name;
    QString customer_name;
    std::vector<CartLine> lines;
    CartTotals totals;
    std::vector<Tender> tenders;
    double change = 0.0;
    QDateTime printed_at; // local time
};

// The receipt's lines joined by line feeds, without one after the last line.
QString build_receipt_text(const ReceiptInput &input);

// The store profile row (id 1), or none when it does not exist.
std::optional<StoreSettings> load_receipt_settings();

// app_path("receipts", "{invoice_no}.txt").
QString receipt_file_path(const QString &invoice_no);

// Writes the receipt file, creating the folder when needed and replacing a file of that name.
// Returns nullopt on success, otherwise what went wrong, in words for the cashier.
std::optional<QString> write_receipt_file(const QString &invoice_no, const QString &text);

// The receipt printer chosen in Store Setup, or none for the system's default printer.
std::optional<QString> get_configured_printer_name();
