#pragma once

#include "core/database/rows.h"
#include "services/contacts.h"
#include "ui/widgets/contact_dialog.h"
#include "ui/widgets/record_table_model.h"

#include <QByteArray>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QPushButton;
class QTableView;

// What tells one contact screen from another; every caption and message is built from it.
struct ContactScreen {
    QString title;       // "Customers": the screen's title
    QString noun;        // "Customer": "Add Customer", "Could not save customer: …"
    QString permission;  // re-checked by every action: "… permission to manage customers."
    QStringList columns; // table headers, Name first and Active last
};

// A contact screen (customers, suppliers): a title, a row of buttons ("Add {noun}", "Edit
// Selected", "Deactivate Selected"), and a table of every record, active or not, by name. No
// database session stays open while the editor is shown: the record is read, the session
// closed, the editor shown, and the change written in a new session.
class ContactListWindow : public QWidget
{
    Q_OBJECT
public:
    std::optional<int64_t> selected_id() const;
    QTableView *table() const { return table_; }

protected:
    ContactListWindow(const User &user, const ContactScreen &screen, QWidget *parent);

    // A further button after the three; its action runs guarded.
    QPushButton *add_action_button(const QString &caption, const char *context,
                                   std::function<void()> action);
    // True when the user still holds the screen's permission; else the refusal is shown.
    bool allowed();

    void load();
    void add_record();
    void edit_record();
    void deactivate_record();

    // The kind's own reads and writes.
    virtual void fill(RecordRows &rows) = 0;
    // The editor in add mode (no id) or on the stored record; null when that record is gone.
    virtual std::unique_ptr<ContactDialog> editor(std::optional<int64_t> id) = 0;
    virtual void create(const QVariantMap &data) = 0;
    virtual void update(int64_t id, const QVariantMap &data) = 0;
    virtual void deactivate(int64_t id) = 0;

private:
    void save(const std::function<void()> &write);

    User user_;
    ContactScreen screen_;
    // "add customer", "edit customer", "deactivate customer": what an error printed to the
    // console says was being done.
    std::array<QByteArray, 3> contexts_;
    QBoxLayout *buttons_ = nullptr;
    QTableView *table_ = nullptr;
    RecordTableModel *model_ = nullptr;
};

// The screen for one row type: `Dialog` is that kind's editor, built from the parent and an
// optional record; `shown` are the table's cells between Name and Active.
template <class Row, class Dialog> class ContactBookWindow : public ContactListWindow
{
protected:
    ContactBookWindow(const User &user, const ContactScreen &screen, QList<OptText Row::*> shown,
                      QWidget *parent)
        : ContactListWindow(user, screen, parent), shown_(std::move(shown))
    {
    }

    void fill(RecordRows &rows) override
    {
        for (const Row &r : ContactRecords<Row>::list()) {
            rows.add_row(r.id).add(r.name);
            for (OptText Row::*member : shown_)
                rows.add((r.*member).value_or(QString()));
            rows.add(r.is_active.value_or(true) ? u"Yes" : u"No");
        }
    }
    std::unique_ptr<ContactDialog> editor(std::optional<int64_t> id) override
    {
        if (!id)
            return std::make_unique<Dialog>(this);
        const auto record = ContactRecords<Row>::find(*id);
        return record ? std::make_unique<Dialog>(this, record) : nullptr;
    }
    void create(const QVariantMap &data) override { ContactRecords<Row>::create(data); }
    void update(int64_t id, const QVariantMap &data) override
    {
        ContactRecords<Row>::update(id, data);
    }
    void deactivate(int64_t id) override { ContactRecords<Row>::deactivate(id); }

private:
    QList<OptText Row::*> shown_;
};
