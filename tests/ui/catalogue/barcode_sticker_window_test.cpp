/*
 * Drives the sticker screen through its real widgets and model, then checks what it lists, what it
 * writes to a PDF and what it sends to a printer. Products are added before the window is opened,
 * and the counts go into the model's Copies column, from which the label list is built. Dialogs
 * and messages are answered and recorded by prompts, so the answer to a save dialog has to be
 * queued before the action that asks for it. The PDF and printing tests decode the finished pages
 * and compare the barcodes with the codes expected.
 */
#include "support/barcode_tools.h"
#include "support/no_scheduler_scope.h"
#include "support/pdf_tools.h"
#include "support/sale_test_data.h"
#include "support/ui_fixture.h"

#include "core/formatting.h"
#include "core/permissions.h"
#include "services/files/print_service.h"
#include "ui/catalogue/barcode_sticker_window.h"
#include "ui/shell/main_window.h"
#include "ui/shell/screen_entries.h"
#include "ui/widgets/record_table_model.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using sticker_sheet::StickerLabel;

namespace
{

constexpr int COPIES = BarcodeStickerWindow::COPIES_COLUMN;

// Lets two lists be compared as one string, with order and length included: the codes A and B
// become "A|B". The codes used here contain no '|', so two different lists cannot join to the same
// text.
std::string joined(const QStringList &list)
{
    return list.join(u'|').toStdString();
}

// Inserts the settings row under the fixed id 1, so the table must not hold that row yet; a test
// that sets the name twice has to delete the row in between. A null name leaves the printer unset,
// which selects the system's default.
void set_printer_name(const OptText &name)
{
    auto s = get_session();
    StoreSettings settings;
    settings.id = 1;
    settings.receipt_printer_name = name;
    dbmap::insert(s, settings);
    s.commit();
}

} // namespace

// Tests find products by name and not by row number, because the table is sorted by name and a row
// does not follow the order in which products were added.
class BarcodeStickerWindowTest : public UiTest
{
protected:
    // The counter makes every user different, "Stock1" and then "Stock2", so a test may open more
    // than one window. The caller owns the window. The default right is the one the screen's
    // actions need.
    std::unique_ptr<BarcodeStickerWindow> open(const QStringList &codes = {u"inventory.manage"_s})
    {
        ++users_;
        return std::make_unique<BarcodeStickerWindow>(
            make_user(u"Stock%1"_s.arg(users_), u"manager"_s, codes, QString::number(users_)));
    }
    // The row of the product with this name, or -1.
    static int row_of(const BarcodeStickerWindow &w, const QString &name)
    {
        // Column 1 is Name. The first match wins, so products that a test looks up this way need
        // distinct names.
        for (int r = 0; r < w.model()->rowCount(); ++r)
            if (w.model()->text(r, 1) == name)
                return r;
        return -1;
    }
    // Writes the count through the model without opening an editor. A failed ASSERT leaves only
    // this helper: the calling test is marked as failed but runs on with the count unchanged.
    static void set_copies(BarcodeStickerWindow &w, const QString &name, int copies)
    {
        const int row = row_of(w, name);
        ASSERT_GE(row, 0) << name.toStdString();
        ASSERT_TRUE(w.model()->setData(w.model()->index(row, COPIES), copies));
    }
    int users_ = 0;
};

