/*
 * Collects the details of one product in a scrolling form, together with its picture and its
 * volume price tiers. The constructor loads the choices, builds the widgets from them and then
 * copies an existing product in, an order that each step depends on. Most values live in the
 * widgets, but the picture path and the tiers are kept in image_path_ and tiers_; the methods that
 * change those redraw them through refresh_preview and refresh_tiers. The caller collects the
 * result with get_data() and get_tiers(), as the dialog itself does not save the product.
 */
#include "ui/catalogue/product_dialog.h"

#include "core/app_paths.h"
#include "core/currency.h"
#include "core/formatting.h"
#include "core/product_pictures.h"
#include "ui/widgets/action.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"
#include "ui/widgets/fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Also the ceiling for the reorder level and for a tier's unit price.
constexpr double MONEY_MAX = 1000000.0;
constexpr double PERCENT_MAX = 100.0;
constexpr int PREVIEW_BOX = 90;
// Smaller than the box, so a full-size picture keeps (90 - 84) / 2 = 3 pixels on each side, clear
// of the 1-pixel border.
constexpr int PREVIEW_IMAGE = 84;
const QString RED_BUTTON = u"background-color: #ef4444;"_s;

// The lower bound of zero keeps negative prices, rates and levels out of the form. The spin box is
// made without a parent and gets one through the form layout.
QDoubleSpinBox *make_spin(double max, const QString &prefix = {})
{
    auto *spin = new QDoubleSpinBox;
    spin->setDecimals(2);
    spin->setRange(0.0, max);
    spin->setPrefix(prefix);
    return spin;
}

// Used both to store ids in the lists and to look them up, so the two variants have the same type
// whatever int64_t is on the platform.
QVariant id_value(int64_t id) { return QVariant::fromValue<qlonglong>(id); }

// Selects the entry carrying this id, or the fallback entry when there is none.
void select_id(QComboBox *combo, const OptInt &id, int fallback)
{
    // A missing id and an id that is not in the list both end as -1 and so select the fallback.
    // With fallback 0 that is "(none)" for supplier and unit, but the first category for the
    // category list.
    const int found = id ? combo->findData(id_value(*id)) : -1;
    combo->setCurrentIndex(found >= 0 ? found : fallback);
}

// A random 32-hex-digit name with the extension of the chosen file (from its last dot, case
// kept). A leading dot starts a hidden file's name, not an extension.
QString picture_copy_name(const QString &source)
{
    // The folder is cut off first, so a dot in a folder name can't be taken for the start of the
    // extension.
    const QString file = QFileInfo(source).fileName();
    const qsizetype dot = file.lastIndexOf(u'.');
    // For "photo.old.JPG" the last dot is at 9 and the result is ".JPG"; ".png" has its dot at 0
    // and "photo" has none, so both give an empty extension.
    const QString extension = dot > 0 ? file.mid(dot) : QString();
    // The random name lets two different pictures called logo.png lie side by side in the folder.
    return QUuid::createUuid().toString(QUuid::Id128) + extension;
}

} // namespace

// Tiers passed without a product are dropped, so add mode starts with an empty list.
ProductDialog::ProductDialog(QWidget *parent, const std::optional<Product> &product,
                             std::vector<VolumeTier> tiers)
    : QDialog(parent), product_(product), tiers_(product ? std::move(tiers)
                                                         : std::vector<VolumeTier>{})
{
    setWindowTitle(product_ ? u"Edit Product"_s : u"Add Product"_s);
    resize(480, 700);
    // Needed before build_form, which fills the category, supplier and unit lists from it.
    choices_ = catalogue::load_editor_choices();
    // No widget holds the path, so it is copied here; unless the picture is changed, get_data()
    // hands back the same text.
    if (product_)
        image_path_ = product_->image_path;

    // The fields scroll; Save and Cancel stay below them, always in view on a small screen.
    auto *layout = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *fields = new QWidget(scroll);
    auto *fields_layout = new QVBoxLayout(fields);
    fields_layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new QFormLayout;
    build_form(form);
    // The form's widgets were created without parents and are adopted here, when the form joins a
    // layout that is already installed on a widget.
    fields_layout->addLayout(form);
    fields_layout->addWidget(build_image_group());
    fields_layout->addWidget(build_tier_group());
    // Takes up spare height, so the fields stay together at the top of a tall dialog.
    fields_layout->addStretch(1);
    scroll->setWidget(fields);
    layout->addWidget(scroll, 1);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Has to come after the lists are filled, or select_id would find no entry and pick the
    // fallback.
    if (product_)
        fill_from_product(*product_);
    refresh_preview();
    // Also puts the caller's tiers in ascending order, so get_tiers() is sorted even if no tier is
    // touched.
    refresh_tiers();
}

