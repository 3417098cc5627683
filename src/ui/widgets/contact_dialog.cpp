/*
 * Builds a contact form from a list of captions, keys and values, and turns the edits back into a
 * map. Each key is stored beside its line edit, so get_data() handles any number of fields without
 * knowing them.
 */
#include "ui/widgets/contact_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

ContactDialog::ContactDialog(QWidget *parent, const QString &title, const QString &name,
                             const QList<Text> &texts, bool active)
    : QDialog(parent)
{
    setWindowTitle(title);
    auto *form = new QFormLayout(this);
    name_edit_ = new QLineEdit;
    name_edit_->setText(name);
    form->addRow(u"Name"_s, name_edit_);
    for (const Text &t : texts) {
        auto *edit = new QLineEdit;
        // A null text shows as an empty box, and get_data() turns an empty box back into null, so
        // an untouched field keeps its null.
        edit->setText(t.value.value_or(QString()));
        form->addRow(t.caption, edit);
        field_edits_.append({t.key, edit});
    }
    active_check_ = new QCheckBox(u"Active"_s);
    active_check_->setChecked(active);
    form->addRow(active_check_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QVariantMap ContactDialog::get_data() const
{
    QVariantMap data{{u"name"_s, name_edit_->text().trimmed()},
                     {u"is_active"_s, active_check_->isChecked()}};
    for (const auto &[key, edit] : field_edits_) {
        const QString t = edit->text().trimmed();
        // Text of spaces alone also ends up null, since it is trimmed first.
        data.insert(key, t.isEmpty() ? QVariant() : QVariant(t));
    }
    return data;
}
