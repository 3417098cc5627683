/*
 * Checks how suppliers and customers are stored, listed, edited and deactivated through the shared
 * ContactRecords template. Records go in as maps of field names to values and are read back by id
 * or through the lists. Both tests keep using the records they created, so later checks depend on
 * the edits and deactivations before them.
 */
#include "support/app_fixture.h"
#include "support/refused_writes.h"

#include "core/database/mapper.h"
#include "services/customers/customers.h"
#include "services/contacts.h"

#include <gtest/gtest.h>


#include <stdexcept>

using namespace Qt::StringLiterals;

class SuppliersCustomersTest : public DbTest {};

TEST_F(SuppliersCustomersTest, SuppliersAreStoredTrimmedWithNullsAndListedByName)
{
    // Outer blanks are removed, tabs included, and a text with nothing left becomes null, just
    // like a null value.
    const int64_t zed = ContactRecords<Supplier>::create({{u"name"_s, u"  Zed Foods "_s},
                                                    {u"contact_person"_s, u"  "_s},
                                                    {u"phone"_s, u" 0300 "_s},
                                                    {u"email"_s, QVariant()},
                                                    {u"address"_s, u"\tMain St "_s},
                                                    {u"is_active"_s, true}});
    const int64_t acme = ContactRecords<Supplier>::create({{u"name"_s, u"acme"_s}, {u"is_active"_s, true}});
    // After trimming, zed has this same name, so names need not be unique. Being inactive, this
    // record appears in the full list but in neither of the active ones.
    const int64_t twin = ContactRecords<Supplier>::create({{u"name"_s, u"Zed Foods"_s},
                                                     {u"is_active"_s, false}});
    const auto z = ContactRecords<Supplier>::find(zed);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->name, u"Zed Foods"_s);
    EXPECT_EQ(z->contact_person, std::nullopt);
    EXPECT_EQ(z->phone, u"0300"_s);
    EXPECT_EQ(z->email, std::nullopt);
    EXPECT_EQ(z->address, u"Main St"_s);
    EXPECT_EQ(z->is_active, true);

    QStringList names;
    for (const auto &s : ContactRecords<Supplier>::list())
        names << s.name;
    // Capitals before lower case; same names both kept.
    EXPECT_EQ(names, (QStringList{u"Zed Foods"_s, u"Zed Foods"_s, u"acme"_s}));
    std::vector<int64_t> active;
    for (const auto &s : ContactRecords<Supplier>::active_by_creation())
        active.push_back(s.id);
    // Zed was created before acme.
    EXPECT_EQ(active, (std::vector<int64_t>{zed, acme}));
    active.clear();
    for (const auto &s : ContactRecords<Supplier>::active_by_name())
        active.push_back(s.id);
    // The same result by name, since a capital Z sorts before a small a.
    EXPECT_EQ(active, (std::vector<int64_t>{zed, acme}));

    // Edit writes all six fields; clearing the phone stores null. Deactivate twice is harmless.
    ContactRecords<Supplier>::update(zed, {{u"name"_s, u"Zed"_s}, {u"phone"_s, QVariant()},
                                     {u"is_active"_s, true}});
    EXPECT_EQ(ContactRecords<Supplier>::find(zed)->phone, std::nullopt);
    // The update did not mention the address, and that cleared it. A caller must therefore pass
    // each field it wants to keep.
    EXPECT_EQ(ContactRecords<Supplier>::find(zed)->address, std::nullopt);
    ContactRecords<Supplier>::deactivate(zed);
    ContactRecords<Supplier>::deactivate(zed);
    // Deactivating keeps the record: it can still be found by its id.
    EXPECT_EQ(ContactRecords<Supplier>::find(zed)->is_active, false);
    EXPECT_EQ(ContactRecords<Supplier>::active_by_name().size(), 1u);
    // An unknown id is an error; the update does not create a record for it.
    EXPECT_THROW(ContactRecords<Supplier>::update(999, {{u"name"_s, u"X"_s}}), std::runtime_error);
    (void)twin;
}

TEST_F(SuppliersCustomersTest, CustomersAreStoredTrimmedAndTheRegisterSeesOnlyActiveOnes)
{
    const int64_t bob = ContactRecords<Customer>::create({{u"name"_s, u" bob "_s},
                                                    {u"phone"_s, u"   "_s},
                                                    {u"email"_s, u" b@x.io "_s},
                                                    {u"address"_s, u""_s},
                                                    {u"is_active"_s, true}});
    // Created second but first by name, so the lists below cannot pass by returning customers in
    // order of creation.
    const int64_t ann = ContactRecords<Customer>::create({{u"name"_s, u"Zoe"_s}, {u"is_active"_s, true}});
    const auto b = ContactRecords<Customer>::find(bob);
    EXPECT_EQ(b->name, u"bob"_s);
    EXPECT_EQ(b->phone, std::nullopt);
    EXPECT_EQ(b->email, u"b@x.io"_s);
    // An empty text is stored as null, as the phone made only of spaces is.
    EXPECT_EQ(b->address, std::nullopt);
    QStringList names;
    for (const auto &c : ContactRecords<Customer>::list())
        names << c.name;
    EXPECT_EQ(names, (QStringList{u"Zoe"_s, u"bob"_s}));

    ContactRecords<Customer>::deactivate(ann);
    // The full list still holds both customers; only the active list gets shorter.
    EXPECT_EQ(ContactRecords<Customer>::list().size(), 2u);
    ASSERT_EQ(ContactRecords<Customer>::active_by_name().size(), 1u);
    EXPECT_EQ(ContactRecords<Customer>::active_by_name()[0].id, bob);
    // An ordinary update with the active flag set brings a deactivated customer back.
    ContactRecords<Customer>::update(ann, {{u"name"_s, u"Zoe"_s}, {u"is_active"_s, true}});
    EXPECT_EQ(ContactRecords<Customer>::active_by_name().size(), 2u);
    // The picker's list: the same customers in the same order, id and name only.
    const auto picker = active_customer_names();
    // The size is asserted first because the checks below index into the list.
    ASSERT_EQ(picker.size(), 2u);
    EXPECT_EQ(picker[0].id, ann);
    EXPECT_EQ(picker[0].name, u"Zoe"_s);
    EXPECT_EQ(picker[1].id, bob);
    EXPECT_EQ(picker[1].name, u"bob"_s);

    // A write the database refuses keeps nothing.
    {
        auto s = get_session();
        // From here on the database rejects updates of customers. This has to be committed before
        // the update below is tried, and creating or editing customers belongs above it.
        refuse_writes(s, "keep", "BEFORE UPDATE ON customers", "customers are locked");
        s.commit();
    }
    EXPECT_THROW(ContactRecords<Customer>::update(bob, {{u"name"_s, u"Robert"_s}}), DbError);
    // Read anew from the database: the name must still be the one from before the refused update.
    EXPECT_EQ(ContactRecords<Customer>::find(bob)->name, u"bob"_s);
}
