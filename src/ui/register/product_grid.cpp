/*
 * Shows a long result through a small pool of tiles placed by hand on the viewport. set_rows, a
 * resize and a style change go through relayout, which works out the top of each grid row and the
 * scroll bar ranges and ends in bind_visible; scrolling goes straight to bind_visible. That
 * function finds the rows in view, reads the details not yet cached and binds pooled tiles to
 * them. Row tops, column count and tile heights must agree, so a change to one of them has to pass
 * through relayout.
 */
#include "ui/register/product_grid.h"

#include "core/currency.h"
#include "ui/register/product_tile.h"
#include "ui/widgets/action.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

namespace
{
// A tile's own minimum width; narrower than TILE_MIN_WIDTH, which also leaves room around it.
constexpr int SMALLEST_TILE_WIDTH = 170;
} // namespace

ProductGrid::ProductGrid(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
    currency_symbol_ = get_currency_symbol();
}

// Each column is charged for a gap, the last one too: a width of 620 gives 620 / 190 = 3 columns,
// and 150 gives 0, raised to 1.
int ProductGrid::columns_for_width(int viewport_width)
{
    return std::max(1, viewport_width / (TILE_MIN_WIDTH + TILE_SPACING));
}

void ProductGrid::set_rows(std::vector<GridRow> rows, int columns)
{
    rows_ = std::move(rows);
    // relayout and tile_width divide by this, so it must not be zero.
    columns_ = std::max(1, columns);
    // Details and pictures are read afresh for every new result.
    details_.clear();
    pictures_.clear();
    currency_symbol_ = get_currency_symbol();
    // Moving a bar that was scrolled calls bind_visible at once, while row_top_ still describes
    // the old result; the clamping to rows_.size() there keeps the indexes valid until relayout
    // runs.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    relayout();
}

namespace
{
// Compares what set_product draws. The id is left out because both products were looked up by the
// same id.
bool same_tile(const GridProduct &a, const GridProduct &b)
{
    return a.name == b.name && a.sale_price == b.sale_price &&
           a.discount_percent == b.discount_percent && a.stock_qty == b.stock_qty &&
           a.reorder_level == b.reorder_level && a.image_path == b.image_path &&
           a.has_tiers == b.has_tiers;
}
} // namespace

void ProductGrid::refresh_details()
{
    // The products in view are read again and only the tiles whose product changed are set
    // again (after a sale: the lines sold); what is not in view is read when it comes into view.
    std::vector<int64_t> ids;
    ids.reserve(bound_.size());
    for (const ProductTile *tile : bound_)
        ids.push_back(tile->product_id());
    std::unordered_map<int64_t, GridProduct> fresh;
    for (GridProduct &p : grid_product_details(ids))
        fresh.emplace(p.id, std::move(p));
    // Clearing the cache makes bind_visible read the view again, so the missing product's slot is
    // left empty.
    if (fresh.size() != ids.size()) { // a product in view is gone: lay the view out again
        details_.clear();
        bind_visible();
        return;
    }
    for (ProductTile *tile : bound_) {
        GridProduct &now = fresh.at(tile->product_id());
        const auto kept = details_.find(now.id);
        if (kept == details_.end() || !same_tile(kept->second, now))
            tile->set_product(now, currency_symbol_, picture(now.image_path));
    }
    // Only products in view survive in the cache; anything scrolled to later is read anew.
    // Pictures stay cached by path.
    details_ = std::move(fresh);
}

// With 3 columns a viewport of 620 gives (620 - 20) / 3 = 200. A viewport of 400 is too narrow, so
// the content becomes 3 * 170 + 20 = 530, tiles stay at 170 and the horizontal bar covers the
// other 130.
int ProductGrid::tile_width() const
{
    const int gaps = (columns_ - 1) * TILE_SPACING;
    const int content = std::max(viewport()->width(), columns_ * SMALLEST_TILE_WIDTH + gaps);
    return (content - gaps) / columns_;
}

