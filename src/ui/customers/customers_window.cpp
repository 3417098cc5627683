/*
 * Sets up the shared contact list for customers and loads it at once; the members follow the
 * column order between Name and Active.
 */
#include "ui/customers/customers_window.h"

using namespace Qt::StringLiterals;

namespace
{

const QStringList COLUMNS{u"Name"_s, u"Phone"_s, u"Email"_s, u"Address"_s, u"Active"_s};

} // namespace

CustomersWindow::CustomersWindow(const User &user, QWidget *parent)
    : ContactBookWindow(user, {u"Customers"_s, u"Customer"_s, u"customers.manage"_s, COLUMNS},
                        {&Customer::phone, &Customer::email, &Customer::address}, parent)
{
    load_customers();
}
