#pragma once

#include "ui/widgets/contact_dialog.h"

// The modal supplier editor: rows "Name", "Contact Person", "Phone", "Email", "Address" and
// "Active"; add mode without a supplier, edit mode with the supplier as read by the caller.
class SupplierDialog final : public ContactDialog
{
    Q_OBJECT
public:
    explicit SupplierDialog(QWidget *parent,
                            const std::optional<Supplier> &supplier = std::nullopt);
};
