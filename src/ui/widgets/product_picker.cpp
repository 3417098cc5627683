/*
 * Builds lists of products with their labels and binds one list at a time to an editable combo
 * box. A list is made whole from products, or derived from an older list by a merge, and is held
 * through a shared pointer to const. The combo's index doubles as the index into the products, so
 * labels and products must keep the same length and order.
 */
#include "ui/widgets/product_picker.h"
#include "ui/widgets/fields.h"

#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>

#include <algorithm>
#include <unordered_set>

std::shared_ptr<const ProductChoices>
ProductChoices::make(std::vector<purchasing::ProductChoice> list)
{
    auto choices = std::make_shared<ProductChoices>();
    choices->labels.reserve(static_cast<qsizetype>(list.size()));
    for (const auto &p : list)
        choices->labels << p.label();
    choices->products = std::move(list);
    return choices;
}

std::shared_ptr<const ProductChoices>
ProductChoices::updated(const purchasing::ChoiceChanges &changes) const
{
    // An id in `ids` but absent from `now` drops out of the list. One in `now` but missing from
    // `ids` would appear twice if the old list held it.
    const std::unordered_set<int64_t> changed(changes.ids.begin(), changes.ids.end());
    std::vector<std::size_t> kept;
    kept.reserve(products.size());
    for (std::size_t i = 0; i < products.size(); ++i)
        if (!changed.contains(products[i].id))
            kept.push_back(i);
    // Where each product as it is now goes among those kept: found by halving, since comparing
    // in the list's order costs each name's bytes.
    const auto before = [this](std::size_t i, const purchasing::ProductChoice &p) {
        // The halving needs the old list to be in choice_before() order already.
        return purchasing::choice_before(products[i], p);
    };
    // place[n] counts the kept products that go before now[n]: with A, C, E kept and B, F coming
    // in, it is 1 and 3.
    std::vector<std::size_t> place(changes.now.size());
    for (std::size_t n = 0; n < changes.now.size(); ++n)
        place[n] = std::size_t(std::lower_bound(kept.begin(), kept.end(), changes.now[n], before) -
                               kept.begin());
    auto out = std::make_shared<ProductChoices>();
    out->products.reserve(kept.size() + changes.now.size());
    out->labels.reserve(qsizetype(kept.size() + changes.now.size()));
    std::size_t n = 0;
    // k runs one past the last kept product, so that F at place 3 still goes in. n only moves
    // forward, so `now` must be in choice_before() order too: a place smaller than k would never
    // match.
    for (std::size_t k = 0; k <= kept.size(); ++k) {
        for (; n < changes.now.size() && place[n] == k; ++n) {
            out->products.push_back(changes.now[n]);
            out->labels << changes.now[n].label();
        }
        if (k < kept.size()) {
            out->products.push_back(products[kept[k]]);
            out->labels << labels[qsizetype(kept[k])];
        }
    }
    return out;
}

ProductPicker::ProductPicker(QWidget *parent)
    : QComboBox(parent), choices_(std::make_shared<const ProductChoices>())
{
    setEditable(true);
    // An inserted entry would have a label in the model but no product at its index.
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
    set_products(ProductChoices::make(std::move(products)));
}

void ProductPicker::set_products(std::shared_ptr<const ProductChoices> choices)
{
    // Letting go of the old list may free it, so pointers from current_product() and references
    // from products() must not be kept across this call.
    choices_ = std::move(choices);
    model_->setStringList(choices_->labels);
    setCurrentIndex(choices_->products.empty() ? -1 : 0);
}

const purchasing::ProductChoice *ProductPicker::current_product() const
{
    const int i = currentIndex();
    if (i < 0 || i >= static_cast<int>(choices_->products.size()))
        return nullptr;
    return &choices_->products[static_cast<std::size_t>(i)];
}

void ProductPicker::restore_text()
{
    // The whole label must match, case included, for typed text to choose a product.
    const int exact = findText(currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (exact >= 0) {
        setCurrentIndex(exact);
        return;
    }
    setEditText(currentIndex() >= 0 ? itemText(currentIndex()) : QString());
}
