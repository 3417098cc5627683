/*
 * Lists active customers by stepping a two-column query, and adds one through the row mapper,
 * where commit must follow the insert for it to be kept.
 */
#include "services/customers/customers.h"

#include "core/database/mapper.h"

std::vector<CustomerName> active_customer_names()
{
    auto s = get_session();
    auto st = s.prepare("SELECT id, name FROM customers WHERE is_active = 1 ORDER BY name, id");
    std::vector<CustomerName> out;
    while (st.executeStep()) {
        // A null name becomes an empty string, and passing the byte count spares fromUtf8 a search
        // for the terminator.
        const ColumnValue name = st.getColumn(1);
        out.push_back(
            {st.getColumn(0).getInt64(),
             name.isNull() ? QString() : QString::fromUtf8(name.getText(), name.getBytes())});
    }
    return out;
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
