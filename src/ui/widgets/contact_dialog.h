#pragma once

#include "core/database/rows.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

#include <optional>
#include <utility>

class QCheckBox;
class QLineEdit;

// One optional text field of a contact editor: its form caption, its column name and the
// member of the record that holds it.
template <class Row> struct ContactField {
    QString caption;
    QString key;
    OptText Row::*member;
};

// The modal editor of a contact (a customer, a supplier): a "Name" row, one row per further
// text field, a whole-row check box "Active" and the standard Save and Cancel buttons. Add mode
// without a record, edit mode with the record as read by the caller. It validates nothing; the
// caller checks get_data() after Save.
class ContactDialog : public QDialog
{
    Q_OBJECT
public:
    // `noun` names the kind ("Customer"): the title is "Add {noun}" or "Edit {noun}".
    template <class Row>
    ContactDialog(QWidget *parent, const QString &noun, const QList<ContactField<Row>> &fields,
                  const std::optional<Row> &record)
        : ContactDialog(parent, (record ? QStringLiteral("Edit ") : QStringLiteral("Add ")) + noun,
                        record ? record->name : QString(), texts_of(fields, record),
                        record ? record->is_active.value_or(true) : true)
    {
    }

    // name (trimmed, may be empty), each further field (trimmed, null when empty), is_active.
    QVariantMap get_data() const;

private:
    // Caption, column name and stored text of each further field.
    struct Text {
        QString caption;
        QString key;
        OptText value;
    };

    ContactDialog(QWidget *parent, const QString &title, const QString &name,
                  const QList<Text> &texts, bool active);

    template <class Row>
    static QList<Text> texts_of(const QList<ContactField<Row>> &fields,
                                const std::optional<Row> &record)
    {
        QList<Text> out;
        for (const auto &f : fields)
            out.append({f.caption, f.key, record ? (*record).*(f.member) : std::nullopt});
        return out;
    }

    QLineEdit *name_edit_ = nullptr;
    QList<std::pair<QString, QLineEdit *>> field_edits_;
    QCheckBox *active_check_ = nullptr;
};