TEST_F(BarcodeStickerWindowTest, ScreenListsActiveProductsByNameWithTheirCodes)
{
    add_product({.name = u"tea"_s, .barcode = u"890000000001"_s, .price = 2345.5});
    // A null barcode makes the table show the SKU in the Barcode column, here SKU-C. The angle
    // brackets check that a name is shown as plain text and not read as markup.
    add_product({.name = u"Coffee <Dark>"_s, .barcode = std::nullopt, .sku = u"SKU-C"_s});
    add_product({.name = u"Biscuits"_s, .barcode = u""_s, .price = 0.5, .sku = u"SKU-B"_s});
    add_product({.name = u"Old Stock"_s, .barcode = u"123"_s, .active = false});
    auto w = open();
    w->show();
    QApplication::processEvents();

    QStringList labels;
    // The list holds each label in the window together with its style, so an added, removed or
    // reordered label fails the comparison too.
    for (const QLabel *l : w->findChildren<QLabel *>())
        labels << l->text() + u" | "_s + l->styleSheet();
    EXPECT_EQ(labels,
              (QStringList{u"Barcode Sticker Generator | font-size: 20px; font-weight: bold;"_s,
                           u"Set how many stickers you need for each product, then generate a "
                           u"PDF or print directly using the printer configured in Store Setup."
                           u" | color: #8b95a3; font-size: 9pt; margin-bottom: 8px;"_s}));
    EXPECT_TRUE(w->findChildren<QLabel *>()[1]->wordWrap());
    EXPECT_EQ(w->model()->headers(),
              (QStringList{u"SKU"_s, u"Name"_s, u"Barcode"_s, u"Price"_s, u"Copies"_s}));
    QStringList rows;
    for (int r = 0; r < w->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << w->model()->text(r, c);
        rows << cells.join(u'|');
    }
    // Old Stock is inactive and must not appear. Coffee gives no price, so its Rs. 10.00 comes
    // from the test data's default, as does tea's SKU.
    EXPECT_EQ(rows, (QStringList{u"SKU-B|Biscuits|SKU-B|Rs. 0.50|0"_s,
                                 u"SKU-C|Coffee <Dark>|SKU-C|Rs. 10.00|0"_s,
                                 u"SKU-tea|tea|890000000001|Rs. 2,345.50|0"_s}));
    EXPECT_EQ(w->table()->verticalHeader()->defaultSectionSize(), 40);
    EXPECT_EQ(w->table()->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(
        w->model()->data(w->model()->index(0, 0), RecordTableModel::RECORD_ID_ROLE).toLongLong(),
        w->model()->record_id(0));
    // Only the Copies cells can be edited.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(bool(w->model()->flags(w->model()->index(0, c)) & Qt::ItemIsEditable),
                  c == COPIES);
    QStringList buttons;
    for (const QPushButton *b : w->findChildren<QPushButton *>())
        buttons << b->text() + u" | "_s + b->styleSheet();
    EXPECT_EQ(buttons, (QStringList{u"Generate PDF | background-color: #dc2626;"_s,
                                    u"Print Stickers | background-color: #16a34a;"_s}));
    EXPECT_TRUE(prompts.calls.empty());
}

// The count is edited through a spin box that exists only while the cell is being edited: from
// 0 to 500, at least 70 x 30, its number centred, each change kept at once.
TEST_F(BarcodeStickerWindowTest, CopiesAreEditedThroughASpinBoxOnlyWhileEditing)
{
    // The numbers are padded to two digits, "Product 00" to "Product 49", so name order equals
    // number order and row 3 is Product 03. With fifty rows, a spin box kept open in any of them
    // would show up in the check for none below.
    for (int i = 0; i < 50; ++i)
        add_product({.name = u"Product %1"_s.arg(i, 2, 10, QChar(u'0'))});
    auto w = open();
    w->resize(1000, 600);
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->findChildren<QSpinBox *>().isEmpty());

    const QModelIndex cell = w->model()->index(3, COPIES);
    w->table()->setCurrentIndex(cell); // choosing the cell opens its editor
    QApplication::processEvents();
    const auto spins = w->table()->findChildren<QSpinBox *>();
    ASSERT_EQ(spins.size(), 1);
    QSpinBox *spin = spins.front();
    EXPECT_EQ(spin->minimum(), 0);
    EXPECT_EQ(spin->maximum(), 500);
    EXPECT_EQ(spin->value(), 0);
    // The alignment may carry a vertical flag as well, so only the horizontal part is compared.
    EXPECT_EQ(spin->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_GE(spin->height(), 30);
    EXPECT_GE(spin->width(), 70);
    spin->setValue(7);
    EXPECT_EQ(w->model()->number(3, COPIES), 7); // kept before the editor closes
    EXPECT_EQ(w->model()->text(3, COPIES), u"7"_s);
    // The spin box pulls a value into its range and does not refuse it: 600 becomes 500 and -4
    // becomes 0.
    spin->setValue(600);
    EXPECT_EQ(spin->value(), 500);
    spin->setValue(-4);
    EXPECT_EQ(spin->value(), 0);
    // A last value other than 0 shows that closing the editor keeps the count and does not reset
    // it.
    spin->setValue(12);
    w->table()->setCurrentIndex(w->model()->index(4, 1)); // leaves the cell
    QApplication::processEvents();
    // A closed editor is released with deleteLater, and processEvents does not carry out such
    // deletions. They are sent by hand here, or the old spin box would still be found.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->table()->findChildren<QSpinBox *>().isEmpty());
    EXPECT_EQ(w->model()->number(3, COPIES), 12);
    // The model holds counts to the same range, whatever sets them.
    EXPECT_TRUE(w->model()->setData(w->model()->index(5, COPIES), 9000));
    EXPECT_EQ(w->model()->number(5, COPIES), 500);
    EXPECT_TRUE(w->model()->setData(w->model()->index(6, COPIES), -3));
    EXPECT_EQ(w->model()->number(6, COPIES), 0);
    // Column 1 is Name, which is read-only, so the write is refused. A count out of range is
    // corrected instead, and setData still returns true.
    EXPECT_FALSE(w->model()->setData(w->model()->index(6, 1), 3));
}

