#pragma once

#include "ui/customers/customer_dialog.h"
#include "ui/widgets/contact_list_window.h"

// The Customers screen: every customer, active or not, with add, edit and deactivate.
class CustomersWindow final : public ContactBookWindow<Customer, CustomerDialog>
{
    Q_OBJECT
public:
    explicit CustomersWindow(const User &user, QWidget *parent = nullptr);

    void load_customers() { load(); }
    void add_customer() { add_record(); }
    void edit_customer() { edit_record(); }
    void deactivate_customer() { deactivate_record(); }
};
