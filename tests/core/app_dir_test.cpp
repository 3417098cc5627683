/*
 * These tests cover how the application folder is chosen, resolved and created. Pure path
 * resolution is checked with fixed inputs, while the choice and the creation go through
 * get_app_dir() and ensure_app_dir(). Two process-wide settings steer those calls: the environment
 * variable, which a scoped guard changes and restores, and the override, which the tests clear
 * with a null string. The override is set while the variable still names another folder, so the
 * order of precedence can be seen.
 */
#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Sets LARKSPAN_POS_HOME (or removes it) for one test and puts back what was there.
class HomeVariable
{
public:
    // A null pointer removes the variable, while a pointer to an empty string sets it. The earlier
    // state is saved in the initialiser list, before the body overwrites it.
    explicit HomeVariable(const QString *value)
        : had_(qEnvironmentVariableIsSet(APP_HOME_ENV)), old_(qgetenv(APP_HOME_ENV))
    {
        if (value)
            qputenv(APP_HOME_ENV, value->toLocal8Bit());
        else
            qunsetenv(APP_HOME_ENV);
    }
    ~HomeVariable()
    {
        // qgetenv() gives an empty array for an unset variable as well as for an empty one, so the
        // flag decides between restoring and removing.
        if (had_)
            qputenv(APP_HOME_ENV, old_);
        else
            qunsetenv(APP_HOME_ENV);
    }

private:
    bool had_;
    QByteArray old_;
};

} // namespace

TEST(AppDir, TheVariableNamesTheFolderAsAnAbsoluteCleanPath)
{
    const QString exe = u"/opt/larkspan-pos/bin"_s;
    const QString cwd = u"/home/till"_s;
    struct Case {
        QString value;
        QString folder;
    };
    // Blank values fall back to the executable's folder. Relative ones are joined to the working
    // directory, so "../other" from /home/till becomes /home/other. In "/srv//shop/./data/../" the
    // double slash and the dot vanish, "data/.." cancels out and the final slash is dropped.
    const Case cases[] = {
        {u""_s, exe},
        {u"   "_s, exe},
        {u"\t"_s, exe},
        {u"/srv/shop"_s, u"/srv/shop"_s},
        {u"/srv/shop/"_s, u"/srv/shop"_s},
        {u"/srv//shop/./data/../"_s, u"/srv/shop"_s},
        {u"shop data"_s, u"/home/till/shop data"_s},
        {u"../other"_s, u"/home/other"_s},
        {u"~/shop"_s, u"/home/till/~/shop"_s}, // no shell here: "~" is a folder's name
        {u"/srv/$(rm -rf x);`id`"_s, u"/srv/$(rm -rf x);`id`"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(resolve_app_dir(c.value, exe, cwd), c.folder);
    }
}

TEST(AppDir, FollowsTheVariableAndTheTestsOverrideWins)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString chosen = QDir(tmp.path()).filePath(u"chosen"_s);
    const QString overridden = QDir(tmp.path()).filePath(u"override"_s);
    QString exe_folder;
    {
        const HomeVariable unset(nullptr);
        exe_folder = get_app_dir();
    }
    EXPECT_EQ(exe_folder, QCoreApplication::applicationDirPath());
    {
        const HomeVariable set(&chosen);
        EXPECT_EQ(get_app_dir(), chosen);
        EXPECT_EQ(app_path(u"pos.db"_s), QDir(chosen).filePath(u"pos.db"_s));
        EXPECT_EQ(app_path({u"receipts"_s, u"INV-1.txt"_s}),
                  QDir(chosen).filePath(u"receipts/INV-1.txt"_s));
        // The variable still names the chosen folder here, so this shows the override winning.
        // Clearing it brings the variable back into force.
        set_app_dir_override(overridden);
        EXPECT_EQ(get_app_dir(), overridden);
        set_app_dir_override(QString());
        EXPECT_EQ(get_app_dir(), chosen);
    }
    // The guard above has ended, and the answer follows the variable again: a folder returned
    // earlier is not remembered.
    const HomeVariable unset(nullptr);
    EXPECT_EQ(get_app_dir(), exe_folder);
}

TEST(AppDir, IsCreatedPrivateWithItsParentsOnceAndAnObstacleIsReported)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // Neither "data" nor the folder inside it exists yet, so both levels have to be made.
    const QString folder = QDir(tmp.path()).filePath(u"data/larkspan-pos"_s);
    set_app_dir_override(folder);
    EXPECT_EQ(ensure_app_dir(), QString());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // An existing folder is used as it is, its files kept.
    QFile keep(QDir(folder).filePath(u"pos.db"_s));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    EXPECT_EQ(ensure_app_dir(), QString());
    EXPECT_TRUE(QFileInfo::exists(keep.fileName()));

    // A file where the folder should be is not replaced.
    const QString file = QDir(tmp.path()).filePath(u"a file"_s);
    QFile blocker(file);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    set_app_dir_override(file);
    EXPECT_EQ(ensure_app_dir(), u"The application folder %1 is not a folder."_s.arg(file));
    // A regular file cannot have children, so creating this folder fails, with a different message
    // from the case above.
    set_app_dir_override(QDir(file).filePath(u"below"_s));
    EXPECT_TRUE(ensure_app_dir().startsWith(u"Could not create the application folder"_s));
    // The override would outlive this test and redirect later ones.
    set_app_dir_override(QString());
}
