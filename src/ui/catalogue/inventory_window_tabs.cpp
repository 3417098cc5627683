// The Inventory screen's stock adjustment and its Categories, Units & Types and Low Stock tabs.

#include "ui/catalogue/inventory_window.h"

#include "core/formatting.h"
#include "services/catalogue/catalogue.h"
#include "services/catalogue/stock.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString error_text(const std::exception &e) { return QString::fromUtf8(e.what()); }

// A refused rename or unit edit goes to the console only; the table keeps the old name.
void print_refused(const char *what, const std::exception &e)
{
    std::fprintf(stderr, "%s: %s\n", what, e.what());
    // Pushes the line out at once, even where stderr has been given a buffer.
    std::fflush(stderr);
}

} // namespace

void InventoryWindow::adjust_stock()
{
    // The buttons are shown only with the right; the actions check it as well.
    if (!may_adjust())
        return;
    // The id is taken before the prompts open and used after them, so the change goes to the
    // product that was selected at the start.
    const auto id = selected_product_id();
    if (!id) {
        prompter().information(this, u"Select Product"_s, u"Select a product row first."_s);
        return;
    }
    // The sign carries the direction: -3 takes three off the stock, 2.5 adds two and a half. The
    // prompt starts at zero.
    const auto change = prompter().get_double(
        this, u"Adjust Stock"_s, u"Quantity change (positive to add, negative to remove):"_s, 0.0,
        -1000000.0, 1000000.0, 2);
    // Accepting the untouched 0.00 counts as no change, so it skips the reason prompt and records
    // nothing.
    if (!change || *change == 0.0)
        return;
    // Only a cancelled prompt stops the action here; an accepted but empty reason is passed on as
    // it is.
    const auto reason = prompter().get_text(this, u"Reason"_s, u"Reason for adjustment:"_s, {});
    if (!reason)
        return;
    try {
        stock::record_adjustment(*id, *change, *reason);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not adjust stock: %1"_s.arg(error_text(e)));
    }
    // Reached after a failure too, because the catch block does not return.
    load_products();
}

// The tab is returned without a parent, so the caller has to place it in a widget that will own
// it. The model belongs to the window instead.
QWidget *InventoryWindow::build_categories_tab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    // can_manage_ decides once, at build time, whether the buttons exist; the actions behind them
    // ask may_manage() again on each run.
    if (can_manage_) {
        auto *buttons = new QHBoxLayout;
        add_action_button(buttons, u"Add Category"_s, "add category",
                          &InventoryWindow::add_category);
        add_action_button(buttons, u"Rename Selected"_s, "rename category",
                          &InventoryWindow::rename_category);
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    // The column order is shared knowledge: load_categories adds its cells in this order, and
    // rename_category reads the old name from column 1.
    categories_model_ = new RecordTableModel({u"ID"_s, u"Name"_s}, this);
    categories_table_ = make_record_view(categories_model_);
    stretch_columns(categories_table_, {1});
    layout->addWidget(categories_table_);
    // Has to follow the creation of the model and the table, since it dereferences both pointers.
    load_categories();
    return tab;
}

void InventoryWindow::load_categories()
{
    // Each row carries the category's id beside its cells. Category 7 named Drinks becomes record
    // 7 with the cells "7" and "Drinks", and rename_category gets the 7 back through record_id().
    RecordRows rows(categories_model_->columnCount());
    for (const Category &c : catalogue::list_categories())
        rows.add_row(c.id).add(QString::number(c.id)).add(c.name);
    reload_keeping_place(categories_table_, categories_model_, std::move(rows));
}

void InventoryWindow::add_category()
{
    if (!may_manage())
        return;
    const auto name = prompter().get_text(this, u"Add Category"_s, u"Category name:"_s, {});
    // Trimming only decides whether there is a name at all; the service receives the text as
    // typed, outer spaces included.
    if (!name || name->trimmed().isEmpty())
        return;
    try {
        catalogue::add_category(*name);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not add category: %1"_s.arg(error_text(e)));
    }
    load_categories();
}

void InventoryWindow::rename_category()
{
    if (!may_manage())
        return;
    const QModelIndex current = categories_table_->currentIndex();
    // With no current row the action ends silently, unlike adjust_stock, which asks for a
    // selection.
    if (!current.isValid())
        return;
    // Id and old name are both read before the prompt opens. The write then goes by id, so it does
    // not depend on the row's position.
    const int64_t id = categories_model_->record_id(current.row());
    const QString old_name = categories_model_->text(current.row(), 1);
    const auto name =
        prompter().get_text(this, u"Rename Category"_s, u"New name:"_s, old_name);
    if (!name || name->trimmed().isEmpty())
        return;
    try {
        catalogue::rename_category(id, *name);
    } catch (const std::exception &e) {
        print_refused("Could not rename category", e);
        return;
    }
    load_categories();
}