// Counts 2 and 1 give three labels: the first product twice, then the second, in table order;
// products left at 0 (or set back to 0) are skipped.
TEST_F(BarcodeStickerWindowTest, LabelListFollowsTheTableAndTheCounts)
{
    add_product({.name = u"Apples"_s, .barcode = u"111"_s, .price = 3});
    add_product({.name = u"Bread"_s, .barcode = std::nullopt, .price = 2, .sku = u"B-1"_s});
    add_product({.name = u"Cheese"_s, .barcode = u"333"_s});
    add_product({.name = u"Dates"_s, .barcode = u"444"_s});
    auto w = open();
    // Dates is set before Apples on purpose: the labels must still come out in table order,
    // whatever the order of the edits.
    set_copies(*w, u"Dates"_s, 1);
    set_copies(*w, u"Apples"_s, 2);
    set_copies(*w, u"Cheese"_s, 4);
    set_copies(*w, u"Cheese"_s, 0);
    const std::vector<StickerLabel> labels = w->_build_label_list();
    QStringList seen;
    for (const StickerLabel &l : labels)
        seen << l.name + u"|"_s + l.price + u"|"_s + l.code;
    EXPECT_EQ(seen, (QStringList{u"Apples|Rs. 3.00|111"_s, u"Apples|Rs. 3.00|111"_s,
                                 u"Dates|Rs. 10.00|444"_s}));
    set_copies(*w, u"Bread"_s, 1);
    // Apples fills positions 0 and 1, so Bread, the next row, lands at position 2. It has no
    // barcode and its label carries the SKU.
    EXPECT_EQ(w->_build_label_list()[2].code, u"B-1"_s);
}

// Counts start at 0. The two recorded calls are the two messages, so neither action got as far as
// opening a save dialog.
TEST_F(BarcodeStickerWindowTest, NothingSelectedStopsBothActions)
{
    add_product({.name = u"Tea"_s});
    auto w = open();
    find_button(w.get(), u"Generate PDF"_s)->click();
    find_button(w.get(), u"Print Stickers"_s)->click();
    ASSERT_EQ(prompts.calls.size(), 2u);
    for (const PromptCall &call : prompts.calls) {
        EXPECT_EQ(call.kind, u"information"_s);
        EXPECT_EQ(call.title, u"Nothing Selected"_s);
        EXPECT_EQ(call.text, u"Set copies for at least one product."_s);
    }
}

