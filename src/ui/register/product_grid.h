#pragma once

#include "services/register/register_lookup.h"

#include <QHash>
#include <QPixmap>
#include <QScrollArea>

#include <unordered_map>
#include <vector>

class ProductTile;

inline constexpr int TILE_MIN_WIDTH = 180;
inline constexpr int TILE_SPACING = 10;

// The register's product grid. It holds the whole search result as ids, but creates tiles only
// for the rows in view and binds them to other products as the user scrolls, so a catalogue of
// 100,000 products costs a screenful of widgets. Product i sits in row i / columns, column
// i % columns; a row is as tall as its tallest tile.
class ProductGrid final : public QScrollArea
{
    Q_OBJECT
public:
    explicit ProductGrid(QWidget *parent = nullptr);

    // A fresh result in grid order, laid out in `columns` columns (at least 1); the view
    // returns to the top.
    void set_rows(std::vector<GridRow> rows, int columns);
    int columns() const { return columns_; }
    // The tiles in view read their products again (a sale changed their stock); the result,
    // the layout and the scroll position stay.
    void refresh_details();
    const std::vector<GridRow> &rows() const { return rows_; }

    // Columns that fit a viewport width: width / (TILE_MIN_WIDTH + TILE_SPACING), at least 1.
    static int columns_for_width(int viewport_width);

    // The tiles showing products now, in grid order.
    const std::vector<ProductTile *> &visible_tiles() const { return bound_; }

Q_SIGNALS:
    void product_clicked(qint64 product_id);

protected:
    // Lays the tiles out again whenever the viewport changes size, a scroll bar appearing too.
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    void bind_visible();
    void fetch_details(std::size_t first, std::size_t last);
    const QPixmap &picture(const QString &path);
    ProductTile *tile_at(std::size_t pool_index);
    int tile_width() const;

    std::vector<GridRow> rows_;
    int columns_ = 3;
    int heights_[2] = {0, 0};  // tile height without and with an image path; 0 until measured
    std::vector<int> row_top_; // y of each grid row, then the content height
    std::vector<ProductTile *> pool_;
    std::vector<ProductTile *> bound_;
    std::unordered_map<int64_t, GridProduct> details_;
    QHash<QString, QPixmap> pictures_;
    QString currency_symbol_;
};
