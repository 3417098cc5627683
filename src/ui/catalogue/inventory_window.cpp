#include "ui/catalogue/inventory_window.h"

#include "core/currency.h"
#include "core/database/session.h"
#include "core/formatting.h"
#include "core/permissions.h"
#include "services/catalogue/bulk_import.h"
#include "services/catalogue/catalogue.h"
#include "ui/catalogue/product_dialog.h"
#include "ui/widgets/action.h"
#include "ui/widgets/bulk_import_dialog.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The products table's Name column: it stretches, and the rows are in its order.
constexpr int PRODUCT_NAME_COLUMN = 2;

const QString MISSING_DATA_TITLE = u"Missing Data"_s;
const QString MISSING_DATA_TEXT = u"SKU and Name are required."_s;

bool lacks_required(const QVariantMap &data)
{
    return data.value(u"sku"_s).toString().isEmpty() ||
           data.value(u"name"_s).toString().isEmpty();
}

QString error_text(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

InventoryWindow::InventoryWindow(const User &user, QWidget *parent)
    : QWidget(parent), user_(user),
      can_manage_(user_has_permission(user, u"inventory.manage"_s)),
      can_adjust_(user_has_permission(user, u"inventory.adjust"_s))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Inventory"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);

    tabs_ = new QTabWidget;
    tabs_->addTab(build_products_tab(), u"Products"_s);
    tabs_->addTab(build_categories_tab(), u"Categories"_s);
    // "&&" shows one ampersand; a single one would mark a keyboard mnemonic.
    tabs_->addTab(build_units_tab(), u"Units && Types"_s);
    tabs_->addTab(build_low_stock_tab(), u"Low Stock"_s);
    layout->addWidget(tabs_);
}

QPushButton *InventoryWindow::add_action_button(QBoxLayout *row, const QString &caption,
                                                const char *context,
                                                void (InventoryWindow::*action)())
{
    auto *button = new QPushButton(caption);
    connect(button, &QPushButton::clicked, this,
            guarded(context, [this, action] { (this->*action)(); }));
    row->addWidget(button);
    return button;
}

QWidget *InventoryWindow::build_products_tab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *buttons = new QHBoxLayout;
    if (can_manage_) {
        add_action_button(buttons, u"Add Product"_s, "add product", &InventoryWindow::add_product);
        add_action_button(buttons, u"Edit Selected"_s, "edit product",
                          &InventoryWindow::edit_product);
        add_action_button(buttons, u"Deactivate Selected"_s, "deactivate product",
                          &InventoryWindow::deactivate_product);
        add_action_button(buttons, u"Bulk Import…"_s, "bulk import products",
                          &InventoryWindow::open_bulk_import)
            ->setStyleSheet(u"background-color: #6366f1;"_s);
    }
    if (can_adjust_)
        add_action_button(buttons, u"Adjust Stock"_s, "adjust stock",
                          &InventoryWindow::adjust_stock);
    buttons->addStretch();
    layout->addLayout(buttons);

    products_model_ = new RecordTableModel({u"SKU"_s, u"Barcode"_s, u"Name"_s, u"Category"_s,
                                            u"Cost"_s, u"Price"_s, u"Disc %"_s, u"Stock"_s,
                                            u"Active"_s},
                                           this);
    products_table_ = make_record_view(products_model_);
    stretch_columns(products_table_, {PRODUCT_NAME_COLUMN});
    widen_column_for(products_table_, 1, BARCODE_SAMPLE); // Barcode
    // Discount, stock and the active flag hold short numbers and Yes/No: their captions are
    // wide enough, and the names get the room.
    for (const int column : {6, 7, 8})
        products_table_->horizontalHeader()->resizeSection(
            column, header_caption_width(*products_table_->horizontalHeader(), column));
    layout->addWidget(products_table_);
    load_products();
    return tab;
}