// 22 stickers of eight products: two pages (21 on the first), each sticker's barcode decoding to
// its product's code, the SKU for a product without a barcode.
TEST_F(BarcodeStickerWindowTest, PdfOfTwentyTwoStickersDecodesToEachProductsCode)
{
    struct Item {
        QString name;
        OptText barcode;
        int copies;
    };
    // The names are in alphabetical order, so walking this array gives the codes in table order.
    // The copies add up to 4+3+2+3+3+2+3+2 = 22, one more than a page holds.
    const Item items[] = {
        {u"Almonds"_s, u"890000000001"_s, 4}, {u"Bread"_s, std::nullopt, 3},
        {u"Chai"_s, u"4006381333931"_s, 2},   {u"Dates"_s, u"D-77"_s, 3},
        {u"Eggs"_s, u"890000000005"_s, 3},    {u"Flour"_s, u"FLR 1kg"_s, 2},
        {u"Ghee"_s, u"5012345678900"_s, 3},   {u"Honey"_s, u"HNY-0042"_s, 2},
    };
    for (const Item &i : items)
        add_product({.name = i.name, .barcode = i.barcode, .sku = u"SKU-"_s + i.name.toUpper()});
    auto w = open();
    QStringList codes;
    for (const Item &i : items) {
        set_copies(*w, i.name, i.copies);
        for (int c = 0; c < i.copies; ++c)
            codes << i.barcode.value_or(u"SKU-"_s + i.name.toUpper());
    }
    ASSERT_EQ(codes.size(), 22);
    // The folder is deleted when this object goes out of scope, so the PDF has to be read before
    // the test ends.
    QTemporaryDir tmp;
    // The extension is added when the chosen name lacks it.
    prompts.save_files.push_back(tmp.filePath(u"stickers"_s));
    find_button(w.get(), u"Generate PDF"_s)->click();
    const QString pdf = tmp.filePath(u"stickers.pdf"_s);

    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.calls[0].kind, u"save_file"_s);
    EXPECT_EQ(prompts.calls[0].title, u"Save Barcode Stickers"_s);
    EXPECT_EQ(prompts.last_save_dir, u"Barcode_Stickers.pdf"_s);
    EXPECT_EQ(prompts.last_filter, u"PDF Files (*.pdf)"_s);
    EXPECT_EQ(prompts.calls[1].kind, u"information"_s);
    EXPECT_EQ(prompts.calls[1].title, u"PDF Created"_s);
    EXPECT_EQ(prompts.calls[1].text, u"22 sticker(s) saved to:\n"_s + pdf);

    ASSERT_EQ(count_pdf_pages(pdf), 2);
    EXPECT_EQ(joined(decode_sticker_labels(pdf, 22)), joined(codes));
    // Whole pages read as well, each code once.
    const auto pages = decode_pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 2u);
    // Decoding a whole page gives each code once and sorted, so the expected list is treated the
    // same way. The first seven products take 20 places and Honey takes the 21st, so HNY-0042 is
    // expected on both pages.
    QStringList first = codes.mid(0, 21);
    first.removeDuplicates();
    first.sort();
    EXPECT_EQ(joined(pages[0]), joined(first));
    EXPECT_EQ(joined(pages[1]), joined(codes.mid(21)));
    // The texts under the bars.
    const QString text = run_tool(u"pdftotext"_s, {pdf, u"-"_s});
    // Text extraction may keep the three spaces between price and code or reduce them to one, so
    // both forms pass.
    EXPECT_TRUE(text.contains(u"Rs. 10.00   SKU-BREAD"_s) ||
                text.contains(u"Rs. 10.00 SKU-BREAD"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"Honey"_s));
}

TEST_F(BarcodeStickerWindowTest, SaveDialogOutcomes)
{
    add_product({.name = u"Tea"_s, .barcode = u"890000000001"_s});
    auto w = open();
    set_copies(*w, u"Tea"_s, 2);
    QTemporaryDir tmp;

    // Cancelled: nothing is written, nothing more is said.
    prompts.save_files.push_back(QString());
    w->generate_pdf();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, u"save_file"_s);

    // A name ending in ".PDF" keeps it.
    prompts.calls.clear();
    // The test for the extension ignores case, so the name does not become "Shelf.PDF.pdf".
    prompts.save_files.push_back(tmp.filePath(u"Shelf.PDF"_s));
    w->generate_pdf();
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(u"Shelf.PDF"_s)));
    EXPECT_EQ(prompts.last().text, u"2 sticker(s) saved to:\n"_s + tmp.filePath(u"Shelf.PDF"_s));

    // A file that cannot be created.
    prompts.calls.clear();
    // The parent folders do not exist, so the file cannot be opened for writing.
    const QString nowhere = tmp.filePath(u"no/such/folder/x.pdf"_s);
    prompts.save_files.push_back(nowhere);
    w->generate_pdf();
    ASSERT_EQ(prompts.calls.size(), 2u);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_EQ(prompts.last().text, u"Could not create PDF."_s);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

// Printing goes to the sticker printer chosen in Store Setup, or to the system's default.
TEST_F(BarcodeStickerWindowTest, PrintingWithoutAPrinter)
{
    add_product({.name = u"Tea"_s, .barcode = u"890000000001"_s});
    auto w = open();
    set_copies(*w, u"Tea"_s, 1);

    // A named printer that is not installed ends in an error; the screen does not fall back to the
    // default printer.
    set_printer_name(u"Sticker Printer 2"_s);
    w->print_stickers();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Printer Not Found"_s);
    EXPECT_EQ(prompts.last().text, u"Printer 'Sticker Printer 2' is not available."_s);

    // No printer named and none installed: no default either.
    {
        auto s = get_session();
        s.exec("UPDATE store_settings SET receipt_printer_name = ''");
        s.commit();
    }
    NoSchedulerScope no_printers;
    ASSERT_TRUE(no_printers.active());
    // These two checks guard the test itself: with a default printer on the machine, the next call
    // would print instead of reporting that there is none.
    ASSERT_EQ(get_default_printer_name(), std::nullopt);
    prompts.calls.clear();
    w->print_stickers();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"No Printer"_s);
    EXPECT_EQ(prompts.last().text, u"No default printer configured. Set one in Store Setup."_s);
}

