#pragma once

// The real sale screen on a fresh database, driven through its widgets.

#include "support/sale_test_data.h"
#include "support/ui_fixture.h"

#include "ui/register/cart_panel.h"
#include "ui/register/payment_panel.h"
#include "ui/register/product_grid.h"
#include "ui/register/product_tile.h"
#include "ui/register/sale_top_bar.h"
#include "ui/register/sale_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <memory>

inline const QStringList ALL_SALE_CODES = {
    QStringLiteral("sales.create"), QStringLiteral("sales.void"), QStringLiteral("sales.discount")};

class SaleScreenTest : public UiTest
{
protected:
    void TearDown() override
    {
        window.reset();
        qApp->setStyleSheet({});
        UiTest::TearDown();
    }

    // Builds and shows the screen for a new user holding these codes.
    SaleWindow &open(const QStringList &codes = ALL_SALE_CODES)
    {
        user = make_user(QStringLiteral("Alice"), QStringLiteral("cashier"), codes);
        window = std::make_unique<SaleWindow>(user, [this] { ++sidebar_toggles; });
        window->resize(1280, 760);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    void scan(const QString &code)
    {
        QLineEdit *field = window->top_bar()->barcode_input();
        field->setFocus();
        QTest::keyClicks(field, code);
        QTest::keyClick(field, Qt::Key_Return);
    }

    void type_paid(const QString &text)
    {
        QLineEdit *paid = window->payment_panel()->paid_amount_input();
        paid->selectAll();
        QTest::keyClick(paid, Qt::Key_Backspace);
        QTest::keyClicks(paid, text);
    }

    std::vector<double> quantities() const
    {
        std::vector<double> out;
        for (const CartLine &l : window->cart())
            out.push_back(l.qty);
        return out;
    }

    QString cell(int row, int column) const
    {
        const auto *item = window->cart_panel()->table()->item(row, column);
        return item ? item->text() : QString();
    }

    User user;
    std::unique_ptr<SaleWindow> window;
    int sidebar_toggles = 0;
};
