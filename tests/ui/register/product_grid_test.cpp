/*
 * Checks a scrolling product grid that keeps tiles for the rows in view only, and the content of
 * the tiles themselves. The grid tests store products, size and show the grid, then hand the rows
 * from grid_rows() and a column count to set_rows() and inspect visible_tiles(). The size comes
 * first because the viewport decides how many columns and tiles fit. One test uses a single tile
 * without a grid, to bind it to several products in turn.
 */
#include "support/sale_test_data.h"
#include "support/ui_fixture.h"

#include "ui/register/product_grid.h"
#include "ui/register/product_tile.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <set>

using namespace Qt::StringLiterals;

namespace
{

class ProductGridTest : public UiTest
{
protected:
    // Products "Item 0000" ... in one transaction.
    void add_items(int count)
    {
        auto s = get_session();
        for (int i = 0; i < count; ++i) {
            Product p;
            // Padded to four digits, so that sorting by name equals sorting by number and the
            // tests can tell which item comes first and last.
            p.name = u"Item %1"_s.arg(i, 4, 10, QChar(u'0'));
            p.sku = p.name;
            p.sale_price = 1;
            dbmap::insert(s, p);
        }
        s.commit();
    }

    void show_grid(int width, int height)
    {
        grid.resize(width, height);
        grid.show();
        // Lets the pending show and resize events take effect before the viewport is measured.
        QApplication::processEvents();
    }

    // Tiles in one column share their x position, so the number of distinct values is the number
    // of columns, provided one visible row is full.
    std::set<int> column_positions() const
    {
        std::set<int> xs;
        for (const ProductTile *t : grid.visible_tiles())
            xs.insert(t->x());
        return xs;
    }

    ProductGrid grid;
};

} // namespace

TEST_F(ProductGridTest, ColumnsFollowTheViewportWidth)
{
    add_items(6);
    // The widths fit one column for each full 190 pixels and never fewer than one: 570 gives 3,
    // 569 only 2, and 189 still gives 1. Six items are enough to fill a row in every case.
    const struct {
        int width;
        int columns;
    } cases[] = {{569, 2}, {570, 3}, {760, 4}, {189, 1}, {120, 1}};
    for (const auto &c : cases) {
        show_grid(c.width, 800);
        // The cases are stated as viewport widths, so a frame or scroll bar taking up space would
        // make them wrong.
        ASSERT_EQ(grid.viewport()->width(), c.width);
        const int columns = ProductGrid::columns_for_width(grid.viewport()->width());
        EXPECT_EQ(columns, c.columns) << c.width;
        grid.set_rows(grid_rows(std::nullopt, {}), columns);
        EXPECT_EQ(int(column_positions().size()), c.columns) << c.width;
        // The minimum also holds at a width of 120, where the tile is wider than the viewport.
        for (const ProductTile *t : grid.visible_tiles())
            EXPECT_GE(t->width(), 170);
    }
}

TEST_F(ProductGridTest, TilesExistOnlyForTheRowsInViewAndAreReusedWhileScrolling)
{
    // In three columns this makes 1000 rows, far more than the viewport can show.
    add_items(3000);
    show_grid(600, 500);
    grid.set_rows(grid_rows(std::nullopt, {}), 3);
    const auto first_names = [&] {
        QStringList names;
        for (const ProductTile *t : grid.visible_tiles())
            names << t->name_label()->text();
        return names;
    };
    ASSERT_FALSE(grid.visible_tiles().empty());
    EXPECT_EQ(first_names().front(), u"Item 0000"_s);
    EXPECT_EQ(first_names().at(3), u"Item 0003"_s); // second row, first column
    EXPECT_LT(grid.visible_tiles().size(), 30u);

    // Pages through part of the list first, so that tiles are bound to new products many times
    // before the jump to the end.
    for (int step = 0; step < 50; ++step)
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->value() +
                                           grid.verticalScrollBar()->pageStep());
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    EXPECT_EQ(first_names().back(), u"Item 2999"_s);
    // Counts the tiles that exist, hidden ones included, so tiles piling up during the scrolling
    // would be noticed.
    EXPECT_LT(grid.viewport()->findChildren<ProductTile *>().size(), 40);

    // A click on a reused tile names the product it shows now.
    QSignalSpy clicked(&grid, &ProductGrid::product_clicked);
    ProductTile *last = grid.visible_tiles().back();
    QTest::mouseClick(last, Qt::LeftButton);
    ASSERT_EQ(clicked.size(), 1);
    // The signal carries the product id, which must be that of the product now shown and not one
    // the tile held before.
    EXPECT_EQ(clicked.at(0).at(0).toLongLong(), last->product_id());
    auto s = get_session();
    EXPECT_EQ(dbmap::find<Product>(s, last->product_id())->name, u"Item 2999"_s);
}