// The real CUPS-PDF queue "PDF" (scripts/start-test-printer), named in Store Setup or as the
// system's default: the printed page carries the barcodes.
TEST_F(BarcodeStickerWindowTest, PrintsOnTheStorePrinterOrTheDefault)
{
    ASSERT_TRUE(list_available_printers().contains(u"PDF"_s))
        << "the CUPS-PDF queue is missing: run scripts/start-test-printer";
    add_product({.name = u"Tea"_s, .barcode = u"890000000001"_s});
    add_product({.name = u"Rice"_s, .barcode = std::nullopt, .sku = u"RICE-5"_s});
    auto w = open();
    set_copies(*w, u"Tea"_s, 2);
    set_copies(*w, u"Rice"_s, 1);
    // The first round names the queue in the settings. The second stores a null name, so it needs
    // the system's default printer to be the same PDF queue.
    for (const OptText &name : {OptText(u"PDF"_s), OptText()}) {
        SCOPED_TRACE(name.value_or(u"default"_s).toStdString());
        {
            auto s = get_session();
            // The row from the round before has id 1 and would clash with the insert in
            // set_printer_name.
            s.exec("DELETE FROM store_settings");
            s.commit();
        }
        set_printer_name(name);
        // The job name is what ties the printed file to this round, so the second round cannot
        // pick up the first one's output.
        const QString job = unique_job_name();
        w->set_print_job_name(job);
        prompts.calls.clear();
        w->print_stickers();
        ASSERT_EQ(prompts.calls.size(), 1u);
        EXPECT_EQ(prompts.last().title, u"Printed"_s);
        EXPECT_EQ(prompts.last().text, u"Sent 3 sticker(s) to the printer."_s);
        const QString pdf = wait_for_cups_pdf(job);
        ASSERT_FALSE(pdf.isEmpty());
        const auto pages = decode_pdf_pages(pdf);
        ASSERT_EQ(pages.size(), 1u);
        // Three stickers give two codes, since a page's codes are listed once. They are sorted as
        // text, so the digits come before RICE-5 although Rice stands first in the table.
        EXPECT_EQ(joined(pages[0]), "890000000001|RICE-5");
        QFile::remove(pdf);
    }
}

// The sidebar entry "Barcode Stickers" comes right after "Inventory" and needs inventory.manage;
// the screen's actions check the right as well.
TEST_F(BarcodeStickerWindowTest, SidebarEntryAndPermission)
{
    QStringList labels;
    for (const ScreenEntry &e : screen_entries())
        labels << e.label;
    // indexOf gives -1 for a missing entry. Asking for at least 1 also makes sure that there is an
    // entry before it to compare.
    const qsizetype at = labels.indexOf(u"Barcode Stickers"_s);
    ASSERT_GE(at, 1);
    EXPECT_EQ(labels[at - 1], u"Inventory"_s);
    const ScreenEntry &entry = screen_entries()[at];
    EXPECT_EQ(entry.permission, u"inventory.manage"_s);
    std::unique_ptr<QWidget> screen(
        entry.factory(make_user(u"Keeper"_s, u"manager"_s, {u"inventory.manage"_s}), {}));
    EXPECT_NE(qobject_cast<BarcodeStickerWindow *>(screen.get()), nullptr);

    const User viewer = make_user(u"Viewer"_s, u"cashier"_s, {u"inventory.view"_s});
    const User keeper =
        make_user(u"Keeper2"_s, u"cashier"_s, {u"inventory.view"_s, u"inventory.manage"_s});
    EXPECT_FALSE(MainWindow(viewer, {}, screen_entries()).nav_labels().contains(labels[at]));
    EXPECT_TRUE(MainWindow(keeper, {}, screen_entries()).nav_labels().contains(labels[at]));

    add_product({.name = u"Tea"_s});
    auto w = open({u"inventory.view"_s});
    // With a count of 1, an action that went ahead would open the save dialog or report on the
    // printer. The empty record therefore shows that both stopped at the permission check, without
    // a message.
    set_copies(*w, u"Tea"_s, 1);
    w->generate_pdf();
    w->print_stickers();
    EXPECT_TRUE(prompts.calls.empty());
}
