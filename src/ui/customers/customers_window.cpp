#include "ui/customers/customers_window.h"

using namespace Qt::StringLiterals;

CustomersWindow::CustomersWindow(const User &user, QWidget *parent)
    : ContactBookWindow(user,
                        {u"Customers"_s,
                         u"Customer"_s,
                         u"customers.manage"_s,
                         u"manage customers"_s,
                         {u"Name"_s, u"Phone"_s, u"Email"_s, u"Address"_s, u"Active"_s},
                         {"add customer", "edit customer", "deactivate customer"}},
                        {&Customer::phone, &Customer::email, &Customer::address}, parent)
{
    load_customers();
}
