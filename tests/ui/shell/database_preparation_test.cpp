// The first start on a big file without the look-up indexes builds them behind a small window
// that says so, index by index; a file that has them passes straight through.

#include "support/ui_fixture.h"

#include "core/database/mapper.h"
#include "core/database/schema.h"
#include "ui/shell/database_preparation.h"

#include <QApplication>
#include <QLabel>

using namespace Qt::StringLiterals;

class DatabasePreparation : public UiTest
{
};

TEST_F(DatabasePreparation, ABigFileWithoutItsIndexesGetsThemBehindAWindow)
{
    {
        auto s = get_session();
        for (const SecondaryIndex &ix : secondary_indexes())
            s.exec("DROP INDEX IF EXISTS " + ix.name());
        s.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
               "INSERT INTO sales (invoice_no, customer_id, shift_id, created_at) "
               "SELECT 'INV-' || i, i % 977, i % 31, "
               "datetime('2025-01-01', '+' || (i * 7919 % 300000) || ' minutes') FROM n");
        s.commit();
    }
    const auto missing = missing_secondary_indexes();
    ASSERT_EQ(missing.size(), secondary_indexes().size());

    QStringList seen;
    QString heading;
    prepare_database(0, [&](const QString &text) {
        seen << text;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                for (const QLabel *label : w->findChildren<QLabel *>())
                    if (label->text().startsWith(u"Preparing"_s))
                        heading = label->text();
    });
    EXPECT_TRUE(missing_secondary_indexes().empty());
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(heading, u"Preparing the database for first use\u2026"_s);
    const QString total = QString::number(missing.size());
    for (const QString &text : seen)
        EXPECT_TRUE(text.startsWith(u"Building index "_s) && text.endsWith(u" of "_s + total))
            << text.toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << "the window closes when done";

    // The next start finds everything in place and shows nothing.
    seen.clear();
    prepare_database(0, [&](const QString &text) { seen << text; });
    EXPECT_TRUE(seen.isEmpty());
}
