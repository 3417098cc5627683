/*
 * Lets the user set a number of copies per active product and turns the counts into a flat list
 * with one label per sticker. The PDF and the print action share one path: labels_to_make checks
 * the right and gathers the labels, then run_sticker_job paints them on a QPrinter. They differ in
 * where that printer comes from and in the messages shown. The counts live in the table model
 * only, and load_products starts them all at 0.
 */
#include "ui/catalogue/barcode_sticker_window.h"

#include "core/currency.h"
#include "core/permissions.h"
#include "services/admin/store_settings.h"
#include "services/catalogue/catalogue.h"
#include "ui/widgets/action.h"
#include "ui/widgets/permission_gate.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/record_table_model.h"
#include "ui/widgets/spin_box_delegate.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;
using sticker_sheet::StickerLabel;

namespace
{

const QString NOTHING_SELECTED_TITLE = u"Nothing Selected"_s;
const QString NOTHING_SELECTED_TEXT = u"Set copies for at least one product."_s;

// These positions must match both the captions given to the model in the constructor and the order
// in which load_products adds the cells. Copies, the fifth column, is COPIES_COLUMN in the class.
constexpr int SKU_COLUMN = 0;
constexpr int NAME_COLUMN = 1;
constexpr int CODE_COLUMN = 2;
constexpr int PRICE_COLUMN = 3;

} // namespace

// can_manage_ is a snapshot taken as the screen is built; labels_to_make combines it with a fresh
// check. The model has to exist before the view, and both before load_products fills them.
BarcodeStickerWindow::BarcodeStickerWindow(const User &user, QWidget *parent)
    : QWidget(parent), user_(user), can_manage_(user_has_permission(user, u"inventory.manage"_s))
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(u"Barcode Sticker Generator"_s);
    title->setStyleSheet(u"font-size: 20px; font-weight: bold;"_s);
    layout->addWidget(title);
    auto *hint =
        new QLabel(u"Set how many stickers you need for each product, then generate a "
                   u"PDF or print directly using the printer configured in Store Setup."_s);
    hint->setWordWrap(true);
    hint->setStyleSheet(u"color: #8b95a3; font-size: 9pt; margin-bottom: 8px;"_s);
    layout->addWidget(hint);

    model_ =
        new RecordTableModel({u"SKU"_s, u"Name"_s, u"Barcode"_s, u"Price"_s, u"Copies"_s}, this);
    // The model and the spin box delegate below are given the same limits, 0 to MAX_COPIES; change
    // them together, or the editor and the model will disagree on what is a valid count.
    model_->set_number_column(COPIES_COLUMN, 0, MAX_COPIES);
    model_->set_column_alignment(COPIES_COLUMN, Qt::AlignCenter);
    table_ = make_record_view(model_);
    // Only the Copies cells take an editor, and only while one is being edited.
    table_->setItemDelegateForColumn(COPIES_COLUMN,
                                     new SpinBoxDelegate(0, MAX_COPIES, QSize(70, 30), table_));
    // CurrentChanged opens the editor as soon as a Copies cell becomes current, so counts can be
    // entered one after another without a double click.
    table_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    table_->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    stretch_columns(table_, {NAME_COLUMN});
    widen_column_for(table_, CODE_COLUMN, BARCODE_SAMPLE);
    QHeaderView *header = table_->horizontalHeader();
    // Sets a minimum only: a section of 60 pixels grows to 90, one of 120 stays as it is.
    header->resizeSection(COPIES_COLUMN, std::max(header->sectionSize(COPIES_COLUMN), 90));
    layout->addWidget(table_);

    auto *buttons = new QHBoxLayout;
    auto *pdf = new QPushButton(u"Generate PDF"_s);
    pdf->setStyleSheet(u"background-color: #dc2626;"_s);
    connect(pdf, &QPushButton::clicked, this,
            guarded("generate sticker PDF", [this] { generate_pdf(); }));
    buttons->addWidget(pdf);
    auto *print = new QPushButton(u"Print Stickers"_s);
    print->setStyleSheet(u"background-color: #16a34a;"_s);
    connect(print, &QPushButton::clicked, this,
            guarded("print stickers", [this] { print_stickers(); }));
    buttons->addWidget(print);
    buttons->addStretch();
    layout->addLayout(buttons);

    load_products();
}

void BarcodeStickerWindow::load_products()
{
    // The symbol is read once per load: fmt_money would read it for every row. The prices are
    // kept as numbers and shown as fmt_money shows them. The rows are read as stored and put
    // in name order in memory, which costs less than the database's sorter.
    const QString symbol = get_currency_symbol();
    RecordRows rows = model_->reusable_rows();
    // Room for every product, active or not: SQLite counts a whole table without reading its
    // rows, which counting the active ones would.
    rows.reserve(catalogue::count_products(), 64);
    sticker_sheet::for_each_active_product([&](const sticker_sheet::ProductBytes &p) {
        // The id belongs to the row and is no cell; _build_label_list reads it back through
        // record_id. The five values after it fill columns 0 to 4 in order, the last being the
        // copies.
        rows.add_row(p.id);
        rows.add_utf8(p.sku);
        rows.add_utf8(p.name);
        rows.add_utf8(p.code);
        rows.add_amount(p.sale_price, symbol);
        rows.add_utf8("0");
    }, catalogue::ProductOrder::AsStored);
    // Sort before the rows are moved into the model: the table shows them in this order.
    rows.sort_by_text(NAME_COLUMN);
    model_->set_rows(std::move(rows));
}

