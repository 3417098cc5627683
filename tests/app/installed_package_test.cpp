// The Debian package as installed on this machine (run by scripts/test after it installs the
// package it built; skipped unless POS_TEST_INSTALLED=1, with POS_TEST_DEB naming the file).

#include "support/backup_tools.h"
#include "support/program_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Looks at both sides of the package: `launcher_` leads to what is installed on the machine,
// `deb_` to the package file it came from.
class InstalledPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        launcher_ = installed_launcher();
        if (launcher_.isEmpty())
            GTEST_SKIP() << "the installed package is checked when POS_TEST_INSTALLED=1";
        deb_ = qEnvironmentVariable("POS_TEST_DEB");
        // Once the installed package is to be tested, a missing package file is a failure and not
        // a reason to skip.
        ASSERT_TRUE(QFileInfo(deb_).isFile()) << "POS_TEST_DEB: " << deb_.toStdString();
    }

    // Runs a system tool with this process's own environment, so it is found on the usual PATH.
    // The launcher test builds a bare environment instead, since there the variables are what is
    // being tested.
    ProgramResult tool(const QString &program, const QStringList &arguments) const
    {
        return run_program(program, arguments, QProcessEnvironment::systemEnvironment());
    }

    QString launcher_;
    QString deb_;
};

// Pixel sizes of the square icons; each needs its own folder in the icon theme.
const int ICON_SIZES[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace

TEST_F(InstalledPackage, DesktopEntryIsValidAndItsProgramAndIconsAreThere)
{
    const QString entry = u"/usr/share/applications/larkspan-pos.desktop"_s;
    const ProgramResult check = tool(u"desktop-file-validate"_s, {entry});
    EXPECT_EQ(check.exit_code, 0);
    // The validator can print hints and still exit with 0, so the status alone would not be
    // enough.
    EXPECT_EQ(check.out + check.err, QString()); // not even a hint
    const QString text = QString::fromUtf8(read_file(entry));
    // The line breaks on both sides make this match a whole line; `Exec=larkspan-pos --help` would
    // not pass.
    EXPECT_TRUE(text.contains(u"\nExec=larkspan-pos\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"\nIcon=larkspan-pos\n"_s)) << text.toStdString();
    EXPECT_TRUE(QFileInfo(launcher_).isExecutable());
    EXPECT_TRUE(QFileInfo(u"/opt/larkspan-pos/bin/larkspan-pos"_s).isExecutable());

    EXPECT_TRUE(
        read_file(u"/usr/share/icons/hicolor/scalable/apps/larkspan-pos.svg"_s).contains("<svg"));
    for (const int size : ICON_SIZES) {
        // `%1` occurs twice and is replaced in both places, so 48 gives the folder `48x48`.
        const QImage png(u"/usr/share/icons/hicolor/%1x%1/apps/larkspan-pos.png"_s.arg(size));
        // A missing or unreadable file gives a null image of size 0 x 0, so this also checks that
        // the icon exists.
        EXPECT_EQ(png.size(), QSize(size, size)) << size;
    }
}

// Reads the file list and the dependencies from the package file, then asks the system about the
// installed program.
TEST_F(InstalledPackage, HoldsNoBuildFilesAndDependsOnRuntimePackagesOnly)
{
    const ProgramResult contents = tool(u"dpkg-deb"_s, {u"--contents"_s, deb_});
    ASSERT_EQ(contents.exit_code, 0) << contents.err.toStdString();
    QStringList paths;
    for (const QString &line : contents.out.split(u'\n', Qt::SkipEmptyParts))
        paths << line.section(u' ', -1); // "-rw-r--r-- root/root 123 2026-01-01 00:00 ./path"
    // Matches development files by their ending, and headers, CMake and pkg-config material by
    // their folder. Folder entries in the listing end with a slash, so an empty `include` folder
    // is caught as well.
    const QRegularExpression build_file(
        u"(\\.(h|hpp|a|o|la|pc|cmake|cpp)$)|/include/|/cmake/|/pkgconfig/|CMake"_s);
    for (const QString &path : paths)
        EXPECT_FALSE(build_file.match(path).hasMatch()) << path.toStdString();
    for (const QString &expected :
         {u"./opt/larkspan-pos/bin/larkspan-pos"_s, u"./usr/bin/larkspan-pos"_s,
          u"./usr/share/applications/larkspan-pos.desktop"_s,
          u"./usr/share/icons/hicolor/scalable/apps/larkspan-pos.svg"_s,
          u"./usr/share/icons/hicolor/48x48/apps/larkspan-pos.png"_s,
          u"./usr/lib/systemd/user/larkspan-pos-backup.service"_s,
          u"./usr/lib/systemd/user/larkspan-pos-backup.timer"_s})
        EXPECT_TRUE(paths.contains(expected)) << expected.toStdString();
    // The program is stripped: no symbol table or debug sections travel.
    const ProgramResult file = tool(u"file"_s, {u"/opt/larkspan-pos/bin/larkspan-pos"_s});
    // The comma and blank matter: for a program with symbols the tool prints `, not stripped`,
    // which contains `stripped` but not `, stripped`.
    EXPECT_TRUE(file.out.contains(u", stripped"_s)) << file.out.toStdString();

    const ProgramResult depends = tool(u"dpkg-deb"_s, {u"--field"_s, deb_, u"Depends"_s});
    ASSERT_EQ(depends.exit_code, 0);
    QStringList packages;
    // Keeps the bare package name: `libc6 (>= 2.34)` becomes `libc6`. Where alternatives are given
    // with a bar, only the first is looked at.
    for (const QString &item : depends.out.trimmed().split(u',', Qt::SkipEmptyParts))
        packages << item.trimmed().section(u' ', 0, 0);
    for (const QString &needed :
         {u"libqt6widgets6"_s, u"libqt6printsupport6"_s, u"libc6"_s, u"libsqlite3-0"_s,
          u"libquazip1-qt6-1"_s, u"qt6-qpa-plugins"_s, u"libxlsxwriter4"_s, u"fonts-dejavu-core"_s,
          u"libpq5"_s, u"libcups2"_s})
        EXPECT_TRUE(packages.contains(needed))
            << needed.toStdString() << " in " << depends.out.toStdString();
    for (const QString &package : packages) {
        EXPECT_FALSE(package.endsWith(u"-dev"_s) || package.startsWith(u"cmake"_s) ||
                     package == u"build-essential"_s || package.startsWith(u"g++"_s))
            << package.toStdString();
    }
    // Installed as a package: dpkg knows every file.
    const ProgramResult owner = tool(u"dpkg"_s, {u"-S"_s, u"/opt/larkspan-pos/bin/larkspan-pos"_s});
    // dpkg answers with the owning package, a colon and the path.
    EXPECT_TRUE(owner.out.startsWith(u"larkspan-pos: "_s)) << owner.out.toStdString();
}

// The launcher's choice of the data folder shows in the message of a backup with no shop yet.
TEST_F(InstalledPackage, LauncherKeepsTheDataInTheUsersDataFolder)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString home = QDir(tmp.path()).filePath(u"home"_s);
    const QString xdg = QDir(tmp.path()).filePath(u"xdg data"_s);
    const QString chosen = QDir(tmp.path()).filePath(u"chosen"_s);
    // An empty variable field means that the variable is left unset, not set to an empty text.
    struct Case {
        QString home, xdg_data_home, pos_home;
        QString folder; // empty: refused
    };
    // Together the cases fix the order of choice: LARKSPAN_POS_HOME first and used as it is, then
    // XDG_DATA_HOME, then HOME, the last two with a subfolder added. A relative XDG_DATA_HOME is
    // passed over in favour of HOME.
    const Case cases[] = {
        {home, {}, {}, home + u"/.local/share/larkspan-pos"_s},
        {home, xdg, {}, xdg + u"/larkspan-pos"_s},
        {home, u"relative/data"_s, {}, home + u"/.local/share/larkspan-pos"_s},
        {home, xdg, chosen, chosen},
        {{}, xdg, {}, xdg + u"/larkspan-pos"_s},
        {{}, {}, chosen, chosen},
        {{}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.home + u" | "_s + c.xdg_data_home + u" | "_s + c.pos_home).toStdString());
        QProcessEnvironment env = bare_environment();
        // Removed first, so that the cases without HOME really run without it.
        env.remove(u"HOME"_s);
        if (!c.home.isEmpty())
            env.insert(u"HOME"_s, c.home);
        if (!c.xdg_data_home.isEmpty())
            env.insert(u"XDG_DATA_HOME"_s, c.xdg_data_home);
        if (!c.pos_home.isEmpty())
            env.insert(u"LARKSPAN_POS_HOME"_s, c.pos_home);
        const ProgramResult r =
            run_program(launcher_, {u"--backup"_s, QDir(tmp.path()).filePath(u"x.zip"_s)}, env);
        // Both outcomes end with status 1, since no case has a shop to back up; only the message
        // tells a chosen folder from a refusal.
        EXPECT_EQ(r.exit_code, 1);
        if (c.folder.isEmpty()) {
            EXPECT_TRUE(r.err.contains(u"neither HOME nor XDG_DATA_HOME is set"_s))
                << r.err.toStdString();
        } else {
            // The blank after the folder ends the match there, so a longer path that merely begins
            // with the expected one does not pass.
            EXPECT_TRUE(r.err.contains(u"there is no shop in %1 "_s.arg(c.folder)))
                << r.err.toStdString();
        }
    }
}
