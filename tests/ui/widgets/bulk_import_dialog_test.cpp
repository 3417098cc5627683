// The bulk import dialog, opened from the Inventory products tab and the Suppliers screen, driven
// through the scripted prompter with real workbooks and a real database.

#include "support/inventory_test_helpers.h"
#include "support/ui_fixture.h"
#include "support/xlsx_probe.h"

#include "core/database/mapper.h"
#include "services/catalogue/bulk_import.h"
#include "ui/catalogue/inventory_window.h"
#include "ui/purchasing/suppliers_window.h"
#include "ui/widgets/bulk_import_dialog.h"
#include "ui/widgets/record_table_model.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTabWidget>
#include <QTableView>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace inventory_test;

namespace {

// Keeps the tests short by building workbooks, choosing files and reading back what the dialog and
// the tables show. The test bodies queue answers in prompts before they click, then check the
// prompts that were recorded.
class BulkImportDialogTest : public UiTest {
protected:
    // Each entry is the source text of a Python list and becomes one ws.append line, so the first
    // entry is the header row and the second is sheet row 2. Strings inside an entry need their
    // own quotes, and None stands for an empty cell.
    QString workbook(const QStringList &rows)
    {
        QString build;
        for (const QString &r : rows)
            build += u"ws.append("_s + r + u")\n"_s;
        // The counter goes up before it is used, so the files are "import 1.xlsx", "import 2.xlsx"
        // and so on, and a test can hold several at once. arg() applies to the literal alone, so a
        // percent sign in dir() is left as it is.
        const QString file = dir() + u"/import %1.xlsx"_s.arg(++files_);
        write_openpyxl_workbook(file, build);
        return file;
    }

    // Reads the display text through the model, from the top row down, so a comparison with a list
    // checks the row order as well as the values.
    static QStringList column(const QTableView *table, int c)
    {
        QStringList out;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            out << table->model()->index(r, c).data().toString();
        return out;
    }

    // Clicks "Import From Excel…" in the dialog with this file chosen.
    void import_file(QDialog &d, const QString &file)
    {
        // Queued before the click, because the dialog asks for its file while click() is still
        // running.
        prompts.open_files.push_back(file);
        button(d, u"Import From Excel…"_s)->click();
    }

    // Scripted functions receive a plain QDialog, so this casts it down. The cast is unchecked: d
    // must really be a BulkImportDialog.
    static QString results(QDialog &d)
    {
        return static_cast<BulkImportDialog &>(d).results_view()->toPlainText();
    }

