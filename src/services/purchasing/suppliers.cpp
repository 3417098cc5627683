/*
 * Reads and writes supplier rows, each call opening its own session, so the functions share no
 * state. Creating and editing both fill the row through apply_supplier_data, then insert or update
 * it and commit. The reads only select, and deactivation skips the row object and changes one
 * column directly.
 */
#include "services/purchasing/suppliers.h"

#include "core/database/mapper.h"
#include "core/database/session.h"
#include "services/record_fields.h"

#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace suppliers {

std::vector<Supplier> list_suppliers()
{
    auto s = get_session();
    return dbmap::select<Supplier>(s, "ORDER BY name, id");
}

std::vector<Supplier> active_suppliers_by_creation()
{
    auto s = get_session();
    return dbmap::select<Supplier>(s, "WHERE is_active = 1 ORDER BY id");
}

std::vector<Supplier> active_suppliers_by_name()
{
    auto s = get_session();
    return dbmap::select<Supplier>(s, "WHERE is_active = 1 ORDER BY name, id");
}

std::optional<Supplier> find_supplier(int64_t id)
{
    auto s = get_session();
    return dbmap::find<Supplier>(s, id);
}

// A key missing from the map is not left as it was: a missing phone becomes null, a missing name
// becomes empty and a missing is_active switches the supplier on.
void apply_supplier_data(Supplier &sup, const QVariantMap &data)
{
    sup.name = record_fields::trimmed_text(data, u"name"_s);
    sup.contact_person = record_fields::trimmed_or_null(data, u"contact_person"_s);
    sup.phone = record_fields::trimmed_or_null(data, u"phone"_s);
    sup.email = record_fields::trimmed_or_null(data, u"email"_s);
    sup.address = record_fields::trimmed_or_null(data, u"address"_s);
    sup.is_active = data.value(u"is_active"_s, true).toBool();
}

int64_t create_supplier(const QVariantMap &data)
{
    auto s = get_session();
    Supplier sup;
    apply_supplier_data(sup, data);
    dbmap::insert(s, sup);
    s.commit();
    return sup.id;
}

void update_supplier(int64_t id, const QVariantMap &data)
{
    auto s = get_session();
    auto sup = dbmap::find<Supplier>(s, id);
    if (!sup)
        throw std::runtime_error("no supplier with id " + std::to_string(id));
    apply_supplier_data(*sup, data);
    dbmap::update(s, *sup);
    s.commit();
}

void deactivate_supplier(int64_t id)
{
    auto s = get_session();
    auto st = s.prepare("UPDATE suppliers SET is_active = ? WHERE id = ?");
    // An id that matches no row updates nothing and, unlike in update_supplier, raises no error
    // here.
    dbmap::bind_all(st, false, id);
    st.exec();
    s.commit();
}

} // namespace suppliers
