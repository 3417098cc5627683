#include "services/admin/store_settings.h"

#include "core/currency.h"
#include "core/database/mapper.h"

#include <QStringList>

using namespace Qt::StringLiterals;

StoreSettings load_store_settings(Session *session)
{
    if (session)
        return dbmap::find<StoreSettings>(*session, 1).value_or(StoreSettings{});
    auto s = get_session();
    return dbmap::find<StoreSettings>(s, 1).value_or(StoreSettings{});
}

QString store_address_line(const StoreSettings &settings)
{
    QStringList parts;
    for (const OptText *part : {&settings.address, &settings.city, &settings.country})
        if (*part && !(*part)->isEmpty())
            parts << **part;
    return parts.join(u", "_s);
}

namespace {
OptText trimmed_or_null(const OptText &text)
{
    if (!text)
        return std::nullopt;
    const QString t = text->trimmed();
    return t.isEmpty() ? OptText() : OptText(t);
}
} // namespace

void save_store_settings(const StoreSettings &values)
{
    {
        auto s = get_session();
        auto row = dbmap::find<StoreSettings>(s, 1);
        const bool exists = row.has_value();
        if (!exists) {
            row = StoreSettings{};
            row->id = 1; // theme_mode takes its default when the row is created
        }
        row->address = trimmed_or_null(values.address);
        row->city = trimmed_or_null(values.city);
        row->country = trimmed_or_null(values.country);
        row->phone = trimmed_or_null(values.phone);
        row->email = trimmed_or_null(values.email);
        row->website = trimmed_or_null(values.website);
        row->receipt_printer_name =
            values.receipt_printer_name && !values.receipt_printer_name->isEmpty()
                ? values.receipt_printer_name
                : OptText();
        // The symbol exactly as listed, a trailing blank included.
        row->currency_country = values.currency_country;
        row->currency_code = values.currency_code;
        row->currency_symbol = values.currency_symbol;
        if (exists)
            dbmap::update(s, *row);
        else
            dbmap::insert(s, *row);
        s.commit();
    }
    forget_currency_symbol();
}