    // Starts at 0 for each test, as GoogleTest builds a new fixture object every time.
    int files_ = 0;
};

// Product rows in the tests list their values in this order; in ['A-1', '111', 'Apple', 'Fruit',
// 1, 2, 'Yes'] the 1 is the cost price and the 2 the sale price.
const QString PRODUCT_HEADERS_ROW = u"['SKU', 'Barcode', 'Name', 'Category', 'Cost Price', "
                                    u"'Sale Price', 'Active (Yes/No)']"_s;

// Checks the constructor arguments as they come back from the dialog, then its fixed texts, styles
// and buttons. No import runs here, so the two functions are tested just for being set.
TEST_F(BulkImportDialogTest, LayoutAsDescribed)
{
    BulkImportDialog d(nullptr, u"Bulk Import Products"_s, bulk_import::import_products_from_excel,
                       bulk_import::generate_products_template,
                       u"Products_Import_Template.xlsx"_s);
    EXPECT_EQ(d.windowTitle(), u"Bulk Import Products"_s);
    EXPECT_EQ(d.size(), QSize(480, 380));
    EXPECT_EQ(d.template_filename(), u"Products_Import_Template.xlsx"_s);
    EXPECT_TRUE(d.import_func());
    EXPECT_TRUE(d.template_func());
    const auto labels = d.findChildren<QLabel *>();
    // Stops the test on a wrong count, since the checks below index labels[0].
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(),
              u"Download the sample template, fill it in (or copy your existing data into the same "
              u"columns), then import it. Existing records are updated, not duplicated — matched by "
              u"SKU for products, or Name for suppliers."_s);
    EXPECT_TRUE(labels[0]->wordWrap());
    EXPECT_EQ(labels[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels[0]->styleSheet(), u"color: #8b95a3; font-size: 9.5pt; margin-bottom: 8px;"_s);
    EXPECT_EQ(button_captions(d), (QStringList{u"Download Sample Template…"_s,
                                               u"Import From Excel…"_s, u"Close"_s}));
    EXPECT_EQ(button(d, u"Import From Excel…"_s)->styleSheet(), u"background-color: #16a34a;"_s);
    EXPECT_TRUE(d.results_view()->isReadOnly());
    EXPECT_EQ(d.results_view()->placeholderText(), u"Import results will appear here…"_s);

    // Shown first, because a dialog that was not shown is already invisible and the last check
    // would then pass whatever Close does.
    d.show();
    button(d, u"Close"_s)->click();
    EXPECT_FALSE(d.isVisible());
}

// The import is handed a progress that drives a progress dialog over the import dialog: its
// range is the sheet's data rows and its text the rows done; it is gone once the import ends.
TEST_F(BulkImportDialogTest, ImportShowsItsProgress)
{
    // Filled from inside the import function below, while the import is still running, and
    // compared once the click has returned.
    std::vector<QString> seen;
    // The function captures d by reference while d is still being constructed. That works because
    // it is called on a click, after the constructor has finished.
    BulkImportDialog d(
        nullptr, u"Bulk Import Suppliers"_s,
        [&](const QString &path, const bulk_import::Progress &progress) {
            EXPECT_TRUE(bool(progress));
            auto *shown = d.findChild<QProgressDialog *>();
            // EXPECT with a return by hand, since ASSERT returns without a value and this lambda
            // has to give back an ImportResult.
            EXPECT_NE(shown, nullptr);
            if (!shown)
                return bulk_import::ImportResult{};
            EXPECT_EQ(shown->windowTitle(), u"Importing"_s);
            EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
            // One percent of 600 rows is 6. 1 and 2 are too few to move the bar, 299 leaves a
            // remainder of 5 and 301 one of 1, so those calls leave the value and the text where
            // they were; 300 and 600 divide evenly and move both.
            for (const int done : {0, 1, 2, 299, 300, 301, 600}) {
                progress(done, 600);
                seen.push_back(u"%1/%2 %3"_s.arg(shown->value())
                                   .arg(shown->maximum())
                                   .arg(shown->labelText()));
            }
            // The real import then runs with the same progress, so the dialog gets a true result
            // to report. Its own calls add nothing to seen, which grows in the loop alone.
            return bulk_import::import_suppliers_from_excel(path, progress);
        },
        bulk_import::generate_suppliers_template, u"Suppliers_Import_Template.xlsx"_s);
    const QString file = dir() + u"/s.xlsx"_s;
    bulk_import::generate_suppliers_template(file);
    import_file(d, file);
    // Moved once per percent of the rows (every 6th here), and at the end.
    EXPECT_EQ(seen, (std::vector<QString>{u"0/600 Importing rows: 0 of 600"_s,
                                          u"0/600 Importing rows: 0 of 600"_s,
                                          u"0/600 Importing rows: 0 of 600"_s,
                                          u"0/600 Importing rows: 0 of 600"_s,
                                          u"300/600 Importing rows: 300 of 600"_s,
                                          u"300/600 Importing rows: 300 of 600"_s,
                                          u"600/600 Importing rows: 600 of 600"_s}));
    // A QProgressDialog left at its defaults resets itself on reaching the maximum, so the final
    // 600/600 above also depends on that being turned off.
    EXPECT_EQ(prompts.last().title, u"Import Complete"_s);
    EXPECT_EQ(d.findChild<QProgressDialog *>(), nullptr);
}

// Goes through the outcomes of the save prompt in turn: cancelled, saved under two spellings of
// the extension, and a path that cannot be written.
TEST_F(BulkImportDialogTest, DownloadTemplateSavesWhereTheUserSays)
{
    BulkImportDialog d(nullptr, u"Bulk Import Suppliers"_s,
                       bulk_import::import_suppliers_from_excel,
                       bulk_import::generate_suppliers_template,
                       u"Suppliers_Import_Template.xlsx"_s);
    // Cancelled: nothing happens.
    prompts.save_files.push_back(QString());
    button(d, u"Download Sample Template…"_s)->click();
    // The one recorded call is the file prompt itself, so no message follows a cancel.
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.calls[0].kind, u"save_file"_s);
    EXPECT_EQ(prompts.calls[0].title, u"Save Template"_s);
    EXPECT_EQ(prompts.last_filter, u"Excel Files (*.xlsx)"_s);
    // The prompt starts from the Desktop folder under the user's home, with the file name given to
    // the constructor already filled in.
    EXPECT_EQ(prompts.last_save_dir,
              QDir::homePath() + u"/Desktop/Suppliers_Import_Template.xlsx"_s);