void ProductDialog::build_form(QFormLayout *form)
{
    sku_edit_ = new QLineEdit;
    barcode_edit_ = new QLineEdit;
    name_edit_ = new QLineEdit;

    // The first category added becomes the current one, so a new product starts with it
    // preselected.
    category_combo_ = new QComboBox;
    for (const Category &c : choices_.categories)
        category_combo_->addItem(c.name, id_value(c.id));

    supplier_combo_ = new QComboBox;
    // The null data of this entry is what get_data() passes on for no supplier. It must stay
    // first, because fill_from_product falls back to index 0.
    supplier_combo_->addItem(u"(none)"_s, QVariant());
    for (const Supplier &s : choices_.suppliers)
        supplier_combo_->addItem(s.name, id_value(s.id));

    unit_combo_ = new QComboBox;
    unit_combo_->addItem(u"(none)"_s, QVariant());
    for (const Unit &u : choices_.units) {
        const bool has_code = u.code && !u.code->isEmpty();
        // Shows "Kilogram (kg)", or just the name when the code is missing or empty. Both texts go
        // into one arg() call, so a "%2" inside a name is not replaced.
        unit_combo_->addItem(has_code ? u"%1 (%2)"_s.arg(u.name, *u.code) : u.name,
                             id_value(u.id));
    }

    // Long names in the lists must not widen the dialog past the screen.
    for (QComboBox *combo : {category_combo_, supplier_combo_, unit_combo_}) {
        size_combo_to(combo, 16);
    }

    const QString symbol = get_currency_symbol();
    // The symbol is just a prefix on display; value() returns the bare number.
    cost_spin_ = make_spin(MONEY_MAX, symbol);
    price_spin_ = make_spin(MONEY_MAX, symbol);
    tax_spin_ = make_spin(PERCENT_MAX);
    discount_spin_ = make_spin(PERCENT_MAX);
    reorder_spin_ = make_spin(MONEY_MAX);
    active_check_ = new QCheckBox(u"Active"_s);
    // The default for a new product; fill_from_product overwrites it when one is edited.
    active_check_->setChecked(true);

    form->addRow(u"SKU"_s, sku_edit_);
    form->addRow(u"Barcode"_s, barcode_edit_);
    form->addRow(u"Name"_s, name_edit_);
    form->addRow(u"Category"_s, category_combo_);
    form->addRow(u"Preferred Supplier"_s, supplier_combo_);
    form->addRow(u"Unit / Type"_s, unit_combo_);
    form->addRow(u"Cost Price"_s, cost_spin_);
    form->addRow(u"Sale Price"_s, price_spin_);
    form->addRow(u"Tax Rate (%)"_s, tax_spin_);
    form->addRow(u"Default Discount (%)"_s, discount_spin_);
    form->addRow(u"Reorder Level"_s, reorder_spin_);
    form->addRow(active_check_);
}

QWidget *ProductDialog::build_image_group()
{
    auto *group = new QGroupBox(u"Product Image"_s);
    auto *row = new QHBoxLayout(group);

    image_label_ = new QLabel;
    // The fixed size keeps the row from shifting when the label changes between a picture and the
    // text.
    image_label_->setFixedSize(PREVIEW_BOX, PREVIEW_BOX);
    image_label_->setAlignment(Qt::AlignCenter);
    image_label_->setStyleSheet(
        u"border: 1px solid #2b3648; border-radius: 8px; color: #8b95a3;"_s);
    row->addWidget(image_label_);

    auto *column = new QVBoxLayout;
    auto *upload = new QPushButton(u"Upload Image…"_s);
    auto *remove = new QPushButton(u"Remove Image"_s);
    remove->setStyleSheet(RED_BUTTON);
    connect(upload, &QPushButton::clicked, this,
            guarded("upload product image", [this] { upload_image(); }));
    connect(remove, &QPushButton::clicked, this,
            guarded("remove product image", [this] { clear_image(); }));
    column->addWidget(upload);
    column->addWidget(remove);
    column->addStretch();
    row->addLayout(column);
    row->addStretch();
    return group;
}

