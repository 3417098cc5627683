#pragma once

// Small helpers for driving the Inventory screen and the product editor as a user would: find
// a form field by its label, a button by its caption, and write rows straight into pos.db.

#include "core/database/mapper.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace inventory_test {

// The field of the dialog's form row with this label.
template <class Field>
Field *form_field(QWidget &dialog, const QString &label)
{
    for (auto *form : dialog.findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            auto *label_item = form->itemAt(row, QFormLayout::LabelRole);
            auto *field_item = form->itemAt(row, QFormLayout::FieldRole);
            auto *text = label_item ? qobject_cast<QLabel *>(label_item->widget()) : nullptr;
            if (text && text->text() == label && field_item)
                return qobject_cast<Field *>(field_item->widget());
        }
    }
    ADD_FAILURE() << "no form row " << label.toStdString();
    return nullptr;
}

// The labels of the dialog's form rows, in order (a whole-row widget shows as its text).
inline QStringList form_labels(QWidget &dialog)
{
    QStringList out;
    for (auto *form : dialog.findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            if (auto *item = form->itemAt(row, QFormLayout::LabelRole))
                out << qobject_cast<QLabel *>(item->widget())->text();
            else if (auto *span = form->itemAt(row, QFormLayout::SpanningRole))
                out << qobject_cast<QAbstractButton *>(span->widget())->text();
        }
    }
    return out;
}

// The button under a widget with this caption (absent buttons are never created).
inline QPushButton *button(QWidget &parent, const QString &caption)
{
    for (auto *b : parent.findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    ADD_FAILURE() << "no button " << caption.toStdString();
    return nullptr;
}

inline QStringList button_captions(QWidget &parent)
{
    QStringList out;
    for (auto *b : parent.findChildren<QPushButton *>())
        out << b->text();
    return out;
}

inline QStringList combo_items(QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

inline void set_text(QWidget &d, const QString &label, const QString &text)
{
    form_field<QLineEdit>(d, label)->setText(text);
}

inline void set_value(QWidget &d, const QString &label, double value)
{
    form_field<QDoubleSpinBox>(d, label)->setValue(value);
}

inline void choose(QWidget &d, const QString &label, const QString &item)
{
    auto *combo = form_field<QComboBox>(d, label);
    const int i = combo->findText(item);
    ASSERT_GE(i, 0) << item.toStdString();
    combo->setCurrentIndex(i);
}

inline void press_save(QDialog &d)
{
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
}

inline void press_cancel(QDialog &d)
{
    d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
}

inline int64_t count(const std::string &sql)
{
    auto s = get_session();
    return dbmap::scalar<int64_t>(s, sql).value_or(-1);
}

inline Product insert_product(const QString &sku, const QString &name, Product p = {})
{
    auto s = get_session();
    p.sku = sku;
    p.name = name;
    dbmap::insert(s, p);
    s.commit();
    return p;
}

inline Product load_product(int64_t id)
{
    auto s = get_session();
    return dbmap::find<Product>(s, id).value_or(Product{});
}

template <class Row>
Row insert_row(Row row)
{
    auto s = get_session();
    dbmap::insert(s, row);
    s.commit();
    return row;
}

// The stored tiers of a product in the order they were written.
inline std::vector<std::pair<double, double>> stored_tiers(int64_t product_id)
{
    auto s = get_session();
    std::vector<std::pair<double, double>> out;
    for (const auto &t :
         dbmap::select<VolumePricingTier>(s, "WHERE product_id = ? ORDER BY id", product_id))
        out.emplace_back(t.min_qty, t.unit_price);
    return out;
}

} // namespace inventory_test