    // A name typed without the extension gains it; one with it in capitals keeps it.
    struct Case {
        // The name as the user enters it, and the path that must be reported and exist afterwards.
        QString typed, saved;
    };
    for (const Case &c : {Case{dir() + u"/mine"_s, dir() + u"/mine.xlsx"_s},
                          Case{dir() + u"/Other.XLSX"_s, dir() + u"/Other.XLSX"_s}}) {
        prompts.save_files.push_back(c.typed);
        button(d, u"Download Sample Template…"_s)->click();
        EXPECT_EQ(prompts.last().kind, u"information"_s);
        EXPECT_EQ(prompts.last().title, u"Template Saved"_s);
        EXPECT_EQ(prompts.last().text, u"Saved to:\n"_s + c.saved);
        EXPECT_TRUE(QFile::exists(c.saved));
    }
    // The file it wrote imports as the template.
    const auto result = bulk_import::import_suppliers_from_excel(dir() + u"/mine.xlsx"_s);
    // The template carries one sample supplier row below its headers, and importing it creates
    // that supplier.
    EXPECT_EQ(result.created, 1);

    // A folder that does not exist.
    prompts.save_files.push_back(dir() + u"/no such folder/t.xlsx"_s);
    button(d, u"Download Sample Template…"_s)->click();
    EXPECT_EQ(prompts.last().kind, u"critical"_s);
    EXPECT_EQ(prompts.last().title, u"Error"_s);
    EXPECT_TRUE(prompts.last().text.startsWith(u"Could not save template:\n"_s))
        << prompts.last().text.toStdString();
    // The text must be longer than the prefix, so a message that gives no reason fails here.
    EXPECT_GT(prompts.last().text.size(), QString(u"Could not save template:\n"_s).size());
    EXPECT_TRUE(prompts.all_used());
}