void ProductGrid::relayout()
{
    // Heights depend only on the style and on having an image path, so one temporary tile measures
    // both and the result is kept until changeEvent zeroes it.
    if (heights_[0] == 0) {
        ProductTile probe;
        heights_[0] = probe.height_for(false);
        heights_[1] = probe.height_for(true);
    }
    const std::size_t cols = std::size_t(columns_);
    // Rounds up: 7 products in 3 columns make 3 rows.
    const std::size_t row_count = (rows_.size() + cols - 1) / cols;
    row_top_.assign(row_count + 1, 0);
    for (std::size_t r = 0; r < row_count; ++r) {
        int h = 0;
        for (std::size_t i = r * cols; i < std::min(rows_.size(), (r + 1) * cols); ++i)
            h = std::max(h, heights_[rows_[i].has_image_path]);
        // The gap belongs to the row above it, and the last row has none. Rows 120, 150 and 120
        // high give 0, 130, 290, 410.
        row_top_[r + 1] = row_top_[r] + h + (r + 1 < row_count ? TILE_SPACING : 0);
    }

    const int content_width = columns_ * tile_width() + (columns_ - 1) * TILE_SPACING;
    horizontalScrollBar()->setRange(0, std::max(0, content_width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, row_top_.back() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    // Setting the ranges rebinds only if it moves a bar's value, so the tiles are bound here in
    // any case.
    bind_visible();
}

// The pool grows on demand and never shrinks; the viewport, as parent, owns the tiles.
ProductTile *ProductGrid::tile_at(std::size_t pool_index)
{
    while (pool_.size() <= pool_index) {
        auto *tile = new ProductTile(viewport());
        connect(tile, &ProductTile::clicked, this,
                guarded("product tile", [this](qint64 id) { Q_EMIT product_clicked(id); }));
        pool_.push_back(tile);
    }
    return pool_[pool_index];
}

void ProductGrid::fetch_details(std::size_t first, std::size_t last)
{
    std::vector<int64_t> missing;
    for (std::size_t i = first; i < last; ++i)
        if (!details_.count(rows_[i].id))
            missing.push_back(rows_[i].id);
    for (GridProduct &p : grid_product_details(missing))
        details_.emplace(p.id, std::move(p));
}

// A failed load is cached as a null pixmap and not tried again before the next set_rows. Use the
// reference at once: a later insert may move the entries.
const QPixmap &ProductGrid::picture(const QString &path)
{
    auto found = pictures_.find(path);
    if (found == pictures_.end())
        found = pictures_.insert(path, ProductTile::load_picture(path));
    return *found;
}

void ProductGrid::bind_visible()
{
    bound_.clear();
    std::size_t used = 0;
    if (!rows_.empty()) {
        const std::size_t cols = std::size_t(columns_);
        const int top = verticalScrollBar()->value();
        const int bottom = top + viewport()->height();
        // First row whose bottom edge is below the top of the view, up to the first row that
        // starts below its bottom.
        const auto first_it = std::upper_bound(row_top_.begin() + 1, row_top_.end(), top);
        // With row tops 0, 130, 290, 410 and a view from 130 to 290, the searches give rows 1 up
        // to but not including 2.
        const std::size_t first_row = std::size_t(first_it - row_top_.begin() - 1);
        const auto last_it = std::lower_bound(row_top_.begin(), row_top_.end() - 1, bottom);
        const std::size_t last_row = std::size_t(last_it - row_top_.begin());
        const std::size_t first = std::min(rows_.size(), first_row * cols);
        const std::size_t last = std::min(rows_.size(), last_row * cols);
        fetch_details(first, last);

        const int width = tile_width();
        const int left = horizontalScrollBar()->value();
        for (std::size_t i = first; i < last; ++i) {
            const auto found = details_.find(rows_[i].id);
            if (found == details_.end())
                continue; // removed since the search; its slot stays empty
            const GridProduct &p = found->second;
            // The pool index counts bound tiles while the position follows i, so a skipped product
            // does not shift those after it.
            ProductTile *tile = tile_at(used++);
            tile->set_product(p, currency_symbol_, picture(p.image_path));
            const int row = int(i / cols);
            const int col = int(i % cols);
            tile->setGeometry(col * (width + TILE_SPACING) - left, row_top_[row] - top, width,
                              heights_[rows_[i].has_image_path]);
            tile->show();
            bound_.push_back(tile);
        }
    }
    // Tiles left over from a fuller view would otherwise keep showing their old products.
    for (std::size_t k = used; k < pool_.size(); ++k)
        pool_[k]->hide();
}

bool ProductGrid::viewportEvent(QEvent *event)
{
    const bool handled = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize)
        relayout();
    return handled;
}

// The deltas are not needed, since bind_visible places the tiles from the current bar values.
void ProductGrid::scrollContentsBy(int, int)
{
    bind_visible();
}

void ProductGrid::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        heights_[0] = heights_[1] = 0; // measure again in the new style
        relayout();
    }
}
