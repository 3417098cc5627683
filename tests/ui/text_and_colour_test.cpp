// Text as a person sees it: names typed by users show exactly as typed (never as markup), the
// login dialog's messages are readable in the light theme, and labels sit on their panel's colour
// without a band of the general background behind their text.

#include "support/ui_fixture.h"

#include "core/permissions.h"
#include "ui/register/product_tile.h"
#include "ui/shell/login_dialog.h"
#include "ui/shell/main_window.h"
#include "ui/widgets/prompter.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The text a label with this format shows: markup is read as markup unless the format is plain.
QString displayed(const QString &text, Qt::TextFormat format)
{
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

QString displayed(const QLabel *label) { return displayed(label->text(), label->textFormat()); }

// Tooltips take text that looks like markup as rich text.
QString displayed_tooltip(const QString &tooltip) { return displayed(tooltip, Qt::AutoText); }

double luminance(QColor c)
{
    const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of an image area (its background) and the colour that stands out
// most against it (its text).
std::pair<QColor, QColor> background_and_text(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    QColor text = QColor(background);
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrast(QColor(background), QColor(it.key()));
        if (c > best) {
            best = c;
            text = QColor(it.key());
        }
    }
    return {QColor(background), text};
}

class TextAndColour : public UiTest
{
protected:
    void TearDown() override
    {
        qApp->setStyleSheet({});
        UiTest::TearDown();
    }
};

} // namespace

// Hostile names on a product tile (name and tooltip), in the sidebar header and in a message
// box of the real prompter: each shows exactly as typed.
TEST_F(TextAndColour, NamesShowExactlyAsTyped)
{
    const QString names[] = {u"<b>x</b>"_s, u"T-Shirt <S>"_s, u"Tom &lt; Jerry"_s, u"a & b"_s,
                             u"<i>Adm</i>"_s, u"Jeans <B> blue"_s};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());

        ProductTile tile;
        GridProduct product;
        product.id = 7;
        product.name = name;
        tile.set_product(product, u"Rs. "_s, QPixmap());
        EXPECT_EQ(displayed(tile.name_label()), name);
        EXPECT_EQ(displayed_tooltip(tile.name_label()->toolTip()), name);

        const User user = make_user(name, u"cashier"_s, {});
        MainWindow window(user, {}, {});
        window.show();
        const auto *header = window.findChild<QLabel *>(u"sidebarHeader"_s);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(displayed(header), name);

        const QString text = name + u" is not active for sale."_s;
        const auto box = make_message_box(nullptr, QMessageBox::Warning, u"Unavailable"_s, text);
        EXPECT_EQ(displayed(box->text(), box->textFormat()), text);
        const auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(displayed(label), text);
    }
}

// The login dialog keeps its dark colours in the light theme; its message boxes ("Enter PIN",
// "Login Failed", "No Users") take that dark background, so their text must be light: rendered,
// the text stands out from the background by at least 4.5 : 1, in both themes.
TEST_F(TextAndColour, LoginMessagesAreReadableInBothThemes)
{
    for (const QString &mode : {u"light"_s, u"dark"_s}) {
        SCOPED_TRACE(mode.toStdString());
        apply_stylesheet(mode);
        LoginDialog dialog;
        dialog.show();
        for (const auto &[title, text] :
             {std::pair{u"Enter PIN"_s, u"Enter your PIN."_s},
              std::pair{u"Login Failed"_s, u"Incorrect PIN for this user. Try again."_s}}) {
            SCOPED_TRACE(title.toStdString());
            const auto box = make_message_box(&dialog, QMessageBox::Warning, title, text);
            box->show();
            QApplication::processEvents();
            const auto *label = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
            ASSERT_NE(label, nullptr);
            const QImage shot = box->grab().toImage();
            const QRect area(label->mapTo(box.get(), QPoint(0, 0)), label->size());
            ASSERT_FALSE(area.isEmpty());
            const auto [background, ink] = background_and_text(
                shot.copy(QRect(area.topLeft() * shot.devicePixelRatio(),
                                area.size() * shot.devicePixelRatio())));
            EXPECT_GE(contrast(background, ink), 4.5)
                << "text " << ink.name().toStdString() << " on "
                << background.name().toStdString();
            box->close();
        }
    }
}