void InventoryWindow::load_products()
{
    // The symbol is read once per load: fmt_money would read it for every cell.
    const QString symbol = get_currency_symbol();
    RecordRows rows = products_model_->reusable_rows();
    // The database's bytes and numbers go into the rows as they are; the view makes the texts
    // of the cells it shows, the same texts as fmt_money and fmt_general give. The rows are read
    // as stored and put in name order in memory, which costs less than the database's sorter.
    catalogue::for_each_product_bytes([&](const catalogue::ProductListBytes &p) {
        rows.add_row(p.id)
            .add_utf8(p.sku)
            .add_utf8(p.barcode)
            .add_utf8(p.name)
            .add_utf8(p.category_name)
            .add_amount(p.cost_price, symbol)
            .add_amount(p.sale_price, symbol)
            .add_general(p.discount_percent)
            .add_general(p.stock_qty)
            .add_utf8(p.is_active ? "Yes" : "No");
    }, catalogue::ProductOrder::AsStored, [&](std::size_t count) {
        rows.reserve(static_cast<qsizetype>(count), 80);
    });
    rows.sort_by_text(PRODUCT_NAME_COLUMN);
    reload_keeping_place(products_table_, products_model_, std::move(rows));
}

void InventoryWindow::reload_keeping_place(QTableView *view, RecordTableModel *model,
                                           RecordRows rows)
{
    const auto current = current_record_id(*view);
    const int scrolled = view->verticalScrollBar()->value();
    const int scrolled_across = view->horizontalScrollBar()->value();
    model->set_rows(std::move(rows));
    if (current) {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->record_id(row) == *current) {
                view->selectionModel()->setCurrentIndex(
                    model->index(row, 0),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                break;
            }
        }
    }
    // The scroll ranges follow the new rows only after a layout pass.
    view->doItemsLayout();
    view->verticalScrollBar()->setValue(scrolled);
    view->horizontalScrollBar()->setValue(scrolled_across);
}

std::optional<int64_t> InventoryWindow::selected_product_id() const
{
    return current_record_id(*products_table_);
}

// The buttons are shown only with the rights read when the screen was built, and without them
// the actions do nothing; with them, the actions check again, since a right may have been taken
// away since.
bool InventoryWindow::may_manage()
{
    return can_manage_ &&
           permission_granted(this, user_, u"inventory.manage"_s, u"manage the inventory"_s);
}

bool InventoryWindow::may_adjust()
{
    return can_adjust_ && permission_granted(this, user_, u"inventory.adjust"_s, u"adjust stock"_s);
}

void InventoryWindow::add_product()
{
    if (!may_manage())
        return;
    ProductDialog dialog(this);
    if (prompter().exec(dialog) != QDialog::Accepted)
        return;
    const QVariantMap data = dialog.get_data();
    if (lacks_required(data)) {
        prompter().warning(this, MISSING_DATA_TITLE, MISSING_DATA_TEXT);
        return;
    }
    try {
        catalogue::create_product(data, dialog.get_tiers());
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s, u"Could not save product: %1"_s.arg(error_text(e)));
    }
    load_products();
}

void InventoryWindow::edit_product()
{
    if (!may_manage())
        return;
    const auto id = selected_product_id();
    if (!id)
        return;
    // Read, close the session, show the editor, then write in a new session: a session kept
    // open while the editor waits would block every other writer meanwhile.
    std::optional<Product> product;
    std::vector<VolumeTier> tiers;
    {
        auto session = get_session();
        product = catalogue::find_product(session, *id);
        if (!product)
            return;
        tiers = catalogue::product_tiers(session, *id);
    }
    ProductDialog dialog(this, product, tiers);
    if (prompter().exec(dialog) == QDialog::Accepted) {
        const QVariantMap data = dialog.get_data();
        if (lacks_required(data)) {
            prompter().warning(this, MISSING_DATA_TITLE, MISSING_DATA_TEXT);
            return;
        }
        try {
            auto session = get_session();
            catalogue::save_product(session, *product, data, dialog.get_tiers());
        } catch (const std::exception &e) {
            prompter().critical(this, u"Error"_s,
                                u"Could not update product: %1"_s.arg(error_text(e)));
        }
    }
    load_products();
}

void InventoryWindow::deactivate_product()
{
    if (!may_manage())
        return;
    const auto id = selected_product_id();
    if (!id)
        return;
    try {
        catalogue::deactivate_product(*id);
    } catch (const std::exception &e) {
        prompter().critical(this, u"Error"_s,
                            u"Could not deactivate product: %1"_s.arg(error_text(e)));
    }
    load_products();
}

void InventoryWindow::open_bulk_import()
{
    if (!may_manage())
        return;
    BulkImportDialog dialog(this, u"Bulk Import Products"_s,
                            bulk_import::import_products_from_excel,
                            bulk_import::generate_products_template,
                            u"Products_Import_Template.xlsx"_s);
    prompter().exec(dialog);
    // An import may have added categories and units as well as products.
    load_products();
    load_categories();
    load_units();
}
