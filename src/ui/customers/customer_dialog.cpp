/*
 * Sets up the shared contact editor for customers: each entry ties a row label and a text key to
 * the Customer member it stands for.
 */
#include "ui/customers/customer_dialog.h"

using namespace Qt::StringLiterals;

CustomerDialog::CustomerDialog(QWidget *parent, const std::optional<Customer> &customer)
    : ContactDialog(parent, u"Customer"_s,
                    QList<ContactField<Customer>>{{u"Phone"_s, u"phone"_s, &Customer::phone},
                                                  {u"Email"_s, u"email"_s, &Customer::email},
                                                  {u"Address"_s, u"address"_s, &Customer::address}},
                    customer)
{
}