QWidget *ProductDialog::build_tier_group()
{
    auto *group = new QGroupBox(u"Volume Pricing (optional bulk-discount tiers)"_s);
    auto *layout = new QVBoxLayout(group);

    // The table holds display text only. The tiers themselves are in tiers_, and refresh_tiers
    // rebuilds the rows from there after each change.
    tier_model_ = new RecordTableModel({u"Min Qty"_s, u"Unit Price"_s}, this);
    tier_table_ = make_record_view(tier_model_);
    stretch_columns(tier_table_, {0, 1});
    // A long list of tiers scrolls inside the table and doesn't push the form further down.
    tier_table_->setMaximumHeight(120);
    layout->addWidget(tier_table_);

    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(u"Add Tier"_s);
    auto *remove = new QPushButton(u"Remove Selected Tier"_s);
    remove->setStyleSheet(RED_BUTTON);
    connect(add, &QPushButton::clicked, this, guarded("add volume tier", [this] { add_tier(); }));
    connect(remove, &QPushButton::clicked, this,
            guarded("remove volume tier", [this] { remove_tier(); }));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    layout->addLayout(buttons);

    auto *hint = new QLabel(u"Example: 5 units @ 90.00 each, 10 units @ 80.00 each. The highest "
                            u"qualifying tier for the cart quantity applies."_s);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: #8b95a3; font-size: 8.5pt;"_s);
    layout->addWidget(hint);
    return group;
}

// Missing values become blank texts and zeros, since these widgets have no state for null. A
// product saved after editing therefore carries 0.0 where it had no cost price, tax rate, discount
// or reorder level.
void ProductDialog::fill_from_product(const Product &p)
{
    sku_edit_->setText(p.sku);
    barcode_edit_->setText(p.barcode.value_or(QString()));
    name_edit_->setText(p.name);
    select_id(category_combo_, p.category_id, 0);
    select_id(supplier_combo_, p.preferred_supplier_id, 0);
    select_id(unit_combo_, p.unit_id, 0);
    // The spin boxes round to two decimals and clamp to their ranges; saving writes that.
    cost_spin_->setValue(p.cost_price.value_or(0.0));
    price_spin_->setValue(p.sale_price);
    tax_spin_->setValue(p.tax_rate.value_or(0.0));
    discount_spin_->setValue(p.discount_percent.value_or(0.0));
    reorder_spin_->setValue(p.reorder_level.value_or(0.0));
    // A missing flag counts as inactive here, the opposite of the ticked default in add mode.
    active_check_->setChecked(p.is_active.value_or(false));
}

QVariantMap ProductDialog::get_data() const
{
    // Trimmed before the blank test, so a barcode of spaces becomes null and " 123 " becomes
    // "123". SKU and name are trimmed too, but stay empty strings when blank.
    const QString barcode = barcode_edit_->text().trimmed();
    QVariantMap data;
    data[u"sku"_s] = sku_edit_->text().trimmed();
    data[u"barcode"_s] = barcode.isEmpty() ? QVariant() : QVariant(barcode);
    data[u"name"_s] = name_edit_->text().trimmed();
    // Null only when no category exists at all: the list has no empty entry.
    data[u"category_id"_s] = category_combo_->currentData();
    data[u"preferred_supplier_id"_s] = supplier_combo_->currentData();
    data[u"unit_id"_s] = unit_combo_->currentData();
    data[u"cost_price"_s] = cost_spin_->value();
    data[u"sale_price"_s] = price_spin_->value();
    data[u"tax_rate"_s] = tax_spin_->value();
    data[u"discount_percent"_s] = discount_spin_->value();
    data[u"reorder_level"_s] = reorder_spin_->value();
    data[u"is_active"_s] = active_check_->isChecked();
    data[u"image_path"_s] = image_path_ ? QVariant(*image_path_) : QVariant();
    return data;
}

