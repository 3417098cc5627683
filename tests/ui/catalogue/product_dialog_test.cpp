/*
 * Drives the product dialog through its own widgets and compares what they show with what
 * get_data() and get_tiers() hand back. The fixture stores a settings row before a test body runs,
 * so prices carry a known symbol, and a test inserts its categories, suppliers and units before it
 * builds the dialog that lists them. Answers to input and file prompts are queued in the shared
 * prompts object ahead of the click that uses them, and the same object records what was asked.
 * The upload test works on real files and then reads the picture folder itself.
 */
#include "support/inventory_test_helpers.h"
#include "support/ui_fixture.h"

#include "core/app_paths.h"
#include "core/currency.h"
#include "ui/catalogue/product_dialog.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QRegularExpression>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace inventory_test;

namespace {

// Goes by the group's title and takes the first label found inside it, so the tests depend on both
// that title and the preview being the first label. The result is null when no group matches, and
// callers use it without a check.
QLabel *preview(QDialog &d)
{
    for (auto *group : d.findChildren<QGroupBox *>())
        if (group->title() == u"Product Image"_s)
            return group->findChild<QLabel *>();
    return nullptr;
}

// Joins the display text of columns 0 and 1 for each row, top to bottom, so one comparison covers
// row order and number format together: a tier of 5 at 2.0 reads "5 @ € 2.00".
QStringList tier_cells(QDialog &d)
{
    QStringList out;
    auto *model = d.findChild<QTableView *>()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, 0).data().toString() + u" @ "_s +
                   model->index(r, 1).data().toString();
    return out;
}

// Sorted by name, so a caller has to sort its own list before comparing the two.
QStringList picture_files()
{
    return QDir(app_path(u"product_images"_s)).entryList(QDir::Files, QDir::Name);
}

} // namespace

class ProductDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        StoreSettings settings;
        settings.id = 1;
        // The trailing space belongs to the symbol and separates it from the amount, as in "€
        // 2.00"; the tier price prompt shows it trimmed, as "(€)".
        settings.currency_symbol = u"€ "_s;
        insert_row(settings);
        // Comes after the insert, so that the symbol the tests expect is taken from the new row
        // and not from a value held earlier.
        forget_currency_symbol();
    }

    // Writes a small real picture into the test's directory and returns its full path. A failed
    // save is reported but does not stop the test.
    QString make_picture(const QString &file_name)
    {
        const QString path = QDir(dir()).filePath(file_name);
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // The format is named because the callers' file names include one without an extension and
        // one ending in .JPG; the bytes are PNG in all cases.
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(ProductDialogTest, AddModeOffersTheListsAndEmptyFields)
{
    {
        // With no category at all the product gets none.
        ProductDialog empty(nullptr);
        EXPECT_FALSE(empty.get_data().value(u"category_id"_s).isValid());
    }
    // Zeta goes in before Alpha to show that categories keep their order of entry. The category
    // list has no "(none)" entry, so Zeta is also what a new product starts with.
    const auto zeta = insert_row(Category{0, u"Zeta"_s});
    insert_row(Category{0, u"Alpha"_s});
    Supplier s1, s2, s3;
    s1.name = u"North"_s;
    s2.name = u"Gone"_s;
    s2.is_active = false;
    s3.name = u"East"_s;
    insert_row(s1);
    insert_row(s2);
    insert_row(s3);
    // The three units have a short form, an unset one and an empty one; the last two must both
    // show the bare name, with no empty parentheses.
    insert_row(Unit{0, u"Piece"_s, u"pc"_s});
    insert_row(Unit{0, u"apple crate"_s, {}});
    insert_row(Unit{0, u"Box"_s, u""_s});

    ProductDialog d(nullptr);
    EXPECT_EQ(d.windowTitle(), u"Add Product"_s);
    EXPECT_EQ(d.size(), QSize(480, 700));
    EXPECT_EQ(form_labels(d),
              (QStringList{u"SKU"_s, u"Barcode"_s, u"Name"_s, u"Category"_s,
                           u"Preferred Supplier"_s, u"Unit / Type"_s, u"Cost Price"_s,
                           u"Sale Price"_s, u"Tax Rate (%)"_s, u"Default Discount (%)"_s,
                           u"Reorder Level"_s, u"Active"_s}));
    EXPECT_EQ(combo_items(form_field<QComboBox>(d, u"Category"_s)),
              (QStringList{u"Zeta"_s, u"Alpha"_s}));
    EXPECT_EQ(combo_items(form_field<QComboBox>(d, u"Preferred Supplier"_s)),
              (QStringList{u"(none)"_s, u"North"_s, u"East"_s}));
    // Sorted by name with capitals ahead of small letters, which puts "apple crate" last although
    // it was entered second.
    EXPECT_EQ(combo_items(form_field<QComboBox>(d, u"Unit / Type"_s)),
              (QStringList{u"(none)"_s, u"Box"_s, u"Piece (pc)"_s, u"apple crate"_s}));

    struct SpinCase {
        QString label;
        double max;
        QString prefix;
    };
    for (const auto &c : {SpinCase{u"Cost Price"_s, 1e6, u"€ "_s},
                          SpinCase{u"Sale Price"_s, 1e6, u"€ "_s},
                          SpinCase{u"Tax Rate (%)"_s, 100, {}},
                          SpinCase{u"Default Discount (%)"_s, 100, {}},
                          SpinCase{u"Reorder Level"_s, 1e6, {}}}) {
        auto *spin = form_field<QDoubleSpinBox>(d, c.label);
        EXPECT_EQ(spin->minimum(), 0.0) << c.label.toStdString();
        EXPECT_EQ(spin->maximum(), c.max) << c.label.toStdString();
        EXPECT_EQ(spin->decimals(), 2);
        EXPECT_EQ(spin->prefix(), c.prefix);
        EXPECT_EQ(spin->value(), 0.0);
    }
    EXPECT_EQ(preview(d)->text(), u"No image"_s);

    const QVariantMap data = d.get_data();
    EXPECT_EQ(data.value(u"category_id"_s).toLongLong(), zeta.id);
    // Fields left blank or at "(none)" come back as invalid variants, which a caller can tell
    // apart from an empty string or an id of 0.
    for (const QString &key : {u"barcode"_s, u"preferred_supplier_id"_s, u"unit_id"_s,
                              u"image_path"_s})
        EXPECT_FALSE(data.value(key).isValid()) << key.toStdString();
    EXPECT_TRUE(data.value(u"is_active"_s).toBool());
    EXPECT_TRUE(d.get_tiers().empty());
}

TEST_F(ProductDialogTest, EditModePrefillsRoundingAndClampingStoredValues)
{
    const auto tea = insert_row(Category{0, u"Tea"_s});
    const auto coffee = insert_row(Category{0, u"Coffee"_s});
    Supplier gone;
    gone.name = u"Gone"_s;
    gone.is_active = false;
    gone = insert_row(gone);
    const auto kg = insert_row(Unit{0, u"Kilogram"_s, u"kg"_s});

    // Pairs the ids stored in the product with the entries the combos should fall back to or
    // select.
    struct Case {
        OptInt category_id;
        QString category_shown;
        OptInt unit_id;
        QString unit_shown;
    };
    // The cases are ids that exist, ids that are unset, and an id of 999 that no row has. The last
    // two end alike: the category falls to the first entry, Tea, and the unit to "(none)".
    for (const auto &c : {Case{coffee.id, u"Coffee"_s, kg.id, u"Kilogram (kg)"_s},
                          Case{{}, u"Tea"_s, {}, u"(none)"_s},
                          Case{999, u"Tea"_s, 999, u"(none)"_s}}) {
        Product p;
        p.id = 5;
        p.sku = u"S-5"_s;
        p.name = u"Leaves"_s;
        p.category_id = c.category_id;
        p.unit_id = c.unit_id;
        p.preferred_supplier_id = gone.id; // no longer listed
        // Above the field's maximum of 1e6, so it is read back as 1000000; the tax rate of 150 is
        // cut to 100 in the same way.
        p.cost_price = 2500000.0;
        // The field holds two decimals, so 12.3456 is read back as 12.35.
        p.sale_price = 12.3456;
        p.tax_rate = 150.0;
        p.discount_percent = 7.5;
        p.reorder_level = 3.0;
        p.is_active = false;
        // The tiers are passed with 10 ahead of 5, so the ascending order checked below is the
        // dialog's own work.
        ProductDialog d(nullptr, p, {{10, 1.0}, {5, 2.0}});
        EXPECT_EQ(d.windowTitle(), u"Edit Product"_s);
        EXPECT_EQ(form_field<QComboBox>(d, u"Category"_s)->currentText(), c.category_shown);
        EXPECT_EQ(form_field<QComboBox>(d, u"Unit / Type"_s)->currentText(), c.unit_shown);
        EXPECT_EQ(form_field<QComboBox>(d, u"Preferred Supplier"_s)->currentText(), u"(none)"_s);
        EXPECT_EQ(tier_cells(d), (QStringList{u"5 @ € 2.00"_s, u"10 @ € 1.00"_s}));

        const QVariantMap data = d.get_data();
        EXPECT_EQ(data.value(u"sku"_s).toString(), u"S-5"_s);
        EXPECT_FALSE(data.value(u"barcode"_s).isValid());
        // The id follows the entry shown, not the one stored: a product that came with no
        // category, or with 999, is handed back with Tea's id.
        EXPECT_EQ(data.value(u"category_id"_s).toLongLong(),
                  c.category_shown == u"Tea"_s ? tea.id : coffee.id);
        EXPECT_FALSE(data.value(u"preferred_supplier_id"_s).isValid());
        EXPECT_EQ(data.value(u"cost_price"_s).toDouble(), 1000000.0);
        EXPECT_EQ(data.value(u"sale_price"_s).toDouble(), 12.35);
        EXPECT_EQ(data.value(u"tax_rate"_s).toDouble(), 100.0);
        EXPECT_EQ(data.value(u"discount_percent"_s).toDouble(), 7.5);
        EXPECT_FALSE(data.value(u"is_active"_s).toBool());
    }
}

TEST_F(ProductDialogTest, TiersAreSortedStablyAndRemovedByRow)
{
    ProductDialog d(nullptr);
    // Set before any tier is added, because the price prompt offers this value as its default.
    set_value(d, u"Sale Price"_s, 3.0);
    // 10, 5, 5 in that order; the two 5-tiers keep their order of entry.
    for (const auto &[qty, price] : {std::pair{10.0, 2.0}, {5.0, 2.5}, {5.0, 2.4}}) {
        // One click asks twice, first for the quantity and then for the price, so the answers are
        // queued in that order.
        prompts.doubles = {qty, price};
        button(d, u"Add Tier"_s)->click();
    }
    const auto asks = prompts.of_kind(u"get_double"_s);
    // Three clicks with two prompts each. It is an ASSERT because the entries are indexed right
    // below.
    ASSERT_EQ(asks.size(), 6u);
    EXPECT_EQ(asks[0].title, u"Add Volume Tier"_s);
    EXPECT_EQ(asks[0].text, u"Minimum quantity to qualify:"_s);
    EXPECT_EQ(asks[1].title, u"Add Volume Tier"_s);
    EXPECT_EQ(asks[1].text, u"Unit price (€) when buying 10 or more:"_s);
    // Holds the limits of the latest number prompt, here the price prompt of the third tier.
    EXPECT_EQ(prompts.last_double_limits.value, 3.0); // the Sale Price field
    EXPECT_EQ(prompts.last_double_limits.min, 0.0);
    EXPECT_EQ(prompts.last_double_limits.max, 1000000.0);
    EXPECT_EQ(prompts.last_double_limits.decimals, 2);
    EXPECT_EQ(tier_cells(d), (QStringList{u"5 @ € 2.50"_s, u"5 @ € 2.40"_s, u"10 @ € 2.00"_s}));

    // Either prompt cancelled adds nothing; the first prompt's limits.
    prompts.doubles = {std::nullopt};
    button(d, u"Add Tier"_s)->click();
    // Cancelling the quantity means the price is never asked, so these are still the quantity
    // prompt's limits.
    EXPECT_EQ(prompts.last_double_limits.value, 1.0);
    EXPECT_EQ(prompts.last_double_limits.min, 0.01);
    EXPECT_EQ(prompts.last_double_limits.max, 100000.0);
    prompts.doubles = {2.5, std::nullopt};
    button(d, u"Add Tier"_s)->click();
    EXPECT_EQ(d.get_tiers().size(), 3u);

    // No current row: nothing removed. Then the middle row goes.
    button(d, u"Remove Selected Tier"_s)->click();
    EXPECT_EQ(d.get_tiers().size(), 3u);
    auto *table = d.findChild<QTableView *>();
    // Row 1 is the second tier of 5, priced 2.40. Its twin at 2.50 must survive, which shows that
    // the row decides and not the quantity.
    table->setCurrentIndex(table->model()->index(1, 0));
    button(d, u"Remove Selected Tier"_s)->click();
    const auto tiers = d.get_tiers();
    ASSERT_EQ(tiers.size(), 2u);
    EXPECT_EQ(tiers[0].unit_price, 2.5);
    EXPECT_EQ(tiers[1].min_qty, 10.0);
    EXPECT_TRUE(prompts.all_used());
}

TEST_F(ProductDialogTest, UploadCopiesAtOnceUnderARandomNameAndNeverDeletes)
{
    // The extension is kept as typed, may be missing, and is just the last part of a name with
    // several dots: "photo.v2.png" gives ".png".
    struct Case {
        QString file_name;
        QString extension;
    };
    ProductDialog d(nullptr);
    QStringList copies;
    for (const auto &c : {Case{u"shelf.JPG"_s, u".JPG"_s}, Case{u"label"_s, u""_s},
                          Case{u"photo.v2.png"_s, u".png"_s}}) {
        const QString source = make_picture(c.file_name);
        // Gives the source a known set of rights, so that the comparison with the copy's rights
        // further down has something definite to match.
        QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        prompts.open_files = {source};
        button(d, u"Upload Image…"_s)->click();

        // Read while the dialog is still open and unconfirmed: the click alone has already made
        // the copy.
        const QString stored = d.get_data().value(u"image_path"_s).toString();
        const QFileInfo copy(stored);
        EXPECT_TRUE(copy.isAbsolute());
        EXPECT_EQ(copy.absolutePath(), QFileInfo(app_path(u"product_images"_s)).absoluteFilePath());
        // Expects 32 lowercase hex digits and then the extension, escaped so that its dot matches
        // nothing but a dot. For "label" the name ends after the digits.
        EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{32}"_s +
                                       QRegularExpression::escape(c.extension) + u"$"_s)
                        .match(copy.fileName())
                        .hasMatch())
            << copy.fileName().toStdString();
        QFile a(source), b(stored);
        // Both files must open, since two failed reads would give two empty arrays that compare
        // equal.
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll());
        EXPECT_EQ(QFile::permissions(stored), QFile::permissions(source));
        EXPECT_TRUE(preview(d)->text().isEmpty());
        EXPECT_FALSE(preview(d)->pixmap().isNull());
        copies << copy.fileName();
    }
    // The file chooser being the last prompt also shows that no error box followed the third
    // upload.
    EXPECT_EQ(prompts.last().title, u"Select Product Image"_s);
    EXPECT_EQ(prompts.last_filter, u"Images (*.png *.jpg *.jpeg *.bmp *.gif)"_s);

    button(d, u"Remove Image"_s)->click();
    EXPECT_FALSE(d.get_data().value(u"image_path"_s).isValid());
    EXPECT_EQ(preview(d)->text(), u"No image"_s);
    // Replacing and removing left every copy in place.
    copies.sort();
    EXPECT_EQ(picture_files(), copies);

    // A chosen file that cannot be copied keeps the previous picture.
    const QString kept = make_picture(u"kept.png"_s);
    // The first click takes kept.png and the second takes vanished.png, which was never created,
    // so that its copy fails.
    prompts.open_files = {kept, QDir(dir()).filePath(u"vanished.png"_s)};
    button(d, u"Upload Image…"_s)->click();
    const QVariant before = d.get_data().value(u"image_path"_s);
    button(d, u"Upload Image…"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Upload Failed"_s);
    EXPECT_TRUE(prompts.last().text.startsWith(u"Could not copy image: "_s));
    // Some reason has to follow the fixed opening; its wording is left open.
    EXPECT_GT(prompts.last().text.size(), u"Could not copy image: "_s.size());
    EXPECT_EQ(d.get_data().value(u"image_path"_s), before);

    // Choosing no file changes nothing.
    prompts.open_files = {QString()};
    button(d, u"Upload Image…"_s)->click();
    EXPECT_EQ(d.get_data().value(u"image_path"_s), before);
}

TEST_F(ProductDialogTest, MissingOrUnreadablePictureShowsNoImage)
{
    QFile junk(QDir(dir()).filePath(u"notes.png"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // One path has no file behind it, and the other leads to a file that exists but cannot be
    // decoded as an image.
    for (const QString &path : {QDir(dir()).filePath(u"removed.png"_s), junk.fileName()}) {
        Product p;
        p.id = 1;
        p.sku = u"P"_s;
        p.name = u"P"_s;
        p.image_path = path;
        ProductDialog d(nullptr, p);
        EXPECT_EQ(preview(d)->text(), u"No image"_s);
        EXPECT_TRUE(preview(d)->pixmap().isNull());
        // The stored path is kept as it is unless the user changes the picture.
        EXPECT_EQ(d.get_data().value(u"image_path"_s).toString(), path);
    }
}
