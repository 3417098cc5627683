#pragma once

#include "ui/widgets/contact_dialog.h"

// The modal customer editor: rows "Name", "Phone", "Email", "Address" and "Active"; add form
// without a customer, edit form with the customer as read by the caller.
class CustomerDialog final : public ContactDialog
{
    Q_OBJECT
public:
    explicit CustomerDialog(QWidget *parent,
                            const std::optional<Customer> &customer = std::nullopt);
};
