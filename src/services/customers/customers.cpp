#include "services/customers/customers.h"

#include "core/database/mapper.h"
#include "services/record_fields.h"

#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

std::vector<Customer> active_customers_by_name()
{
    auto s = get_session();
    return dbmap::select<Customer>(s, "WHERE is_active = 1 ORDER BY name, id");
}

std::vector<CustomerName> active_customer_names()
{
    auto s = get_session();
    auto st = s.prepare("SELECT id, name FROM customers WHERE is_active = 1 ORDER BY name, id");
    std::vector<CustomerName> out;
    while (st.executeStep()) {
        const SQLite::Column name = st.getColumn(1);
        out.push_back({st.getColumn(0).getInt64(),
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

namespace customers {

std::vector<Customer> list_customers()
{
    auto s = get_session();
    return dbmap::select<Customer>(s, "ORDER BY name, id");
}

std::optional<Customer> find_customer(int64_t id)
{
    auto s = get_session();
    return dbmap::find<Customer>(s, id);
}

void apply_customer_data(Customer &c, const QVariantMap &data)
{
    c.name = record_fields::trimmed_text(data, u"name"_s);
    c.phone = record_fields::trimmed_or_null(data, u"phone"_s);
    c.email = record_fields::trimmed_or_null(data, u"email"_s);
    c.address = record_fields::trimmed_or_null(data, u"address"_s);
    c.is_active = data.value(u"is_active"_s, true).toBool();
}

int64_t create_customer(const QVariantMap &data)
{
    auto s = get_session();
    Customer c;
    apply_customer_data(c, data);
    dbmap::insert(s, c);
    s.commit();
    return c.id;
}

void update_customer(int64_t id, const QVariantMap &data)
{
    auto s = get_session();
    auto c = dbmap::find<Customer>(s, id);
    if (!c)
        throw std::runtime_error("no customer with id " + std::to_string(id));
    apply_customer_data(*c, data);
    dbmap::update(s, *c);
    s.commit();
}

void deactivate_customer(int64_t id)
{
    auto s = get_session();
    auto st = s.prepare("UPDATE customers SET is_active = ? WHERE id = ?");
    dbmap::bind_all(st, false, id);
    st.exec();
    s.commit();
}

} // namespace customers