QWidget *InventoryWindow::build_units_tab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    if (can_manage_) {
        auto *buttons = new QHBoxLayout;
        add_action_button(buttons, u"Add Unit/Type"_s, "add unit", &InventoryWindow::add_unit);
        add_action_button(buttons, u"Edit Selected"_s, "edit unit", &InventoryWindow::edit_unit);
        // add_action_button returns the button it made, which lets the red style be set in the
        // same statement.
        add_action_button(buttons, u"Delete Selected"_s, "delete unit",
                          &InventoryWindow::delete_unit)
            ->setStyleSheet(u"background-color: #ef4444;"_s);
        buttons->addStretch();
        layout->addLayout(buttons);
    }
    auto *hint = new QLabel(u"Units describe how a product is measured or sold, e.g. Piece (pc), "
                            u"Kilogram (kg), Box (bx), Dozen (dz)."_s);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: #8b95a3; font-size: 9pt;"_s);
    layout->addWidget(hint);

    // There is no ID column here: the unit's id travels only as the row's record id, and
    // selected_unit_id() reads it from there.
    units_model_ = new RecordTableModel({u"Name"_s, u"Code"_s}, this);
    units_table_ = make_record_view(units_model_);
    stretch_columns(units_table_, {0});
    layout->addWidget(units_table_);
    load_units();
    return tab;
}

void InventoryWindow::load_units()
{
    // A unit without a code gets an empty cell, so every row still has both columns filled.
    RecordRows rows(units_model_->columnCount());
    for (const Unit &u : catalogue::list_units())
        rows.add_row(u.id).add(u.name).add(u.code.value_or(QString()));
    reload_keeping_place(units_table_, units_model_, std::move(rows));
}

std::optional<int64_t> InventoryWindow::selected_unit_id() const
{
    // Empty when the table has no current record; edit_unit and delete_unit then end without a
    // message.
    return current_record_id(*units_table_);
}

void InventoryWindow::add_unit()
{
    if (!may_manage())
        return;
    const auto name =
        prompter().get_text(this, u"Add Unit/Type"_s, u"Name (e.g. Kilogram):"_s, {});
    if (!name || name->trimmed().isEmpty())
        return;
    // Cancelling the code prompt still adds the unit, without a code.
    const auto code =
        prompter().get_text(this, u"Add Unit/Type"_s, u"Short code (e.g. kg) — optional:"_s, {});
    try {
        // The code stays optional on its way to the service: a cancelled prompt passes no value,
        // an accepted blank one passes an empty string.
        catalogue::add_unit(*name, code);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not add unit: %1"_s.arg(error_text(e)));
    }
    load_units();
}

void InventoryWindow::edit_unit()
{
    if (!may_manage())
        return;
    const auto id = selected_unit_id();
    if (!id)
        return;
    // The unit is read again from the catalogue, so the prompts start from the stored values and
    // not from the table's text. If it is gone, the edit ends here.
    const auto unit = catalogue::find_unit(*id);
    if (!unit)
        return;
    const auto name = prompter().get_text(this, u"Edit Unit/Type"_s, u"Name:"_s, unit->name);
    if (!name || name->trimmed().isEmpty())
        return;
    auto code = prompter().get_text(this, u"Edit Unit/Type"_s, u"Short code:"_s,
                                    unit->code.value_or(QString()));
    if (!code)
        code = unit->code; // cancelled: the old code stays
    try {
        catalogue::update_unit(*id, *name, code);
    } catch (const std::exception &e) {
        print_refused("Could not update unit", e);
        return;
    }
    load_units();
}

void InventoryWindow::delete_unit()
{
    if (!may_manage())
        return;
    const auto id = selected_unit_id();
    if (!id)
        return;
    // Asked before the deletion so the user learns how many products stand in the way. With a
    // count of 3 the warning names 3 and delete_unit is not called.
    const int64_t count = catalogue::count_products_using_unit(*id);
    if (count > 0) {
        prompter().warning(this, u"In Use"_s,
                           u"%1 product(s) use this unit. Reassign them first."_s.arg(count));
        return;
    }
    try {
        catalogue::delete_unit(*id);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not delete unit: %1"_s.arg(error_text(e)));
    }
    load_units();
}

QWidget *InventoryWindow::build_low_stock_tab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    // This button does not depend on can_manage_, as it merely reads the list again.
    add_action_button(layout, u"Refresh"_s, "refresh low stock", &InventoryWindow::load_low_stock);
    low_stock_model_ =
        new RecordTableModel({u"SKU"_s, u"Name"_s, u"Stock"_s, u"Reorder Level"_s}, this);
    low_stock_table_ = make_record_view(low_stock_model_);
    stretch_columns(low_stock_table_, {1});
    layout->addWidget(low_stock_table_);
    load_low_stock();
    return tab;
}

void InventoryWindow::load_low_stock()
{
    // Which products count as low is decided by list_low_stock(); this method just formats them,
    // in the column order set in build_low_stock_tab.
    RecordRows rows(low_stock_model_->columnCount());
    for (const auto &p : catalogue::list_low_stock())
        rows.add_row(p.id).add(p.sku).add(p.name).add(fmt_general(p.stock_qty)).add(
            fmt_general(p.reorder_level));
    low_stock_model_->set_rows(std::move(rows));
}
