#pragma once

#include "services/purchasing/purchasing.h"

#include <QComboBox>

#include <vector>

class QStringListModel;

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
    const std::vector<purchasing::ProductChoice> &products() const { return products_; }

    // The chosen product; nullptr when there is none.
    const purchasing::ProductChoice *current_product() const;

private:
    void restore_text();

    std::vector<purchasing::ProductChoice> products_;
    QStringListModel *model_ = nullptr;
};