// From the products tab: each import's results, its failures, and the reloaded tables.
TEST_F(BulkImportDialogTest, ProductsTabImportsAndReloadsItsTables)
{
    // Holds inventory.manage as well as inventory.view; with the view grant alone the button
    // looked up below is not there.
    const User user = make_user(u"Mo"_s, u"manager"_s, {u"inventory.view"_s, u"inventory.manage"_s});
    InventoryWindow w(user);
    QPushButton *open = button(*w.tabs()->widget(0), u"Bulk Import…"_s);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->styleSheet(), u"background-color: #6366f1;"_s);

    // Sheet rows count from the header, so A-2, which has an empty name, is row 3 in the results.
    // A-3 is inactive but valid, which leaves two products created.
    const QString good = workbook({PRODUCT_HEADERS_ROW,
                                   u"['A-1', '111', 'Apple', 'Fruit', 1, 2, 'Yes']"_s,
                                   u"['A-2', None, '', 'Fruit', 1, 2, 'Yes']"_s,
                                   u"['A-3', None, 'Avocado', 'Fruit', 1, 2, 'No']"_s});
    const QString missing = workbook({u"['SKU', 'Name']"_s, u"['B-1', 'Bean']"_s});
    // A new SKU with the barcode of A-1: the SKU matches no product, so the row is inserted and
    // breaks the unique barcode. Its category, Berries, is new as well, which lets the end of the
    // test see whether a failed import leaves anything behind.
    const QString clash = workbook({PRODUCT_HEADERS_ROW,
                                    u"['C-1', '111', 'Cherry', 'Berries', 1, 2, 'Yes']"_s});
    const QString not_a_workbook = dir() + u"/plain.xlsx"_s;
    {
        // The inner scope closes the file, so its text is on disk before the import opens it.
        QFile f(not_a_workbook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SKU,Name\n");
    }

    // Runs while open->click() below is still waiting on the dialog. It captures the workbooks by
    // reference, which holds because they live until the end of the test.
    prompts.dialogs.push_back([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Bulk Import Products"_s);
        EXPECT_EQ(static_cast<BulkImportDialog &>(d).template_filename(),
                  u"Products_Import_Template.xlsx"_s);
        // Cancelled: nothing.
        prompts.open_files.push_back(QString());
        button(d, u"Import From Excel…"_s)->click();
        EXPECT_EQ(prompts.last().kind, u"open_file"_s);
        EXPECT_EQ(prompts.last().title, u"Select Excel File"_s);
        EXPECT_EQ(prompts.last_filter, u"Excel Files (*.xlsx)"_s);
        EXPECT_TRUE(results(d).isEmpty());

        import_file(d, good);
        EXPECT_EQ(prompts.last().kind, u"information"_s);
        EXPECT_EQ(prompts.last().title, u"Import Complete"_s);
        EXPECT_EQ(prompts.last().text, u"Created: 2   Updated: 0"_s);
        // Kept in a variable because each failed import below has to leave exactly this text in
        // the results.
        const QString first = u"Created: 2\nUpdated: 0\n\n1 row(s) had problems and were "
                              u"skipped:\nRow 3: missing Name, skipped."_s;
        EXPECT_EQ(results(d), first);

        // Failures leave the results as they were.
        struct Failure {
            QString file;
            QString text; // the message, or its start
        };
        // The three fail at different stages: on the headers, while saving to the database, and on
        // opening the file.
        for (const Failure &f :
             {Failure{missing, u"Missing required column(s): cost price, sale price"_s},
              Failure{clash, u"Import failed while saving: UNIQUE constraint failed: "
                             u"products.barcode"_s},
              Failure{not_a_workbook, u"Unexpected error:\nThe file is not an Excel workbook"_s}}) {
            import_file(d, f.file);
            EXPECT_EQ(prompts.last().kind, u"critical"_s);
            EXPECT_EQ(prompts.last().title, u"Import Failed"_s);
            EXPECT_TRUE(prompts.last().text.startsWith(f.text)) << prompts.last().text.toStdString();
            EXPECT_EQ(results(d), first);
        }

        // Again: every row an update, and no errors text.
        import_file(d, workbook({PRODUCT_HEADERS_ROW,
                                 u"['A-1', '111', 'Apple', 'Fruit', 1, 2.5, 'Yes']"_s}));
        EXPECT_EQ(prompts.last().text, u"Created: 0   Updated: 1"_s);
        // The skipped row of the first import is not mentioned any more: a successful import
        // replaces the earlier results.
        EXPECT_EQ(results(d), u"Created: 0\nUpdated: 1\n\nNo errors."_s);

        // A number that cannot be read: the row is imported with 0 there, and the cell is
        // listed apart from the skipped rows.
        import_file(d, workbook({PRODUCT_HEADERS_ROW,
                                 u"['A-1', '111', 'Apple', 'Fruit', '1,50', 2.5, 'Yes']"_s}));
        // '1,50' is text with a comma. The row still counts as updated and its sale price stays
        // 2.5, while the results name the cell by sheet row and column.
        EXPECT_EQ(results(d), u"Created: 0\nUpdated: 1\n\nNo errors.\n\n1 value(s) were not "
                              u"numbers and were imported as 0:\nRow 2: '1,50' in Cost Price is "
                              u"not a number; imported as 0."_s);
        // Ends the dialog so that the click which opened it can return.
        d.reject();
    });
    open->click();
    EXPECT_TRUE(prompts.all_used());
    // Avocado is listed although it is inactive, while the row without a name and the failed
    // Cherry are absent.
    EXPECT_EQ(column(w.products_table(), 2), (QStringList{u"Apple"_s, u"Avocado"_s}));
    // Apple shows 2.50 from the later updates and Avocado still has the 2.00 of the first import.
    EXPECT_EQ(column(w.products_table(), 5), (QStringList{u"Rs. 2.50"_s, u"Rs. 2.00"_s}));
    // Berries is missing, so the import that failed on the barcode did not keep the category it
    // needed.
    EXPECT_EQ(column(w.categories_table(), 1), QStringList{u"Fruit"_s});
    EXPECT_EQ(open_session_count(), 0);
}

