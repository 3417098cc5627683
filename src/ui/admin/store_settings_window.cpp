/*
 * Edits the store profile and the register's options on one page. The constructor builds the
 * widgets and then calls load_settings, which copies the stored values into them; save_settings
 * checks the permission, reads the widgets back and stores everything in one call. Combo boxes
 * carry the stored value as item data and show a readable text, so both directions work on the
 * data and not on the caption. The scale-label table has one row for each prefix in a fixed range,
 * and scale_prefix_combo is the one place that maps a prefix back to its row's combo.
 */
#include "ui/admin/store_settings_window.h"

#include "core/app_paths.h"
#include "core/currency.h"
#include "services/admin/store_settings.h"
#include "services/files/print_service.h"
#include "ui/widgets/action.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString HINT_STYLE = u"color: #8b95a3; font-size: 8.5pt;"_s;

// The extra style is appended to the shared one, so it must be a continuation of the same
// declaration list.
QLabel *hint_label(const QString &text, const QString &extra_style = {})
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText); // a printer's name is outside text
    label->setWordWrap(true);
    label->setStyleSheet(HINT_STYLE + extra_style);
    return label;
}

// The text is passed on exactly as typed, without trimming.
OptText field_text(const QLineEdit *edit) { return edit->text(); }

} // namespace

