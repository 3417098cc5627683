/*
 * Checks how argument lists become a CommandLine, by calling the parser directly without starting
 * the program. One table covers the accepted forms and the refused combinations, and a second test
 * probes the limits of `--keep`. The last one looks at the help and version texts. Argument lists
 * hold only the options, without the program's name in front.
 */
#include "app/command_line.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Mode = CommandLine::Mode;

// Each case states the whole result: mode, destination, keep count and error. A refused line must
// come back with an empty destination and a keep count of 0, even where it named a usable file, as
// in `--backup a.zip --keep 2`.
TEST(CommandLine, ReadsEachFormAndRefusesWhatItCannotDo)
{
    struct Case {
        QStringList arguments;
        Mode mode;
        QString destination;
        int keep;
        QString error; // contained in the error text
    };
    const Case cases[] = {
        {{}, Mode::Run, {}, 0, {}},
        {{u"--help"_s}, Mode::Help, {}, 0, {}},
        {{u"-h"_s}, Mode::Help, {}, 0, {}},
        {{u"--version"_s}, Mode::Version, {}, 0, {}},
        {{u"--backup"_s, u"/mnt/usb/shop.zip"_s}, Mode::Backup, u"/mnt/usb/shop.zip"_s, 0, {}},
        {{u"--backup=rel/shop.zip"_s}, Mode::Backup, u"rel/shop.zip"_s, 0, {}},
        // A value that looks like an option is still the value.
        {{u"--backup"_s, u"--keep"_s}, Mode::Backup, u"--keep"_s, 0, {}},
        {{u"--backup-dir"_s, u"/backups"_s}, Mode::BackupDir, u"/backups"_s, 0, {}},
        {{u"--backup-dir"_s, u"/backups"_s, u"--keep"_s, u"7"_s},
         Mode::BackupDir,
         u"/backups"_s,
         7,
         {}},
        {{u"--keep=1"_s, u"--backup-dir=/b"_s}, Mode::BackupDir, u"/b"_s, 1, {}},
        {{u"--backup-dir"_s, u"/b"_s, u"--keep"_s, u"100000"_s},
         Mode::BackupDir,
         u"/b"_s,
         100000,
         {}},
        {{u"--frobnicate"_s}, Mode::Invalid, {}, 0, u"Unknown option 'frobnicate'"_s},
        {{u"shop.zip"_s}, Mode::Invalid, {}, 0, u"Unexpected argument 'shop.zip'"_s},
        {{u"--backup"_s}, Mode::Invalid, {}, 0, u"Missing value after '--backup'"_s},
        {{u"--backup="_s}, Mode::Invalid, {}, 0, u"--backup needs a file"_s},
        {{u"--backup-dir="_s}, Mode::Invalid, {}, 0, u"--backup-dir needs a folder"_s},
        {{u"--backup"_s, u"a.zip"_s, u"--backup-dir"_s, u"/b"_s},
         Mode::Invalid,
         {},
         0,
         u"only one of"_s},
        {{u"--backup"_s, u"a.zip"_s, u"--backup"_s, u"b.zip"_s},
         Mode::Invalid,
         {},
         0,
         u"more than once"_s},
        {{u"--help"_s, u"--version"_s}, Mode::Invalid, {}, 0, u"only one of"_s},
        {{u"--keep"_s, u"2"_s}, Mode::Invalid, {}, 0, u"--keep goes with --backup-dir"_s},
        {{u"--backup"_s, u"a.zip"_s, u"--keep"_s, u"2"_s},
         Mode::Invalid,
         {},
         0,
         u"--keep goes with --backup-dir"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const CommandLine line = parse_command_line(c.arguments);
        // Compared as int so that a mismatch prints plain numbers.
        EXPECT_EQ(int(line.mode), int(c.mode)) << line.error.toStdString();
        EXPECT_EQ(line.destination, c.destination);
        EXPECT_EQ(line.keep, c.keep);
        // An accepted line must leave the error empty. The `contains` check could not show that,
        // because it is true for an empty text whatever the error says.
        if (c.error.isEmpty()) {
            EXPECT_EQ(line.error, QString());
        } else {
            EXPECT_TRUE(line.error.contains(c.error)) << line.error.toStdString();
        }
    }
}

TEST(CommandLine, KeepTakesOnlyAWholeNumberInRange)
{
    // 0 and 100001 lie just outside the range, and the twenty-digit number overflows an integer.
    // `+2` and ` 3` are forms that QString::toInt would accept, so the parser has to be stricter
    // than a plain conversion.
    for (const QString &bad : {u"0"_s, u"-1"_s, u"+2"_s, u"2.5"_s, u"1e3"_s, u"two"_s, u" 3"_s,
                               u"100001"_s, u"99999999999999999999"_s, u""_s}) {
        SCOPED_TRACE(bad.toStdString());
        const CommandLine line =
            parse_command_line({u"--backup-dir"_s, u"/b"_s, u"--keep="_s + bad});
        EXPECT_EQ(line.mode, Mode::Invalid);
        EXPECT_TRUE(line.error.contains(u"--keep needs a whole number from 1 to 100000"_s))
            << line.error.toStdString();
    }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionTheRelease)
{
    for (const QString &option : {u"--backup FILE"_s, u"--backup-dir DIR"_s, u"--keep N"_s,
                                  u"--help"_s, u"--version"_s, u"LARKSPAN_POS_HOME"_s})
        EXPECT_TRUE(usage_text().contains(option)) << option.toStdString();
    // `\A` and `\z` tie the pattern to the whole text: `Larkspan POS 1.4` or `Larkspan POS 1.4.2`
    // followed by exactly one line break. With `$` in place of `\z`, a second line break could
    // slip through.
    EXPECT_TRUE(QRegularExpression(u"\\ALarkspan POS \\d+\\.\\d+(\\.\\d+)?\n\\z"_s)
                    .match(version_text())
                    .hasMatch())
        << version_text().toStdString();
}
