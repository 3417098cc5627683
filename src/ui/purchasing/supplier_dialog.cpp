/*
 * Sets up the shared contact form for suppliers by pairing each caption and key with the Supplier
 * member it stands for; the form's behaviour comes from ContactDialog.
 */
#include "ui/purchasing/supplier_dialog.h"

using namespace Qt::StringLiterals;

SupplierDialog::SupplierDialog(QWidget *parent, const std::optional<Supplier> &supplier)
    : ContactDialog(parent, u"Supplier"_s,
                    QList<ContactField<Supplier>>{
                        {u"Contact Person"_s, u"contact_person"_s, &Supplier::contact_person},
                        {u"Phone"_s, u"phone"_s, &Supplier::phone},
                        {u"Email"_s, u"email"_s, &Supplier::email},
                        {u"Address"_s, u"address"_s, &Supplier::address}},
                    supplier)
{
}
