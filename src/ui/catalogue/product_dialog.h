#pragma once

#include "core/database/rows.h"
#include "core/pricing.h"
#include "services/catalogue/catalogue.h"

#include <QDialog>
#include <QVariantMap>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QTableView;
class RecordTableModel;

// The modal product editor: add mode without a product, edit mode with the product as loaded
// by the caller and its tiers. It validates nothing; the caller checks get_data() after Save.
// An uploaded picture is copied into the product_images folder at once (and, where tills share
// a server, kept there for the other tills), and no picture file is ever deleted here (not on
// removal, replacement or cancel).
class ProductDialog final : public QDialog {
    Q_OBJECT
public:
    explicit ProductDialog(QWidget *parent, const std::optional<Product> &product = std::nullopt,
                           std::vector<VolumeTier> tiers = {});

    // The editor's fields keyed by column name: sku, barcode (null when blank), name,
    // category_id, preferred_supplier_id, unit_id (null for none), cost_price, sale_price,
    // tax_rate, discount_percent, reorder_level, is_active, image_path (null for none).
    QVariantMap get_data() const;
    // Ascending by minimum quantity; equal minimums in their order of entry.
    std::vector<VolumeTier> get_tiers() const { return tiers_; }

    void upload_image();
    void clear_image();
    void add_tier();
    void remove_tier();

private:
    void build_form(QFormLayout *form);
    QWidget *build_image_group();
    QWidget *build_tier_group();
    void fill_from_product(const Product &p);
    void refresh_preview();
    void refresh_tiers();

    std::optional<Product> product_;
    OptText image_path_;
    std::vector<VolumeTier> tiers_;
    catalogue::EditorChoices choices_;

    QLineEdit *sku_edit_ = nullptr;
    QLineEdit *barcode_edit_ = nullptr;
    QLineEdit *name_edit_ = nullptr;
    QComboBox *category_combo_ = nullptr;
    QComboBox *supplier_combo_ = nullptr;
    QComboBox *unit_combo_ = nullptr;
    QDoubleSpinBox *cost_spin_ = nullptr;
    QDoubleSpinBox *price_spin_ = nullptr;
    QDoubleSpinBox *tax_spin_ = nullptr;
    QDoubleSpinBox *discount_spin_ = nullptr;
    QDoubleSpinBox *reorder_spin_ = nullptr;
    QCheckBox *active_check_ = nullptr;
    QLabel *image_label_ = nullptr;
    RecordTableModel *tier_model_ = nullptr;
    QTableView *tier_table_ = nullptr;
};
