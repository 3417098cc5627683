#include "services/catalogue/bulk_import.h"

#include "core/database/mapper.h"
#include "core/database/session.h"
#include "services/files/xlsx_reader.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace bulk_import {

namespace {

using xlsx::Cell;
using xlsx::Sheet;

const Cell NO_CELL;

// Header text (trimmed, lower-cased) to its column; the rightmost of equal headers wins.
class HeaderMap {
public:
    explicit HeaderMap(const Sheet &sheet)
    {
        for (int c = 1; c <= sheet.last_column(); ++c) {
            const Cell &cell = sheet.cell(1, c);
            if (!cell.is_empty())
                columns_.insert(cell.as_text().trimmed().toLower(), c);
        }
    }
    // 0 when the header is absent: such a column reads as empty on every row.
    int operator[](const QString &header) const { return columns_.value(header, 0); }
    bool has(const QString &header) const { return columns_.contains(header); }

private:
    QHash<QString, int> columns_;
};

// The cells of one data row, read by the value rules.
class RowCells {
public:
    RowCells(const Sheet &sheet, int row) : sheet_(sheet), row_(row) {}

    const Cell &cell(int column) const
    {
        return column > 0 ? sheet_.cell(row_, column) : NO_CELL;
    }
    QString text(int column) const { return cell(column).as_text().trimmed(); }
    OptText optional_text(int column) const
    {
        QString t = text(column);
        return t.isEmpty() ? OptText() : OptText(std::move(t));
    }
    double number(int column) const
    {
        const Cell &c = cell(column);
        switch (c.type) {
        case Cell::Type::Empty:
            return 0.0;
        case Cell::Type::Number:
            return c.number;
        case Cell::Type::Boolean:
            return c.boolean ? 1.0 : 0.0;
        case Cell::Type::Text:
            break;
        }
        return number_from_text(c.text);
    }
    bool yes_no(int column) const
    {
        const Cell &c = cell(column);
        return c.is_empty() || yes_no_from_text(c.as_text());
    }

private:
    const Sheet &sheet_;
    int row_;
};

bool is_constraint(const SQLite::Exception &e)
{
    return (e.getErrorCode() & 0xff) == SQLITE_CONSTRAINT;
}

bool transaction_active(Session &s) { return sqlite3_get_autocommit(s.db().getHandle()) == 0; }

QString error_text(const std::exception &e) { return QString::fromUtf8(e.what()); }

// Names (lower-cased) of categories, suppliers or units to their ids. Names added by a row are
// remembered until the row is saved, so that a row rolled back takes its names with it.
class NameMap {
public:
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
        const int64_t id = create(name);
        add(name, id);
        return id;
    }

    void keep_row() { pending_.clear(); }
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

template <class Write>
void import_row(int row, ImportResult &result, std::vector<NameMap *> maps, Write &&write)
{
    auto forget = [&] {
        for (NameMap *m : maps)
            m->forget_row();
    };
    Session row_session;
    try {
        const bool created = write();
        row_session.commit();
        for (NameMap *m : maps)
            m->keep_row();
        ++(created ? result.created : result.updated);
    } catch (const SQLite::Exception &e) {
        forget();
        if (is_constraint(e) || !transaction_active(row_session))
            throw SaveFailure{error_text(e)};
        result.errors << u"Row %1: %2"_s.arg(row).arg(error_text(e));
    } catch (const std::exception &e) {
        forget();
        result.errors << u"Row %1: %2"_s.arg(row).arg(error_text(e));
    }
}

// Tells the progress that the data rows before this sheet row are done (the last sheet row
// plus one: all of them).
void tell(const Progress &progress, const Sheet &sheet, int row)
{
    if (progress)
        progress(row - 2, std::max(sheet.last_row() - 1, 0));
}

// Runs the import's writes in one session and commits them; a save failure rolls everything
// back and becomes the import error.
template <class Body>
ImportResult run_import(const Sheet &sheet, const Progress &progress, Body &&body)
{
    ImportResult result;
    try {
        auto session = get_session();
        body(session, result);
        tell(progress, sheet, sheet.last_row() + 1);
        session.commit();
    } catch (const SaveFailure &f) {
        throw ImportError((u"Import failed while saving: "_s + f.error).toStdString());
    } catch (const SQLite::Exception &e) {
        throw ImportError(std::string("Import failed while saving: ") + e.what());
    }
    return result;
}

} // namespace