// Repeats each product's label as often as its count says: 2 copies of A and 3 of B give A, A, B,
// B, B, so the size of the list is the number of stickers.
std::vector<StickerLabel> BarcodeStickerWindow::_build_label_list() const
{
    std::vector<StickerLabel> labels;
    // Only rows whose count was set can have copies; the others all start at 0.
    for (int row : model_->edited_rows(COPIES_COLUMN)) {
        // A count that was set and then put back to 0 adds nothing.
        const int copies = model_->number(row, COPIES_COLUMN);
        if (copies <= 0)
            continue;
        // The texts come from the model, not from a new database read, so a sticker carries the
        // name, price and barcode loaded into the table.
        const StickerLabel label{model_->record_id(row), model_->text(row, NAME_COLUMN),
                                 model_->text(row, PRICE_COLUMN), model_->text(row, CODE_COLUMN)};
        labels.insert(labels.end(), static_cast<std::size_t>(copies), label);
    }
    return labels;
}

void BarcodeStickerWindow::_draw_labels(QPainter &painter, QPrinter &printer,
                                        const std::vector<StickerLabel> &labels)
{
    sticker_sheet::draw_labels(painter, printer, labels);
}

// An empty result tells the caller to stop without a word, as any message has been dealt with
// here. When can_manage_ is false, permission_granted is not even called.
std::vector<StickerLabel> BarcodeStickerWindow::labels_to_make()
{
    // The sidebar shows the screen only with the right, and without it the actions do nothing;
    // with it, they check again, since it may have been taken away since.
    if (!can_manage_ ||
        !permission_granted(this, user_, u"inventory.manage"_s, u"make barcode stickers"_s))
        return {};
    std::vector<StickerLabel> labels = _build_label_list();
    if (labels.empty())
        prompter().information(this, NOTHING_SELECTED_TITLE, NOTHING_SELECTED_TEXT);
    return labels;
}

void BarcodeStickerWindow::generate_pdf()
{
    // Gathered before the file dialog opens, so a user who has set no copies is told so before
    // having to choose a file name.
    const std::vector<StickerLabel> labels = labels_to_make();
    if (labels.empty())
        return;
    QString path = prompter().get_save_file_name(this, u"Save Barcode Stickers"_s,
                                                 u"Barcode_Stickers.pdf"_s, u"PDF Files (*.pdf)"_s);
    // An empty path means that no file was chosen; nothing is written and no message appears.
    if (path.isEmpty())
        return;
    // "labels" becomes "labels.pdf", while "labels.PDF" is kept, since case is ignored.
    if (!path.endsWith(u".pdf"_s, Qt::CaseInsensitive))
        path += u".pdf"_s;
    const auto printer = sticker_sheet::pdf_printer(path);
    const bool started = run_sticker_job(*printer, labels);
    if (!started) {
        prompter().critical(this, u"Error"_s, u"Could not create PDF."_s);
        return;
    }
    // The number is filled in first and the path last, so a path that itself contains something
    // like %1 is shown unchanged.
    prompter().information(this, u"PDF Created"_s,
                           u"%1 sticker(s) saved to:\n%2"_s.arg(labels.size()).arg(path));
}

// Both outputs come through here; the lambda routes the drawing to _draw_labels, so a change there
// affects the PDF and the printed stickers alike.
bool BarcodeStickerWindow::run_sticker_job(QPrinter &printer,
                                           const std::vector<StickerLabel> &labels)
{
    return sticker_sheet::run_job(
        printer, labels,
        [this](QPainter &painter, QPrinter &on, const std::vector<StickerLabel> &list) {
            _draw_labels(painter, on, list);
        });
}

void BarcodeStickerWindow::print_stickers()
{
    const std::vector<StickerLabel> labels = labels_to_make();
    if (labels.empty())
        return;
    // Loaded for each print job rather than kept from when the screen was built, so the job goes
    // by the settings as they are now.
    const OptText printer_name = load_store_settings().receipt_printer_name;
    std::unique_ptr<QPrinter> printer;
    // Only getting the printer is covered by this handler, and the error brings its own title and
    // text. An exception thrown later, while painting, leaves this method.
    try {
        printer = sticker_sheet::system_printer(printer_name);
    } catch (const sticker_sheet::StickerJobError &e) {
        prompter().critical(this, e.title(), e.message());
        return;
    }
    // The name must be set before the job starts, because QPrinter does not take a new one while
    // it is printing.
    printer->setDocName(job_name_);
    const bool started = run_sticker_job(*printer, labels);
    if (!started) {
        prompter().critical(this, u"Error"_s, u"Could not start the print job."_s);
        return;
    }
    prompter().information(this, u"Printed"_s,
                           u"Sent %1 sticker(s) to the printer."_s.arg(labels.size()));
}
