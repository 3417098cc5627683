#include "support/app_fixture.h"
#include "support/backup_tools.h"

#include "core/app_paths.h"
#include "core/database/connection.h"
#include "core/database/schema.h"
#include "core/database/shared_changes.h"
#include "core/product_pictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

class SharedPictures : public DbTest {};

// A picture chosen at one till shows at another: the other till fetches it from the server into
// its own product_images folder the first time it is shown, bytes for bytes. A picture the
// server does not hold is asked for again only once products change.
TEST_F(SharedPictures, APictureChosenAtOneTillShowsAtAnother)
{
    if (!on_server())
        GTEST_SKIP() << "one till: its pictures are in its own folder";
    const QByteArray bytes("\x89PNG\r\n\x1a\n\0\xff picture", 18);
    const QString chosen = app_path({u"product_images"_s, u"3f2a.png"_s});
    write_file(chosen, bytes);
    share_picture(chosen);
    // The till that chose it keeps its own copy; the other computer has none.
    ASSERT_TRUE(QFile::remove(chosen));

    QTemporaryDir other_till;
    close_db_connection();
    set_app_dir_override(other_till.path());
    const QString fetched = QDir(other_till.path()).filePath(u"product_images/3f2a.png"_s);
    EXPECT_EQ(resolve_picture_path(chosen), fetched);
    EXPECT_EQ(read_file(fetched), bytes);
    EXPECT_EQ(resolve_picture_path(chosen), fetched); // from the folder now

    // Not on the server (yet): the stored path, as for a missing file.
    const QString later = u"/home/till1/product_images/later.png"_s;
    EXPECT_EQ(resolve_picture_path(later), later);
    exec_elsewhere("INSERT INTO product_pictures (file_name, data) "
                   "VALUES ('later.png', decode('bGF0ZXI=', 'base64'))");
    EXPECT_EQ(resolve_picture_path(later), later);
    exec_elsewhere(std::string("SELECT pg_notify(") + SHARED_CHANGES_CHANNEL + ", 'products')");
    const QString later_here = QDir(other_till.path()).filePath(u"product_images/later.png"_s);
    for (int i = 0; i < 50 && resolve_picture_path(later) == later; ++i) {
        QThread::msleep(20);
        SharedChanges::instance().poll();
    }
    EXPECT_EQ(resolve_picture_path(later), later_here);
    EXPECT_EQ(read_file(later_here), "later");
    close_db_connection();
    set_app_dir_override(dir());
}