// Imports one supplier through the screen, then removes the user's grant behind the open window
// and clicks the same button again.
TEST_F(BulkImportDialogTest, SuppliersScreenImportsAndChecksTheGrant)
{
    User user = make_user(u"Sam"_s, u"manager"_s, {u"suppliers.manage"_s});
    SuppliersWindow w(user);
    QPushButton *open = button(w, u"Bulk Import…"_s);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->styleSheet(), u"background-color: #6366f1;"_s);
    // Two columns are enough for suppliers; the other fields are simply not in the sheet.
    const QString file = workbook({u"['Name', 'Phone']"_s, u"['Acme', '0300']"_s});
    prompts.dialogs.push_back([&](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Bulk Import Suppliers"_s);
        EXPECT_EQ(static_cast<BulkImportDialog &>(d).template_filename(),
                  u"Suppliers_Import_Template.xlsx"_s);
        import_file(d, file);
        EXPECT_EQ(prompts.last().text, u"Created: 1   Updated: 0"_s);
        d.reject();
    });
    open->click();
    EXPECT_EQ(column(w.table(), 0), QStringList{u"Acme"_s});
    EXPECT_EQ(column(w.table(), 2), QStringList{u"0300"_s});

    // The grant taken away since login: refused before any dialog opens.
    {
        // Committed, and in a scope of its own, so the session is gone and the change visible when
        // the screen next checks the grant.
        auto s = get_session();
        auto st = s.prepare("DELETE FROM user_permissions WHERE user_id = ?");
        dbmap::bind_all(st, user.id);
        st.exec();
        s.commit();
    }
    // Emptied so that the single call counted below must come from the second click. An opened
    // dialog would be recorded too, so one call means just the refusal.
    prompts.calls.clear();
    open->click();
    ASSERT_EQ(prompts.calls.size(), 1u);
    EXPECT_EQ(prompts.last().title, u"Access Denied"_s);
}

// Without inventory.manage there is no Bulk Import button, and the action does nothing.
TEST_F(BulkImportDialogTest, ProductsImportNeedsInventoryManage)
{
    InventoryWindow w(make_user(u"Viv"_s, u"cashier"_s, {u"inventory.view"_s}));
    EXPECT_FALSE(button_captions(*w.tabs()->widget(0)).contains(u"Bulk Import…"_s));
    // Called directly, as there is no button to click. Unlike the Suppliers screen, which answers
    // with Access Denied, this returns without any message.
    w.open_bulk_import();
    EXPECT_TRUE(prompts.calls.empty());
}

} // namespace