// The widgets have to exist before load_settings runs, which is why that call comes last.
StoreSettingsWindow::StoreSettingsWindow(const User &user, QWidget *parent)
    : QWidget(parent), user_(user)
{
    auto *page = new QVBoxLayout(this);
    auto *title = new QLabel(u"Store Setup"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    page->addWidget(title);
    // The profile on the left, the register's options on the right: both fit 1366 x 768.
    auto *columns = new QHBoxLayout;
    page->addLayout(columns, 1);
    auto *layout = new QVBoxLayout;
    columns->addLayout(layout, 3);

    auto *form = new QFormLayout;
    store_name_edit_ = new QLineEdit(get_store_name());
    // Display only: save_settings does not read this field.
    store_name_edit_->setEnabled(false);
    form->addRow(u"Store Name"_s, store_name_edit_);
    const auto add_field = [form](const QString &caption) {
        auto *edit = new QLineEdit;
        form->addRow(caption, edit);
        return edit;
    };
    address_edit_ = add_field(u"Address"_s);
    city_edit_ = add_field(u"City"_s);
    country_edit_ = add_field(u"Country"_s);
    phone_edit_ = add_field(u"Phone"_s);
    email_edit_ = add_field(u"Email"_s);
    website_edit_ = add_field(u"Website"_s);

    currency_combo_ = new QComboBox;
    size_combo_to(currency_combo_, 32);
    const QList<CurrencyEntry> &currencies = CURRENCIES();
    // The item data is the position in CURRENCIES(), not the code, because several countries can
    // share one code. save_settings uses it to find the entry again, so items and list must keep
    // the same numbering.
    for (qsizetype i = 0; i < currencies.size(); ++i) {
        const CurrencyEntry &c = currencies[i];
        currency_combo_->addItem(
            u"%1 \u2014 %2 (%3)"_s.arg(c.country, c.code, c.symbol.trimmed()), int(i));
    }
    form->addRow(u"Currency"_s, currency_combo_);

    printer_combo_ = new QComboBox;
    size_combo_to(printer_combo_, 32);
    // The empty data stands for the system default and is what gets saved for it. Being first, it
    // is also the entry that load_settings falls back to at index 0.
    printer_combo_->addItem(u"System Default"_s, QString());
    for (const QString &name : list_available_printers())
        printer_combo_->addItem(name, name);
    form->addRow(u"Receipt Printer"_s, printer_combo_);
    layout->addLayout(form);

    layout->addWidget(hint_label(u"This determines the currency symbol shown throughout the app "
                                 "\u2014 the Sale screen, receipts, and all reports."_s,
                                 u" margin-bottom: 8px;"_s));
    const auto default_printer = get_default_printer_name();
    // The result may be absent, and it is dereferenced only in the branch where it holds a name.
    printer_hint_ = hint_label(default_printer
                                   ? u"System default printer: %1"_s.arg(*default_printer)
                                   : u"No default printer detected on this PC."_s);
    layout->addWidget(printer_hint_);

    layout->addStretch();

    auto *register_box = new QGroupBox(u"Register"_s);
    auto *options = new QVBoxLayout(register_box);
    blind_count_check_ = new QCheckBox(u"Blind count at Close Shift"_s);
    options->addWidget(blind_count_check_);
    options->addWidget(hint_label(u"The cashier counts the drawer before any expected figure is "
                                  "shown; the Z report then shows expected, counted and the "
                                  "difference."_s));
    drawer_check_ = new QCheckBox(u"Open cash drawer through the receipt printer"_s);
    options->addWidget(drawer_check_);
    options->addWidget(hint_label(u"Sales with a cash part, cash refunds, Cash In, Cash Out and "
                                  "No Sale open the drawer."_s));
    options->addWidget(new QLabel(u"Scale labels"_s));
    // Both ends of the range count, hence the + 1. Row and prefix differ by FIRST_SCALE_PREFIX, so
    // with a first prefix of 20, prefix 23 sits in row 3.
    scale_table_ = new QTableWidget(LAST_SCALE_PREFIX - FIRST_SCALE_PREFIX + 1, 2);
    scale_table_->setHorizontalHeaderLabels({u"Prefix"_s, u"Label carries"_s});
    scale_table_->verticalHeader()->hide();
    scale_table_->horizontalHeader()->setStretchLastSection(true);
    scale_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    scale_table_->setSelectionMode(QAbstractItemView::NoSelection);
    for (int prefix = FIRST_SCALE_PREFIX; prefix <= LAST_SCALE_PREFIX; ++prefix) {
        const int r = prefix - FIRST_SCALE_PREFIX;
        auto *item = new QTableWidgetItem(QString::number(prefix));
        // Enabled alone leaves out the editable and selectable flags, so the prefix number is
        // plain text to the user.
        item->setFlags(Qt::ItemIsEnabled);
        scale_table_->setItem(r, 0, item);
        auto *kind = new QComboBox;
        // "Not used" must stay the first entry with empty data: loading resets to index 0, and
        // saving skips a row whose data is empty.
        kind->addItem(u"Not used"_s, QString());
        kind->addItem(u"Price in cents"_s, SCALE_PRICE_KIND);
        kind->addItem(u"Weight in grams"_s, SCALE_WEIGHT_KIND);
        // The table takes ownership of the combo, and scale_prefix_combo later finds it through
        // this cell.
        scale_table_->setCellWidget(r, 1, kind);
    }
    scale_table_->resizeRowsToContents();
    options->addWidget(scale_table_, 1);
    options->addWidget(hint_label(u"EAN-13 labels 2P IIIII VVVVV C: the item code is a product's "
                                  "barcode or SKU; V is the price in cents or the weight in "
                                  "grams."_s));
    columns->addWidget(register_box, 2);

    auto *save = new QPushButton(u"Save"_s);
    save->setStyleSheet(u"padding: 10px; margin-top: 10px;"_s);
    connect(save, &QPushButton::clicked, this,
            guarded("save store settings", [this] { save_settings(); }));
    page->addWidget(save);

    load_settings();
}

// Fills the widgets from the stored settings. Values that match no entry fall back to the first
// one, so each combo ends with a selection.
void StoreSettingsWindow::load_settings()
{
    const StoreSettings row = load_store_settings();
    // An id of 0 means that no settings row has been stored yet.
    const bool exists = row.id != 0;
    const QList<CurrencyEntry> &currencies = CURRENCIES();
    // The match is on the code alone: of countries sharing a code the first listed is shown.
    int selected = -1;
    for (qsizetype i = 0; i < currencies.size() && selected < 0; ++i) {
        // A stored code is compared by code; with none stored, the entry is picked by country name
        // as the initial choice. The loop ends at the first hit.
        if (row.currency_code ? currencies[i].code == *row.currency_code
                              : currencies[i].country == u"Pakistan"_s)
            selected = int(i);
    }
    // An unknown code leaves -1, which is raised to 0 here so that the combo is not left blank.
    currency_combo_->setCurrentIndex(std::max(0, selected));
    // Prefixes without a stored entry are not touched by the next loop, so without this reset a
    // second load would keep their earlier choice.
    for (int prefix = FIRST_SCALE_PREFIX; prefix <= LAST_SCALE_PREFIX; ++prefix)
        scale_prefix_combo(prefix)->setCurrentIndex(0);
    // A stored prefix outside the table gives a null combo and is skipped. An unknown kind gives
    // -1 from findData and shows as "Not used".
    for (const ScaleLabelPrefix &p : load_scale_label_prefixes())
        if (QComboBox *kind = scale_prefix_combo(int(p.prefix)))
            kind->setCurrentIndex(std::max(0, kind->findData(p.kind)));
    // The options are set before the early return, so without a stored row they show as off.
    blind_count_check_->setChecked(row.blind_count.value_or(false));
    drawer_check_->setChecked(row.drawer_through_printer.value_or(false));
    // Without a row there is no profile to copy, and the text fields and printer stay as they are.
    if (!exists)
        return;
    address_edit_->setText(row.address.value_or(QString()));
    city_edit_->setText(row.city.value_or(QString()));
    country_edit_->setText(row.country.value_or(QString()));
    phone_edit_->setText(row.phone.value_or(QString()));
    email_edit_->setText(row.email.value_or(QString()));
    website_edit_->setText(row.website.value_or(QString()));
    // A printer that is no longer installed shows as "System Default".
    printer_combo_->setCurrentIndex(
        std::max(0, printer_combo_->findData(row.receipt_printer_name.value_or(QString()))));
}

void StoreSettingsWindow::save_settings()
{
    // Checked again on each save, because the screen may have been open for some time.
    if (!permission_granted(this, user_, u"store.manage"_s, u"change the store setup"_s))
        return;
    StoreSettings values;
    values.address = field_text(address_edit_);
    values.city = field_text(city_edit_);
    values.country = field_text(country_edit_);
    values.phone = field_text(phone_edit_);
    values.email = field_text(email_edit_);
    values.website = field_text(website_edit_);
    values.receipt_printer_name = printer_combo_->currentData().toString();
    // Country, code and symbol are all taken from this one entry, so they cannot disagree with
    // each other.
    const CurrencyEntry &currency = CURRENCIES().at(currency_combo_->currentData().toInt());
    values.currency_country = currency.country;
    values.currency_code = currency.code;
    values.currency_symbol = currency.symbol;
    values.blind_count = blind_count_check_->isChecked();
    values.drawer_through_printer = drawer_check_->isChecked();
    // Holds only the prefixes in use. With 21 set to price and the others to "Not used", the list
    // has a single entry, for 21.
    std::vector<ScaleLabelPrefix> prefixes;
    for (int prefix = FIRST_SCALE_PREFIX; prefix <= LAST_SCALE_PREFIX; ++prefix) {
        const QString kind = scale_prefix_combo(prefix)->currentData().toString();
        if (!kind.isEmpty())
            prefixes.push_back({0, prefix, kind});
    }
    try {
        // Profile and prefixes go in together, so a new option belongs in these arguments and not
        // in a second call.
        save_store_settings(values, prefixes);
    } catch (const std::exception &e) {
        prompter().critical(
            this, u"Error"_s,
            u"Could not save store settings: %1"_s.arg(QString::fromUtf8(e.what())));
        // The widgets are left alone after an error, so the user's entries are still there for
        // another try.
        return;
    }
    prompter().information(this, u"Saved"_s, u"Store settings updated."_s);
}

QComboBox *StoreSettingsWindow::scale_prefix_combo(int prefix) const
{
    // Stored prefixes come through here as well, so callers must be ready for null when a number
    // lies outside the range.
    if (prefix < FIRST_SCALE_PREFIX || prefix > LAST_SCALE_PREFIX)
        return nullptr;
    return qobject_cast<QComboBox *>(scale_table_->cellWidget(prefix - FIRST_SCALE_PREFIX, 1));
}
