#include "ui/widgets/product_picker.h"
#include "ui/widgets/fields.h"

#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

ProductPicker::ProductPicker(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Sizing to the contents would measure every text of the list.
    size_combo_to(this, 28);
    model_ = new QStringListModel(this);
    setModel(model_);
    auto *list = new QListView(this);
    list->setUniformItemSizes(true);
    setView(list);

    auto *completer = new QCompleter(model_, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(12);
    if (auto *popup = qobject_cast<QListView *>(completer->popup()))
        popup->setUniformItemSizes(true);
    setCompleter(completer);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &ProductPicker::restore_text);
}

void ProductPicker::set_products(std::vector<purchasing::ProductChoice> products)
{
    products_ = std::move(products);
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(products_.size()));
    for (const auto &p : products_)
        texts << p.label();
    model_->setStringList(texts);
    setCurrentIndex(products_.empty() ? -1 : 0);
}

const purchasing::ProductChoice *ProductPicker::current_product() const
{
    const int i = currentIndex();
    if (i < 0 || i >= static_cast<int>(products_.size()))
        return nullptr;
    return &products_[static_cast<std::size_t>(i)];
}

void ProductPicker::restore_text()
{
    const int exact = findText(currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (exact >= 0) {
        setCurrentIndex(exact);
        return;
    }
    setEditText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
}
