#pragma once

#include "ui/purchasing/supplier_dialog.h"
#include "ui/widgets/contact_list_window.h"

// The Suppliers screen: every supplier, active or not, with add, edit, deactivate and the
// spreadsheet import.
class SuppliersWindow final : public ContactBookWindow<Supplier, SupplierDialog>
{
    Q_OBJECT
public:
    explicit SuppliersWindow(const User &user, QWidget *parent = nullptr);

    void load_suppliers() { load(); }
    void add_supplier() { add_record(); }
    void edit_supplier() { edit_record(); }
    void deactivate_supplier() { deactivate_record(); }
    void open_bulk_import();
};