// Copies first, shares second and changes image_path_ last, so a cancelled or failed upload leaves
// the previous picture in place.
void ProductDialog::upload_image()
{
    const QString source =
        prompter().get_open_file_name(this, u"Select Product Image"_s, QString(),
                                      u"Images (*.png *.jpg *.jpeg *.bmp *.gif)"_s);
    if (source.isEmpty())
        return;
    const QString folder = app_path(catalogue::PRODUCT_IMAGE_DIR);
    // Does nothing if the folder exists. A folder that can't be created shows up as a failed copy
    // below.
    QDir().mkpath(folder);
    const QString target = QFileInfo(QDir(folder), picture_copy_name(source)).absoluteFilePath();
    // QFile::copy keeps the file's permissions as well as its content.
    QFile file(source);
    // QFile::copy refuses to overwrite, so an existing file of that name would be reported as a
    // failure and left alone.
    if (!file.copy(target)) {
        prompter().critical(this, u"Upload Failed"_s,
                            u"Could not copy image: %1"_s.arg(file.errorString()));
        return;
    }
    // Where tills share a server, the other tills fetch the picture from there.
    try {
        share_picture(target);
    } catch (const std::exception &e) {
        // Takes back the copy just made, which nothing refers to yet.
        QFile::remove(target);
        prompter().critical(this, u"Upload Failed"_s,
                            u"Could not keep the image on the shop's database server: %1"_s.arg(
                                QString::fromUtf8(e.what())));
        return;
    }
    image_path_ = target;
    refresh_preview();
}

// Forgets the path only; get_data() then gives a null image_path.
void ProductDialog::clear_image()
{
    image_path_.reset();
    refresh_preview();
}

void ProductDialog::refresh_preview()
{
    QPixmap picture;
    // The stored path is resolved before use, so image_path_ itself keeps the form in which it
    // will be saved.
    const QString path = image_path_ ? resolve_picture_path(*image_path_) : QString();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        picture.load(path);
    image_label_->clear();
    // No path, a missing file and a file that can't be read as a picture all leave the pixmap null
    // and end here. Otherwise the picture is fitted into the square without distortion: 400 by 200
    // becomes 84 by 42.
    if (picture.isNull())
        image_label_->setText(u"No image"_s);
    else
        image_label_->setPixmap(picture.scaled(PREVIEW_IMAGE, PREVIEW_IMAGE, Qt::KeepAspectRatio,
                                               Qt::SmoothTransformation));
}

void ProductDialog::add_tier()
{
    const auto min_qty = prompter().get_double(this, u"Add Volume Tier"_s,
                                               u"Minimum quantity to qualify:"_s, 1.0, 0.01,
                                               100000.0, 2);
    if (!min_qty)
        return;
    const QString label = u"Unit price (%1) when buying %2 or more:"_s.arg(
        get_currency_symbol().trimmed(), fmt_general(*min_qty));
    // Starts from the sale price now in the form, saved or not, as a tier price is usually set
    // against it.
    const auto price = prompter().get_double(this, u"Add Volume Tier"_s, label,
                                             price_spin_->value(), 0.0, MONEY_MAX, 2);
    if (!price)
        return;
    // Appended at the end, then moved into place by the sort. Adding a second tier for 5 to tiers
    // for 5 and 10 puts it after the existing 5.
    tiers_.push_back({*min_qty, *price});
    refresh_tiers();
}

void ProductDialog::remove_tier()
{
    // The row serves as an index into tiers_, so it is checked against the list's size before the
    // erase.
    const QModelIndex current = tier_table_->currentIndex();
    if (!current.isValid() || current.row() >= static_cast<int>(tiers_.size()))
        return;
    tiers_.erase(tiers_.begin() + current.row());
    refresh_tiers();
}

void ProductDialog::refresh_tiers()
{
    // Sorts the member itself, not a copy, because both get_tiers() and remove_tier rely on this
    // order.
    std::stable_sort(tiers_.begin(), tiers_.end(),
                     [](const VolumeTier &a, const VolumeTier &b) { return a.min_qty < b.min_qty; });
    const QString symbol = get_currency_symbol();
    // Two cells per row, matching the columns set up in build_tier_group.
    RecordRows rows(2);
    // The table and the list share their order, so a row number is the tier's place.
    for (std::size_t i = 0; i < tiers_.size(); ++i)
        rows.add_row(static_cast<int64_t>(i))
            .add(fmt_general(tiers_[i].min_qty))
            .add(symbol + fmt_amount(tiers_[i].unit_price));
    tier_model_->set_rows(std::move(rows));
}
