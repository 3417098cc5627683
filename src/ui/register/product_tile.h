#pragma once

#include "services/register/register_lookup.h"

#include <QFrame>
#include <QPixmap>

class QLabel;

// A clickable card for one product of the register's grid. The grid keeps a small pool of tiles
// and binds them to whichever products are in view, so a tile can show another product later.
class ProductTile final : public QFrame
{
    Q_OBJECT
public:
    explicit ProductTile(QWidget *parent = nullptr);

    // Shows a product; `picture` is its loaded picture, or null when it has none that loads.
    void set_product(const GridProduct &product, const QString &currency_symbol,
                     const QPixmap &picture);

    qint64 product_id() const { return product_id_; }

    // The picture scaled to fit PICTURE_SIZE, or null when the file is missing or unreadable.
    // A stored path that no longer exists is looked up in this product_images folder.
    static QPixmap load_picture(const QString &stored_path);

    // The fixed height of a tile: with room for a picture when the product has an image path.
    int height_for(bool has_image_path);

    static constexpr int PICTURE_SIZE = 60;

    const QLabel *picture_label() const { return picture_; }
    const QLabel *name_label() const { return name_; }
    const QLabel *bulk_label() const { return bulk_; }
    const QLabel *stock_label() const { return stock_; }
    const QLabel *price_label() const { return price_; }
    const QLabel *discount_label() const { return discount_; }

Q_SIGNALS:
    void clicked(qint64 product_id);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    qint64 product_id_ = 0;
    int low_stock_shown_ = -1; // the stock colour applied: 1 low, 0 not, -1 none yet
    QLabel *picture_;
    QLabel *name_;
    QLabel *bulk_;
    QLabel *stock_;
    QLabel *price_;
    QLabel *discount_;
};