TEST_F(ProductGridTest, TileShowsPictureBadgeStockPriceAndDiscount)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString picture = dir() + u"/tea.png"_s;
    ASSERT_TRUE(image.save(picture));
    const QString broken = dir() + u"/broken.png"_s;
    {
        // The file is closed at the end of this block, so its content is on disk before a tile
        // tries to load it.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image");
    }
    // The names start with A to E, so the sorted rows come in the order of the cases. A product
    // with an image path gets the height of 150 even when the file is missing or unreadable, in
    // which case the picture stays hidden. Stock is written with six significant digits, so
    // 1234567 becomes 1.23457e+06.
    const struct {
        ProductData product;
        bool picture;
        int min_height;
        bool bulk;
        QString stock;
        bool red;
        QString price;
        QString discount; // empty: no discount line
    } cases[] = {
        {{.name = u"A plain"_s, .price = 1234.5, .stock = 6, .reorder = 5},
         false,
         120,
         false,
         u"Stock: 6"_s,
         false,
         u"Price: Rs. 1,234.50"_s,
         {}},
        {{.name = u"B at reorder"_s, .stock = 5, .reorder = 5, .tiers = {{10, 9}}},
         false,
         120,
         true,
         u"Stock: 5"_s,
         true,
         u"Price: Rs. 10.00"_s,
         {}},
        {{.name = u"C picture"_s, .discount = 12.5, .stock = 0.25, .image_path = picture},
         true,
         150,
         false,
         u"Stock: 0.25"_s,
         true,
         u"Price: Rs. 10.00"_s,
         u"Disc: 12.5%"_s},
        {{.name = u"D deleted picture"_s, .stock = 1234567, .image_path = dir() + u"/gone.png"_s},
         false,
         150,
         false,
         u"Stock: 1.23457e+06"_s,
         false,
         u"Price: Rs. 10.00"_s,
         {}},
        {{.name = u"E unreadable picture"_s, .image_path = broken},
         false,
         150,
         false,
         u"Stock: 10"_s,
         false,
         u"Price: Rs. 10.00"_s,
         {}},
    };
    for (const auto &c : cases)
        add_product(c.product);
    show_grid(900, 900);
    // A single column puts the tiles in the order of the cases, and the height of 900 leaves room
    // for all five, whose minimum heights add up to 690.
    grid.set_rows(grid_rows(std::nullopt, {}), 1);
    ASSERT_EQ(grid.visible_tiles().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const ProductTile *t = grid.visible_tiles()[i];
        SCOPED_TRACE(c.product.name.toStdString());
        EXPECT_EQ(t->name_label()->text(), c.product.name);
        EXPECT_EQ(t->name_label()->toolTip(), c.product.name);
        // Asks whether the label would show within its tile, whatever the state of the window
        // around it.
        EXPECT_EQ(t->picture_label()->isVisibleTo(t), c.picture);
        if (c.picture) {
            // The image of 120 by 60 is scaled to half its size with its proportions kept.
            EXPECT_EQ(t->picture_label()->pixmap().size(), QSize(60, 30));
        }
        EXPECT_EQ(t->minimumHeight(), c.min_height);
        EXPECT_GE(t->height(), c.min_height);
        EXPECT_EQ(t->bulk_label()->isVisibleTo(t), c.bulk);
        EXPECT_EQ(t->stock_label()->text(), c.stock);
        EXPECT_TRUE(t->stock_label()->styleSheet().contains(c.red ? u"#dc2626"_s : u"#667085"_s));
        EXPECT_EQ(t->price_label()->text(), c.price);
        EXPECT_EQ(t->discount_label()->isVisibleTo(t), !c.discount.isEmpty());
        if (!c.discount.isEmpty()) {
            EXPECT_EQ(t->discount_label()->text(), c.discount);
        }
    }
    EXPECT_EQ(grid.visible_tiles()[1]->bulk_label()->toolTip(),
              u"Volume pricing available for this item"_s);
}

// A tile bound to one product after another (scrolling, searching, a sale) shows each one's
// stock colour: red at or below the reorder level, grey above it.
TEST_F(ProductGridTest, AReboundTileTakesEachProductsStockColour)
{
    ProductTile tile;
    const struct {
        double stock;
        // The sequence covers a change in both directions as well as the same colour twice in a
        // row. A stock of 5 equals the reorder level and is red, and so is a negative stock.
        bool red;
    } bindings[] = {{6, false}, {7, false}, {5, true}, {-1, true}, {9, false}, {5, true}};
    for (const auto &b : bindings) {
        GridProduct p;
        p.id = 1;
        p.name = u"Tea"_s;
        p.stock_qty = b.stock;
        p.reorder_level = 5;
        tile.set_product(p, u"Rs. "_s, QPixmap());
        SCOPED_TRACE(b.stock);
        EXPECT_EQ(tile.stock_label()->text(), u"Stock: "_s + QString::number(b.stock));
        EXPECT_TRUE(tile.stock_label()->styleSheet().contains(b.red ? u"#dc2626"_s : u"#667085"_s));
    }
}

TEST_F(ProductGridTest, TilesStayInsideTheViewportWhenAScrollBarAppears)
{
    add_items(60);
    show_grid(600, 400);
    grid.set_rows(grid_rows(std::nullopt, u"Item 000"_s), 3); // one row: no scroll bar
    ASSERT_FALSE(grid.verticalScrollBar()->isVisible());
    grid.set_rows(grid_rows(std::nullopt, {}), 3);
    // The scroll bar narrows the viewport after the rows are set, so the events are processed
    // before the tiles are measured.
    QApplication::processEvents();
    ASSERT_TRUE(grid.verticalScrollBar()->isVisible());
    // Makes sure that the bar really takes width away; if it did not, the tiles would fit without
    // being laid out again.
    ASSERT_LT(grid.viewport()->width(), 600);
    // QRect::right() is the last pixel inside the rectangle, so a tile that just fits ends at the
    // width less 1.
    for (const ProductTile *t : grid.visible_tiles())
        EXPECT_LE(t->geometry().right(), grid.viewport()->width() - 1);
    EXPECT_FALSE(grid.horizontalScrollBar()->isVisible());
}
