/*
 * Imports products and suppliers from a spreadsheet. The sheet is read and its headers checked
 * first; then one session covers the whole import, with a savepoint for each row. Rows are matched
 * to stored records, by SKU for products and by name for suppliers, and update or insert
 * accordingly. Name maps, loaded once per import, turn names into ids and must follow each row's
 * fate, keeping or dropping the names it added. Nothing is stored for good until the final commit.
 */
#include "services/catalogue/bulk_import.h"

#include "core/database/mapper.h"
#include "core/database/session.h"
#include "services/catalogue/import_rows.h"


#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace bulk_import {

namespace {

// The fields of each import, in its template's order.
enum ProductField { SKU, BARCODE, NAME, CATEGORY, SUPPLIER, UNIT, COST, SALE, TAX, DISCOUNT,
                    REORDER };
// The enumerators serve as column positions in the layouts below, so their order must match the
// headers. Each layout has one more column at its end, the yes/no one, which has no enumerator and
// is read through RowValues::yes.
enum SupplierField { S_NAME, CONTACT, PHONE, EMAIL, ADDRESS };

const Layout &product_layout()
{
    using enum Rule;
    // Built on first use and shared afterwards. The rules pair up with the headers by position:
    // six text columns, five numbers, then the yes/no.
    static const Layout layout(PRODUCT_HEADERS(), {Text, Text, Text, Text, Text, Text, Number,
                                                   Number, Number, Number, Number, YesNo});
    return layout;
}

const Layout &supplier_layout()
{
    using enum Rule;
    static const Layout layout(SUPPLIER_HEADERS(), {Text, Text, Text, Text, Text, YesNo});
    return layout;
}

QString error_text(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Names (lower-cased) of categories, suppliers or units to their ids. Names added by a row are
// remembered until the row is saved, so that a row rolled back takes its names with it.
class NameMap {
public:
    // `sql` must select the id first and the name second. Where stored names differ only in case,
    // the later row wins: with "Drinks" as id 3 and "drinks" as id 7, ordered by id, both are
    // found as 7.
    NameMap(Session &s, const char *sql)
    {
        auto st = s.prepare(sql);
        while (st.executeStep()) {
            QString name;
            dbmap::read_value(st.getColumn(1), name);
            ids_.insert(name.toLower(), st.getColumn(0).getInt64());
        }
    }

    OptInt find(const QString &name) const
    {
        const auto it = ids_.constFind(name.toLower());
        return it == ids_.constEnd() ? OptInt() : OptInt(*it);
    }

    void add(const QString &name, int64_t id)
    {
        const QString key = name.toLower();
        ids_.insert(key, id);
        pending_.push_back(key);
    }

    // The id of the record of that name, created through `create` when there is none; nothing
    // for an empty name.
    template <class Create>
    OptInt resolve(const QString &name, Create &&create)
    {
        if (name.isEmpty())
            return std::nullopt;
        if (const OptInt id = find(name))
            return id;
        // The record is created before the name is added, so a failed insert leaves no name
        // pointing at a missing record.
        const int64_t id = create(name);
        add(name, id);
        return id;
    }

    void keep_row() { pending_.clear(); }
    // Removing the keys is enough to restore the map: names are added only after find() came back
    // empty, so no earlier id was overwritten.
    void forget_row()
    {
        for (const QString &key : pending_)
            ids_.remove(key);
        pending_.clear();
    }

private:
    QHash<QString, int64_t> ids_;
    std::vector<QString> pending_;
};

// A row is written inside a savepoint. A row refused by a constraint, or a failure that ended
// the transaction, fails the import; any other failure skips the row, leaving nothing of it.
struct SaveFailure {
    QString error;
};

// Runs `write` for one row; it returns true for a new record and false for an updated one. Counts
// and number notes are added after the row's commit, so a row that failed never shows up in them.
template <class Write>
void import_row(const ImportRows &sheet, const RowValues &values, ImportResult &result,
                std::vector<NameMap *> maps, Write &&write)
{
    const int row = values.row;
    auto forget = [&] {
        for (NameMap *m : maps)
            m->forget_row();
    };
    // Opened inside the import's session, so its commit ends this row's savepoint and not the
    // import. It is declared outside the try because the handler below still asks it about the
    // transaction; leaving without a commit undoes the row.
    Session row_session;
    try {
        const bool created = write();
        row_session.commit();
        for (NameMap *m : maps)
            m->keep_row();
        ++(created ? result.created : result.updated);
        result.notes << sheet.number_notes(values);
    } catch (const DbError &e) {
        forget();
        // Once the surrounding transaction is gone, the earlier rows are gone with it, so carrying
        // on would report rows that are no longer there. SaveFailure is not a std::exception and
        // passes up to run_import.
        if (e.is_constraint() || !row_session.in_transaction())
            throw SaveFailure{error_text(e)};
        result.errors << u"Row %1: %2"_s.arg(row).arg(error_text(e));
    } catch (const std::exception &e) {
        forget();
        result.errors << u"Row %1: %2"_s.arg(row).arg(error_text(e));
    }
}

// Tells the progress that the data rows before this sheet row are done (the last sheet row
// plus one: all of them).
void tell(const Progress &progress, const ImportRows &sheet, int row)
{
    // Row 1 holds the headers and data starts at row 2. With a last row of 11 there are 10 data
    // rows: row 2 reports 0 of 10, and row 12 reports 10 of 10.
    if (progress)
        progress(row - 2, sheet.last_row() - 1);
}

// Hands over each data row holding values, in sheet order, having told the progress of it and
// of the empty rows before it.
template <class Handle>
void for_each_row(const ImportRows &sheet, const Progress &progress, Handle &&handle)
{
    // With values in rows 2 and 5 and a last row of 6, it tells 2, handles 2, tells 3, 4 and 5,
    // handles 5, then tells 6.
    int row = 2;
    const auto tell_up_to = [&](int last) {
        for (; row <= last; ++row)
            tell(progress, sheet, row);
    };
    for (const RowValues &v : sheet.rows()) {
        tell_up_to(v.row);
        handle(v);
    }
    tell_up_to(sheet.last_row());
}

// Runs the import's writes in one session and commits them; a save failure rolls everything
// back and becomes the import error.
template <class Body>
ImportResult run_import(const ImportRows &sheet, const Progress &progress, Body &&body)
{
    ImportResult result;
    try {
        auto session = get_session();
        body(session, result);
        // The full count is reported while the commit is still to come, so it does not yet mean
        // that the data is stored.
        tell(progress, sheet, sheet.last_row() + 1);
        session.commit();
    } catch (const SaveFailure &f) {
        throw ImportError((u"Import failed while saving: "_s + f.error).toStdString());
    } catch (const DbError &e) {
        // Catches database errors from outside the single rows, such as loading the names,
        // preparing the statements or the final commit.
        throw ImportError(std::string("Import failed while saving: ") + e.what());
    }
    return result;
}

} // namespace

// Wraps the text in a text cell so that it goes through the same parsing as a sheet's cells; text
// that gives no number becomes 0.
double number_from_text(const QString &text)
{
    xlsx::Cell c;
    c.type = xlsx::Cell::Type::Text;
    c.text = text;
    return number_of(c).value_or(0.0);
}

bool yes_no_from_text(const QString &text)
{
    // Case and surrounding blanks do not matter: " YES " is a yes. Anything not listed, such as
    // "no" or "2", is a no.
    const QString t = text.trimmed().toLower();
    // A blank cell counts as empty, as the template's notes say ("blank = ... Yes").
    return t.isEmpty() || t == u"yes"_s || t == u"y"_s || t == u"true"_s || t == u"1"_s;
}

ImportResult import_products_from_excel(const QString &path, const Progress &progress)
{
    return import_products_with_limit(path, MAX_IMPORT_ROWS, progress);
}

ImportResult import_suppliers_from_excel(const QString &path, const Progress &progress)
{
    return import_suppliers_with_limit(path, MAX_IMPORT_ROWS, progress);
}

ImportResult import_products_with_limit(const QString &path, int max_rows,
                                        const Progress &progress)
{
    ImportRows sheet(product_layout(), max_rows, [](const ImportRows &h) {
        // All missing columns are gathered before throwing, so the user sees them in one message.
        QStringList missing;
        for (const int f : {SKU, NAME, COST, SALE})
            if (!h.has(f))
                missing << product_layout().headers[f];
        if (!missing.isEmpty())
            throw ImportError(
                (u"Missing required column(s): "_s + missing.join(u", "_s)).toStdString());
    });
    // Read before the session is opened, so a file that is refused here never touches the
    // database.
    sheet.read(path);

    return run_import(sheet, progress, [&](Session &s, ImportResult &result) {
        NameMap categories(s, "SELECT id, name FROM categories ORDER BY id");
        NameMap suppliers(s, "SELECT id, name FROM suppliers ORDER BY id");
        NameMap units(s, "SELECT id, name FROM units ORDER BY id");
        const auto new_category = [&](const QString &name) {
            Category c{0, name};
            return dbmap::insert(s, c);
        };
        const auto new_supplier = [&](const QString &name) {
            Supplier sup;
            sup.name = name;
            sup.is_active = true;
            return dbmap::insert(s, sup);
        };
        const auto new_unit = [&](const QString &name) {
            Unit u{0, name, std::nullopt};
            return dbmap::insert(s, u);
        };

        // Prepared once: a file can hold many thousands of rows.
        auto find = s.prepare("SELECT id FROM products WHERE sku = ?");
        // Parameters 1 to 12 come in the same order in both statements, so one run of binds serves
        // either. A new product starts with no stock and no picture; the update names neither
        // column and leaves them as they are.
        auto insert = s.prepare(
            "INSERT INTO products (sku, barcode, name, category_id, preferred_supplier_id, "
            "unit_id, cost_price, sale_price, tax_rate, discount_percent, reorder_level, "
            "is_active, stock_qty, image_path) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.0, NULL)");
        auto update = s.prepare(
            "UPDATE products SET sku = ?, barcode = ?, name = ?, category_id = ?, "
            "preferred_supplier_id = ?, unit_id = ?, cost_price = ?, sale_price = ?, "
            "tax_rate = ?, discount_percent = ?, reorder_level = ?, is_active = ? WHERE id = ?");

        for_each_row(sheet, progress, [&](const RowValues &r) {
            const QString sku = sheet.text(r, SKU);
            // A row without a SKU is passed over silently, whereas one with a SKU but no name is
            // reported.
            if (sku.isEmpty())
                return;
            const QString name = sheet.text(r, NAME);
            if (name.isEmpty()) {
                result.errors << u"Row %1: missing Name, skipped."_s.arg(r.row);
                return;
            }
            import_row(sheet, r, result, {&categories, &suppliers, &units}, [&] {
                // Categories, suppliers and units missing from the database are created within the
                // row's savepoint, so they vanish with the row if it fails.
                const OptInt category = categories.resolve(sheet.text(r, CATEGORY), new_category);
                const OptInt supplier = suppliers.resolve(sheet.text(r, SUPPLIER), new_supplier);
                const OptInt unit = units.resolve(sheet.text(r, UNIT), new_unit);

                find.reset();
                dbmap::bind_all(find, sku);
                // Earlier rows of the same import are visible here: a SKU listed twice is inserted
                // the first time and updated the second, counting once as created and once as
                // updated.
                const bool existing = find.executeStep();
                const int64_t existing_id = existing ? find.getColumn(0).getInt64() : 0;
                // The id was copied out above because the result row cannot be read after the
                // reset.
                find.reset();

                Statement &st = existing ? update : insert;
                // Needed although a reset follows exec(): when an earlier row's exec() threw, that
                // later reset was skipped.
                st.reset();
                dbmap::bind_all(st, sku);
                dbmap::bind_value(st, 2, sheet.optional_text(r, BARCODE));
                dbmap::bind_value(st, 3, name);
                dbmap::bind_value(st, 4, category);
                dbmap::bind_value(st, 5, supplier);
                dbmap::bind_value(st, 6, unit);
                // COST lands on parameter 7 and REORDER on 11, which leaves 12 for the yes/no
                // flag.
                int column = 7;
                for (const int f : {COST, SALE, TAX, DISCOUNT, REORDER})
                    dbmap::bind_value(st, column++, sheet.number(r, f));
                dbmap::bind_value(st, 12, r.yes);
                if (existing)
                    dbmap::bind_value(st, 13, existing_id);
                st.exec();
                st.reset();
                return !existing;
            });
        });
    });
}

ImportResult import_suppliers_with_limit(const QString &path, int max_rows,
                                         const Progress &progress)
{
    ImportRows sheet(supplier_layout(), max_rows, [](const ImportRows &h) {
        if (!h.has(S_NAME))
            throw ImportError("Missing required column: Name");
    });
    sheet.read(path);

    return run_import(sheet, progress, [&](Session &s, ImportResult &result) {
        NameMap suppliers(s, "SELECT id, name FROM suppliers ORDER BY id");
        auto insert = s.prepare("INSERT INTO suppliers (name, contact_person, phone, email, "
                                "address, is_active) VALUES (?, ?, ?, ?, ?, ?) RETURNING id");
        auto update = s.prepare("UPDATE suppliers SET name = ?, contact_person = ?, phone = ?, "
                                "email = ?, address = ?, is_active = ? WHERE id = ?");
        for_each_row(sheet, progress, [&](const RowValues &r) {
            const QString name = sheet.text(r, S_NAME);
            // A row without a name is skipped without a message.
            if (name.isEmpty())
                return;
            import_row(sheet, r, result, {&suppliers}, [&] {
                // Shared by both statements, whose first six parameters are the same; the update's
                // seventh, the id, is bound separately.
                const auto bind = [&](Statement &st) {
                    st.reset();
                    dbmap::bind_all(st, name, sheet.optional_text(r, CONTACT),
                                    sheet.optional_text(r, PHONE), sheet.optional_text(r, EMAIL),
                                    sheet.optional_text(r, ADDRESS), r.yes);
                };
                // Names added by earlier rows are found too, so a supplier listed twice is created
                // once and then updated.
                const OptInt id = suppliers.find(name);
                if (id) {
                    // Matched ignoring case: the stored name takes the file's form.
                    bind(update);
                    dbmap::bind_value(update, 7, *id);
                    update.exec();
                    update.reset();
                } else {
                    bind(insert);
                    const int64_t added = dbmap::run_returning_id(insert);
                    insert.reset();
                    // The new id is remembered for later rows, but stays pending until this row's
                    // savepoint is committed.
                    suppliers.add(name, added);
                }
                const bool created = !id;
                return created;
            });
        });
    });
}

} // namespace bulk_import