// A label on a tile shows the tile's own colour behind its text, in both themes: no band of the
// general background.
TEST_F(TextAndColour, LabelsSitOnTheirPanelsColour)
{
    struct Theme {
        QString mode;
        QColor tile_colour, hover_colour;
    };
    const Theme themes[] = {{u"dark"_s, QColor(u"#1a2130"_s), QColor(u"#1d2740"_s)},
                            {u"light"_s, QColor(u"#ffffff"_s), QColor(u"#f8faff"_s)}};
    for (const auto &[mode, tile_colour, hover_colour] : themes) {
        SCOPED_TRACE(mode.toStdString());
        apply_stylesheet(mode);
        QWidget host;
        auto *tile = new ProductTile(&host);
        GridProduct product;
        product.name = u"Tea"_s;
        product.stock_qty = 10;
        tile->set_product(product, u"Rs. "_s, QPixmap());
        tile->setGeometry(0, 0, 220, 140);
        host.resize(240, 160);
        host.show();
        QApplication::processEvents();
        const QImage shot = tile->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        for (const QLabel *label : {tile->name_label(), tile->stock_label()}) {
            // The label's right end, beyond its short text, against the tile's own margin
            // beside it (the tile's colour, or its hover colour should the pointer be over it).
            const QRect area(label->mapTo(tile, QPoint(0, 0)), label->size());
            const QPoint probe(area.right() - 3, area.center().y());
            const QPoint margin(area.left() - 6, area.center().y());
            ASSERT_TRUE(shot.rect().contains(probe * ratio));
            const QString panel = QColor(shot.pixel(margin * ratio)).name();
            EXPECT_TRUE(panel == tile_colour.name() || panel == hover_colour.name())
                << panel.toStdString();
            EXPECT_EQ(QColor(shot.pixel(probe * ratio)).name(), panel)
                << label->text().toStdString();
        }
    }
}

// A question before an act that cannot be undone (a restore) is a warning whose default button is
// No: Enter, or a hurried click on the default, never confirms it.
TEST_F(TextAndColour, IrreversibleQuestionIsAWarningThatDefaultsToNo)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QString shown;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        default_button = box->standardButton(box->defaultButton());
        shown = displayed(box->text(), box->textFormat());
        box->defaultButton()->click();
    });
    QtPrompter real;
    EXPECT_FALSE(real.warning_question(nullptr, u"Confirm Restore"_s, u"Replace <b>all</b>?"_s));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(default_button, QMessageBox::No);
    EXPECT_EQ(shown, u"Replace <b>all</b>?"_s);
}

// A check box shows where to click and whether it is ticked in both themes: the empty box's
// border stands out from the screen behind it, and a ticked box's fill from the screen and its
// tick from the fill (3:1 at least, as for any control a person must find).
TEST_F(TextAndColour, CheckBoxesStandOutInBothThemes)
{
    for (const QString &mode : {u"dark"_s, u"light"_s}) {
        SCOPED_TRACE(mode.toStdString());
        apply_stylesheet(mode);
        QWidget host;
        auto *empty = new QCheckBox(&host);
        auto *ticked = new QCheckBox(&host);
        ticked->setChecked(true);
        empty->setGeometry(10, 10, 24, 24);
        ticked->setGeometry(50, 10, 24, 24);
        host.resize(90, 44);
        host.show();
        QApplication::processEvents();
        const QImage page = host.grab().toImage();
        const QColor behind(page.pixel(2, 2));

        const QColor empty_border = background_and_text(empty->grab().toImage()).second;
        EXPECT_GE(contrast(behind, empty_border), 3.0) << empty_border.name().toStdString();

        const QImage ticked_shot = ticked->grab().toImage();
        // The fill is the box's most frequent colour once the screen behind is left out.
        QHash<QRgb, int> counts;
        for (int y = 0; y < ticked_shot.height(); ++y)
            for (int x = 0; x < ticked_shot.width(); ++x)
                if (QColor(ticked_shot.pixel(x, y)) != behind)
                    ++counts[ticked_shot.pixel(x, y) | 0xff000000];
        QRgb box = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                box = it.key();
            }
        EXPECT_GE(contrast(behind, QColor(box)), 3.0) << QColor(box).name().toStdString();
        double best = 1.0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrast(QColor(box), QColor(it.key())));
        EXPECT_GE(best, 3.0) << "the tick against the fill";
    }
}
