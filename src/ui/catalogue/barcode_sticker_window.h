#pragma once

#include "core/database/rows.h"
#include "services/catalogue/sticker_sheet.h"

#include <QString>
#include <QWidget>

#include <vector>

class QPainter;
class QPrinter;
class QTableView;
class RecordTableModel;

// The Barcode Stickers screen: every active product with a count of stickers to make, and the
// two ways out: a PDF file, or the printer chosen in Store Setup. It reads the database and
// writes nothing to it.
class BarcodeStickerWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr double LABEL_WIDTH_MM = sticker_sheet::LABEL_WIDTH_MM;
    static constexpr double LABEL_HEIGHT_MM = sticker_sheet::LABEL_HEIGHT_MM;
    static constexpr double LABEL_MARGIN_MM = sticker_sheet::LABEL_MARGIN_MM;
    static constexpr int COPIES_COLUMN = 4;
    static constexpr int MAX_COPIES = 500;
    static constexpr int ROW_HEIGHT = 40;

    explicit BarcodeStickerWindow(const User &user, QWidget *parent = nullptr);

    // Fills the product table (once, as the screen is built).
    void load_products();
    // One entry per sticker copy, in table order, the copies of a product side by side.
    std::vector<sticker_sheet::StickerLabel> _build_label_list() const;
    // Draws the labels on the printer the painter is painting on, page after page.
    void _draw_labels(QPainter &painter, QPrinter &printer,
                      const std::vector<sticker_sheet::StickerLabel> &labels);
    void generate_pdf();
    void print_stickers();

    QTableView *table() const { return table_; }
    RecordTableModel *model() const { return model_; }
    // The title print jobs carry in the system's print queue ("Barcode Stickers").
    void set_print_job_name(const QString &name) { job_name_ = name; }

private:
    // The labels an action is to make: none (nothing done) without the right, and none with
    // "Nothing Selected" shown when no copies are set.
    std::vector<sticker_sheet::StickerLabel> labels_to_make();
    // Paints the labels on the printer as one job; false when painting could not start.
    bool run_sticker_job(QPrinter &printer, const std::vector<sticker_sheet::StickerLabel> &labels);

    User user_;
    bool can_manage_ = false;
    QString job_name_ = QStringLiteral("Barcode Stickers");
    QTableView *table_ = nullptr;
    RecordTableModel *model_ = nullptr;
};
