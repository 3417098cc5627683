/*
 * Draws one product as a card that is built once and then filled again and again. The constructor
 * creates the labels, and set_product overwrites or hides each part that depends on the product,
 * so nothing of the previous one stays visible. Pictures arrive ready made: load_picture turns a
 * stored path into a scaled pixmap, which the caller can keep and pass to set_product. height_for
 * fills the tile with sample content to measure it.
 */
#include "ui/register/product_tile.h"

#include "core/formatting.h"
#include "core/product_pictures.h"
#include "ui/register/sale_widgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
// The grid's SMALLEST_TILE_WIDTH has to be at least this: Qt will not size a widget below its
// minimum, so narrower columns would overlap.
constexpr int MIN_WIDTH = 170;
constexpr int MIN_HEIGHT = 120;
constexpr int MIN_HEIGHT_WITH_IMAGE = 150;
const QString STOCK_STYLE = u"color: %1; font-size: 9pt; font-weight: 600;"_s;
} // namespace

ProductTile::ProductTile(QWidget *parent)
    : QFrame(parent), picture_(new QLabel(this)), name_(new QLabel(this)),
      bulk_(new QLabel(u"Bulk"_s, this)), stock_(new QLabel(this)), price_(new QLabel(this)),
      discount_(new QLabel(this))
{
    setObjectName(u"productTile"_s);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(2);

    picture_->setAlignment(Qt::AlignCenter);
    picture_->hide();
    layout->addWidget(picture_);

    auto *name_row = new QHBoxLayout;
    name_->setTextFormat(Qt::PlainText); // names are shown as typed, never as markup
    name_->setWordWrap(true);
    name_->setMaximumHeight(40);
    name_->setAlignment(Qt::AlignLeft |
                        Qt::AlignTop); // a name too long for two lines loses its end
    set_headline_style(name_, u"font-weight: 700; font-size: 10.5pt; color: %1;"_s);
    name_row->addWidget(name_, 1);
    bulk_->setToolTip(u"Volume pricing available for this item"_s);
    bulk_->setStyleSheet(u"background-color: #b45309; color: white; font-size: 7.5pt; "
                         "font-weight: 700; border-radius: 4px; padding: 2px 5px;"_s);
    bulk_->hide();
    name_row->addWidget(bulk_, 0, Qt::AlignTop);
    layout->addLayout(name_row);

    // Takes up the spare height, keeping stock and price at the bottom when the name is short.
    layout->addStretch(1);
    layout->addWidget(stock_);
    set_headline_style(price_, u"color: %1; font-size: 9.5pt; font-weight: 700;"_s);
    layout->addWidget(price_);
    discount_->setStyleSheet(u"color: #16a34a; font-size: 9pt; font-weight: 600;"_s);
    discount_->hide();
    layout->addWidget(discount_);
}

void ProductTile::set_product(const GridProduct &product, const QString &currency_symbol,
                              const QPixmap &picture)
{
    product_id_ = product.id;
    // Goes by the path, not the picture, as the grid's row heights do: a product whose image file
    // cannot be read still gets the taller tile.
    setMinimumHeight(product.image_path.isEmpty() ? MIN_HEIGHT : MIN_HEIGHT_WITH_IMAGE);

    picture_->setPixmap(picture);
    picture_->setVisible(!picture.isNull());

    name_->setText(product.name);
    name_->setToolTip(plain_tooltip(product.name));
    bulk_->setVisible(product.has_tiers);

    // Stock equal to the reorder level already counts as low: 5 against 5 is red, 6 against 5 is
    // grey.
    const bool low = product.stock_qty <= product.reorder_level;
    stock_->setText(u"Stock: "_s + fmt_general(product.stock_qty));
    // A style sheet set again is parsed and the label polished again, even when unchanged: the
    // tiles are bound to other products at every scroll and search.
    if (low_stock_shown_ != int(low)) {
        low_stock_shown_ = int(low);
        stock_->setStyleSheet(STOCK_STYLE.arg(low ? u"#dc2626"_s : u"#667085"_s));
    }

    // The tile shows the base price only, never a tier price.
    price_->setText(u"Price: "_s + currency_symbol + fmt_amount(product.sale_price));

    discount_->setVisible(product.discount_percent != 0.0);
    if (product.discount_percent != 0.0)
        discount_->setText(u"Disc: "_s + fmt_general(product.discount_percent) + u"%"_s);
}

// Each failure (no path, not a regular file, undecodable data) returns a null pixmap, for which
// set_product hides the picture label.
QPixmap ProductTile::load_picture(const QString &stored_path)
{
    const QString path = resolve_picture_path(stored_path);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The longer side becomes PICTURE_SIZE and the other follows in proportion, so a 400 x 200
    // image ends up half as high as wide. Smaller images are enlarged.
    return QPixmap::fromImage(
        image.scaled(PICTURE_SIZE, PICTURE_SIZE, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Overwrites the tile's product, id included, so call it on a spare tile, as the grid does.
int ProductTile::height_for(bool has_image_path)
{
    // Measured on this tile with the tallest content a product can bring: a two-line name, the
    // discount line and, with an image path, the picture.
    GridProduct sample;
    sample.name = u"Measure Measure Measure Measure Measure Measure Measure Measure"_s;
    sample.discount_percent = 1;
    // The badge takes width from the name, which makes it wrap sooner.
    sample.has_tiers = true;
    QPixmap picture;
    if (has_image_path) {
        // Just has to be non-empty, to select the taller minimum; no file is read. The pixmap
        // likewise matters only for its size.
        sample.image_path = u"-"_s;
        picture = QPixmap(PICTURE_SIZE, PICTURE_SIZE);
    }
    set_product(sample, {}, picture);
    // A tile that was never shown has not had its style applied yet, and its fonts would measure
    // wrongly.
    ensurePolished();
    const int min = has_image_path ? MIN_HEIGHT_WITH_IMAGE : MIN_HEIGHT;
    // The narrowest width wraps the name most, so the height also suffices for wider tiles.
    const int content = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(MIN_WIDTH)
                                                      : sizeHint().height();
    return std::max(min, content);
}

// Reports on press, not release, with the id set last, so a reused tile names the product it shows
// now.
void ProductTile::mousePressEvent(QMouseEvent *event)
{
    Q_EMIT clicked(product_id_);
    QFrame::mousePressEvent(event);
}