double number_from_text(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool yes_no_from_text(const QString &text)
{
    const QString t = text.trimmed().toLower();
    // A blank cell counts as empty, as the template's notes say ("blank = ... Yes").
    return t.isEmpty() || t == u"yes"_s || t == u"y"_s || t == u"true"_s || t == u"1"_s;
}

ImportResult import_products_from_excel(const QString &path, const Progress &progress)
{
    const Sheet sheet = xlsx::read_active_sheet(path);
    const HeaderMap h(sheet);
    QStringList missing;
    for (const QString &required : {u"sku"_s, u"name"_s, u"cost price"_s, u"sale price"_s})
        if (!h.has(required))
            missing << required;
    if (!missing.isEmpty())
        throw ImportError((u"Missing required column(s): "_s + missing.join(u", "_s)).toStdString());

    const int c_sku = h[u"sku"_s], c_barcode = h[u"barcode"_s], c_name = h[u"name"_s],
              c_category = h[u"category"_s], c_supplier = h[u"supplier"_s], c_unit = h[u"unit"_s],
              c_cost = h[u"cost price"_s], c_sale = h[u"sale price"_s],
              c_tax = h[u"tax rate (%)"_s], c_discount = h[u"discount (%)"_s],
              c_reorder = h[u"reorder level"_s], c_active = h[u"active (yes/no)"_s];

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
        auto insert = s.prepare(
            "INSERT INTO products (sku, barcode, name, category_id, preferred_supplier_id, "
            "unit_id, cost_price, sale_price, tax_rate, discount_percent, reorder_level, "
            "is_active, stock_qty, image_path) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0.0, NULL)");
        auto update = s.prepare(
            "UPDATE products SET sku = ?, barcode = ?, name = ?, category_id = ?, "
            "preferred_supplier_id = ?, unit_id = ?, cost_price = ?, sale_price = ?, "
            "tax_rate = ?, discount_percent = ?, reorder_level = ?, is_active = ? WHERE id = ?");

        for (int row = 2; row <= sheet.last_row(); ++row) {
            tell(progress, sheet, row);
            const RowCells r(sheet, row);
            const QString sku = r.text(c_sku);
            if (sku.isEmpty())
                continue;
            const QString name = r.text(c_name);
            if (name.isEmpty()) {
                result.errors << u"Row %1: missing Name, skipped."_s.arg(row);
                continue;
            }
            import_row(row, result, {&categories, &suppliers, &units}, [&] {
                const OptInt category = categories.resolve(r.text(c_category), new_category);
                const OptInt supplier = suppliers.resolve(r.text(c_supplier), new_supplier);
                const OptInt unit = units.resolve(r.text(c_unit), new_unit);

                find.reset();
                dbmap::bind_all(find, sku);
                const bool existing = find.executeStep();
                const int64_t existing_id = existing ? find.getColumn(0).getInt64() : 0;
                find.reset();

                SQLite::Statement &st = existing ? update : insert;
                st.reset();
                dbmap::bind_all(st, sku);
                dbmap::bind_value(st, 2, r.optional_text(c_barcode));
                dbmap::bind_value(st, 3, name);
                dbmap::bind_value(st, 4, category);
                dbmap::bind_value(st, 5, supplier);
                dbmap::bind_value(st, 6, unit);
                dbmap::bind_value(st, 7, r.number(c_cost));
                dbmap::bind_value(st, 8, r.number(c_sale));
                dbmap::bind_value(st, 9, r.number(c_tax));
                dbmap::bind_value(st, 10, r.number(c_discount));
                dbmap::bind_value(st, 11, r.number(c_reorder));
                dbmap::bind_value(st, 12, r.yes_no(c_active));
                if (existing)
                    dbmap::bind_value(st, 13, existing_id);
                st.exec();
                st.reset();
                return !existing;
            });
        }
    });
}

ImportResult import_suppliers_from_excel(const QString &path, const Progress &progress)
{
    const Sheet sheet = xlsx::read_active_sheet(path);
    const HeaderMap h(sheet);
    if (!h.has(u"name"_s))
        throw ImportError("Missing required column: Name");
    const int c_name = h[u"name"_s], c_contact = h[u"contact person"_s], c_phone = h[u"phone"_s],
              c_email = h[u"email"_s], c_address = h[u"address"_s],
              c_active = h[u"active (yes/no)"_s];

    return run_import(sheet, progress, [&](Session &s, ImportResult &result) {
        NameMap suppliers(s, "SELECT id, name FROM suppliers ORDER BY id");
        auto insert = s.prepare("INSERT INTO suppliers (name, contact_person, phone, email, "
                                "address, is_active) VALUES (?, ?, ?, ?, ?, ?)");
        auto update = s.prepare("UPDATE suppliers SET name = ?, contact_person = ?, phone = ?, "
                                "email = ?, address = ?, is_active = ? WHERE id = ?");
        for (int row = 2; row <= sheet.last_row(); ++row) {
            tell(progress, sheet, row);
            const RowCells r(sheet, row);
            const QString name = r.text(c_name);
            if (name.isEmpty())
                continue;
            import_row(row, result, {&suppliers}, [&] {
                const auto bind = [&](SQLite::Statement &st) {
                    st.reset();
                    dbmap::bind_all(st, name, r.optional_text(c_contact),
                                    r.optional_text(c_phone), r.optional_text(c_email),
                                    r.optional_text(c_address), r.yes_no(c_active));
                };
                const OptInt id = suppliers.find(name);
                if (id) {
                    // Matched ignoring case: the stored name takes the file's form.
                    bind(update);
                    dbmap::bind_value(update, 7, *id);
                    update.exec();
                    update.reset();
                } else {
                    bind(insert);
                    insert.exec();
                    insert.reset();
                    suppliers.add(name, s.last_insert_id());
                }
                const bool created = !id;
                return created;
            });
        }
    });
}

} // namespace bulk_import
