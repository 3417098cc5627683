/*
 * Follows supplier and customer records from a map of field names and values, through the create,
 * update and deactivate calls, to what the find and list functions return. Text is expected back
 * trimmed, blank text as null, and names in byte order. Deactivating a row takes it out of the
 * active lists but keeps it in the full one. The steps of a test build on each other, so its later
 * counts depend on the rows and states left by earlier steps.
 */
#include "support/app_fixture.h"

#include "core/database/mapper.h"
#include "services/customers/customers.h"
#include "services/purchasing/suppliers.h"

#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

class SuppliersCustomersTest : public DbTest {};

TEST_F(SuppliersCustomersTest, SuppliersAreStoredTrimmedWithNullsAndListedByName)
{
    // The blank contact person and the null email must both read back as nullopt. The tab before
    // the address shows that trimming covers more than spaces.
    const int64_t zed = suppliers::create_supplier({{u"name"_s, u"  Zed Foods "_s},
                                                    {u"contact_person"_s, u"  "_s},
                                                    {u"phone"_s, u" 0300 "_s},
                                                    {u"email"_s, QVariant()},
                                                    {u"address"_s, u"\tMain St "_s},
                                                    {u"is_active"_s, true}});
    const int64_t acme = suppliers::create_supplier({{u"name"_s, u"acme"_s}, {u"is_active"_s, true}});
    // Once zed's name is trimmed the two names are equal, giving the list a real duplicate. Being
    // inactive, this row also shows that the active lists filter.
    const int64_t twin = suppliers::create_supplier({{u"name"_s, u"Zed Foods"_s},
                                                     {u"is_active"_s, false}});
    const auto z = suppliers::find_supplier(zed);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->name, u"Zed Foods"_s);
    EXPECT_EQ(z->contact_person, std::nullopt);
    EXPECT_EQ(z->phone, u"0300"_s);
    EXPECT_EQ(z->email, std::nullopt);
    EXPECT_EQ(z->address, u"Main St"_s);
    EXPECT_EQ(z->is_active, true);

    QStringList names;
    for (const auto &s : suppliers::list_suppliers())
        names << s.name;
    // Capitals before lower case; same names both kept.
    EXPECT_EQ(names, (QStringList{u"Zed Foods"_s, u"Zed Foods"_s, u"acme"_s}));
    std::vector<int64_t> active;
    for (const auto &s : suppliers::active_suppliers_by_creation())
        active.push_back(s.id);
    EXPECT_EQ(active, (std::vector<int64_t>{zed, acme}));
    active.clear();
    for (const auto &s : suppliers::active_suppliers_by_name())
        active.push_back(s.id);
    // Both active lists give the same order here: zed was created first, and Z (0x5A) also sorts
    // before a (0x61).
    EXPECT_EQ(active, (std::vector<int64_t>{zed, acme}));

    // Edit writes all six fields; clearing the phone stores null. Deactivate twice is harmless.
    suppliers::update_supplier(zed, {{u"name"_s, u"Zed"_s}, {u"phone"_s, QVariant()},
                                     {u"is_active"_s, true}});
    EXPECT_EQ(suppliers::find_supplier(zed)->phone, std::nullopt);
    // The address was Main St and the update's map had no such key, so a missing key clears the
    // field instead of keeping it.
    EXPECT_EQ(suppliers::find_supplier(zed)->address, std::nullopt);
    suppliers::deactivate_supplier(zed);
    suppliers::deactivate_supplier(zed);
    EXPECT_EQ(suppliers::find_supplier(zed)->is_active, false);
    // Only acme is left, since zed has just been deactivated and twin was created inactive.
    EXPECT_EQ(suppliers::active_suppliers_by_name().size(), 1u);
    EXPECT_THROW(suppliers::update_supplier(999, {{u"name"_s, u"X"_s}}), std::runtime_error);
    (void)twin;
}

TEST_F(SuppliersCustomersTest, CustomersAreStoredTrimmedAndTheRegisterSeesOnlyActiveOnes)
{
    const int64_t bob = customers::create_customer({{u"name"_s, u" bob "_s},
                                                    {u"phone"_s, u"   "_s},
                                                    {u"email"_s, u" b@x.io "_s},
                                                    {u"address"_s, u""_s},
                                                    {u"is_active"_s, true}});
    // Created second but listed first, because Z sorts before b in byte order; the order checked
    // below therefore cannot come from insertion.
    const int64_t ann = customers::create_customer({{u"name"_s, u"Zoe"_s}, {u"is_active"_s, true}});
    const auto b = customers::find_customer(bob);
    EXPECT_EQ(b->name, u"bob"_s);
    EXPECT_EQ(b->phone, std::nullopt);
    EXPECT_EQ(b->email, u"b@x.io"_s);
    EXPECT_EQ(b->address, std::nullopt);
    QStringList names;
    for (const auto &c : customers::list_customers())
        names << c.name;
    EXPECT_EQ(names, (QStringList{u"Zoe"_s, u"bob"_s}));

    customers::deactivate_customer(ann);
    EXPECT_EQ(customers::list_customers().size(), 2u);
    // An assertion that stops the test, because the next line reads element 0, which an empty list
    // does not have.
    ASSERT_EQ(active_customers_by_name().size(), 1u);
    EXPECT_EQ(active_customers_by_name()[0].id, bob);
    // An ordinary update with is_active set to true undoes the deactivation, so the active count
    // goes from 1 back to 2.
    customers::update_customer(ann, {{u"name"_s, u"Zoe"_s}, {u"is_active"_s, true}});
    EXPECT_EQ(active_customers_by_name().size(), 2u);
    // The picker's list: the same customers in the same order, id and name only.
    const auto picker = active_customer_names();
    ASSERT_EQ(picker.size(), 2u);
    EXPECT_EQ(picker[0].id, ann);
    EXPECT_EQ(picker[0].name, u"Zoe"_s);
    EXPECT_EQ(picker[1].id, bob);
    EXPECT_EQ(picker[1].name, u"bob"_s);

    // A write the database refuses keeps nothing.
    {
        // The trigger makes every later UPDATE on customers fail, so it has to come after the
        // edits above. It is committed in its own scope, which ends that session before the
        // service call is tried.
        auto s = get_session();
        s.exec("CREATE TRIGGER keep BEFORE UPDATE ON customers "
               "BEGIN SELECT RAISE(ABORT, 'customers are locked'); END");
        s.commit();
    }
    EXPECT_THROW(customers::update_customer(bob, {{u"name"_s, u"Robert"_s}}), SQLite::Exception);
    EXPECT_EQ(customers::find_customer(bob)->name, u"bob"_s);
}
