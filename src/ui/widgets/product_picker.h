#pragma once

#include "services/purchasing/purchasing.h"

#include <QComboBox>

#include <QStringList>

#include <memory>
#include <vector>

class QStringListModel;

// The products a picker offers with the texts it shows for them ("{name} ({sku})"), in the same
// order. Shared: several pickers, one after another, can show one list built once.
struct ProductChoices {
    std::vector<purchasing::ProductChoice> products;
    QStringList labels;

    static std::shared_ptr<const ProductChoices> make(std::vector<purchasing::ProductChoice> list);
    // The same list with the changed products taken out and those still active put back in
    // their places, as they are now; the other products' texts are shared, not made again.
    std::shared_ptr<const ProductChoices> updated(const purchasing::ChoiceChanges &changes) const;
};

// A drop-down of products shown as "{name} ({sku})" that stays quick at 100,000 products: the
// texts sit in one list model filled at once, the popup lays out only what is in view, and the
// field is editable with a completer that filters the same texts as the user types (any part of
// the text, any case). Picking a completion chooses that product; text that matches no product
// falls back to the chosen one when editing ends.
class ProductPicker final : public QComboBox {
    Q_OBJECT
public:
    explicit ProductPicker(QWidget *parent = nullptr);

    void set_products(std::vector<purchasing::ProductChoice> products);
    // The same list shown without copying it: the texts are shared with the model.
    void set_products(std::shared_ptr<const ProductChoices> choices);
    const std::vector<purchasing::ProductChoice> &products() const { return choices_->products; }

    // The chosen product; nullptr when there is none.
    const purchasing::ProductChoice *current_product() const;

private:
    void restore_text();

    std::shared_ptr<const ProductChoices> choices_;
    QStringListModel *model_ = nullptr;
};
