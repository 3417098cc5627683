/*
 * Reads and inserts customer rows through dbmap, each call in a session of its own; an insert is
 * kept only because commit follows it.
 */
#include "services/customers.h"

#include "core/database/mapper.h"

std::vector<Customer> active_customers_by_name()
{
    auto s = get_session();
    return dbmap::select<Customer>(s, "WHERE is_active = 1 ORDER BY name, id");
}

int64_t add_customer(const QString &name, const QString &phone)
{
    auto s = get_session();
    Customer c;
    c.name = name.trimmed();
    const QString trimmed_phone = phone.trimmed();
    if (!trimmed_phone.isEmpty())
        c.phone = trimmed_phone;
    dbmap::insert(s, c);
    s.commit();
    return c.id;
}
