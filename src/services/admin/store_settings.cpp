/*
 * Loads and saves the shop's profile, kept as row 1, and the list of scale-label prefixes. A save
 * checks the prefixes before it opens a session, writes profile and prefixes under a single
 * commit, and forgets the kept currency symbol last. A failure before the commit therefore leaves
 * both tables as they were.
 */
#include "services/admin/store_settings.h"

#include "core/currency.h"
#include "core/database/mapper.h"
#include "core/theme_prefs.h"

#include <QStringList>

#include <set>
#include <stdexcept>

using namespace Qt::StringLiterals;

StoreSettings load_store_settings(Session *session)
{
    // A caller's session lets the row be read within work it already has open; otherwise one is
    // opened for this read.
    if (session)
        return dbmap::find<StoreSettings>(*session, 1).value_or(StoreSettings{});
    auto s = get_session();
    return dbmap::find<StoreSettings>(s, 1).value_or(StoreSettings{});
}

QString store_address_line(const StoreSettings &settings)
{
    QStringList parts;
    // Null and empty parts are both passed over, so no stray comma appears: "5 High St", a null
    // city and "Malta" give "5 High St, Malta".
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

std::vector<ScaleLabelPrefix> load_scale_label_prefixes()
{
    auto s = get_read_session();
    return dbmap::select<ScaleLabelPrefix>(s, "ORDER BY prefix");
}

namespace {
void check_scale_prefixes(const std::vector<ScaleLabelPrefix> &prefixes)
{
    std::set<int64_t> seen;
    for (const ScaleLabelPrefix &p : prefixes) {
        if (p.prefix < FIRST_SCALE_PREFIX || p.prefix > LAST_SCALE_PREFIX)
            throw std::invalid_argument("a scale-label prefix is a number from 20 to 29");
        if (p.kind != SCALE_PRICE_KIND && p.kind != SCALE_WEIGHT_KIND)
            throw std::invalid_argument("a scale-label prefix carries a price or a weight");
        // insert() reports false for a number already in the set, so 21, 25, 21 is refused at the
        // third entry.
        if (!seen.insert(p.prefix).second)
            throw std::invalid_argument("a scale-label prefix is listed once");
    }
}
} // namespace

void save_store_settings(const StoreSettings &values,
                         const std::optional<std::vector<ScaleLabelPrefix>> &scale_prefixes)
{
    if (scale_prefixes)
        check_scale_prefixes(*scale_prefixes);
    {
        auto s = get_session();
        ensure_store_settings_row(s); // theme_mode takes its default when the row is created
        auto row = dbmap::find<StoreSettings>(s, 1);
        row->address = trimmed_or_null(values.address);
        row->city = trimmed_or_null(values.city);
        row->country = trimmed_or_null(values.country);
        row->phone = trimmed_or_null(values.phone);
        row->email = trimmed_or_null(values.email);
        row->website = trimmed_or_null(values.website);
        // Unlike the fields above, the printer name is stored without trimming; an empty one still
        // becomes null.
        row->receipt_printer_name =
            values.receipt_printer_name && !values.receipt_printer_name->isEmpty()
                ? values.receipt_printer_name
                : OptText();
        // The symbol exactly as listed, a trailing blank included.
        row->currency_country = values.currency_country;
        row->currency_code = values.currency_code;
        row->currency_symbol = values.currency_symbol;
        row->blind_count = values.blind_count.value_or(false);
        row->drawer_through_printer = values.drawer_through_printer.value_or(false);
        dbmap::update(s, *row);
        // No list leaves the table alone, while a list without entries empties it.
        if (scale_prefixes) {
            s.exec("DELETE FROM scale_label_prefixes");
            for (ScaleLabelPrefix p : *scale_prefixes) {
                p.id = 0;
                dbmap::insert(s, p);
            }
        }
        s.commit();
    }
    // Done after the commit, since a symbol read again before it could still be the old one.
    forget_currency_symbol();
}
