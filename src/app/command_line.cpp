/*
 * Turns the program's arguments into a CommandLine and supplies the help and version texts.
 * Parsing goes from general to particular: unknown options, stray arguments and repeats are
 * refused first, then wrong combinations, then the values of the chosen mode. The first problem
 * found ends the parse with Mode::Invalid and a message, so nothing here prints or exits.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

using namespace Qt::StringLiterals;

namespace
{

// The most dated backups one folder may be asked to keep: years of nightly backups.
constexpr int MAX_KEEP = 100000;

// Starts from a fresh CommandLine, so no destination or keep count read so far travels with the
// error.
CommandLine invalid(const QString &error)
{
    CommandLine line;
    line.mode = CommandLine::Mode::Invalid;
    line.error = error;
    return line;
}

} // namespace

CommandLine parse_command_line(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Makes -backup mean the same as --backup instead of a cluster of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{u"h"_s, u"help"_s});
    const QCommandLineOption version(u"version"_s);
    const QCommandLineOption backup(u"backup"_s, QString(), u"FILE"_s);
    const QCommandLineOption backup_dir(u"backup-dir"_s, QString(), u"DIR"_s);
    const QCommandLineOption keep(u"keep"_s, QString(), u"N"_s);
    const QCommandLineOption move(u"move-to-server"_s, QString(), u"CONNECTION"_s);
    parser.addOptions({help, version, backup, backup_dir, keep, move});
    // The parser expects the program's name first.
    if (!parser.parse(QStringList{u"larkspan-pos"_s} + arguments))
        return invalid(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return invalid(u"Unexpected argument '%1'."_s.arg(parser.positionalArguments().front()));
    // The parser lists a name once for each time it was given, and value() would quietly use the
    // last one. Names are compared as typed, so "-h --help" passes and still counts as one mode
    // below.
    for (const QString &name : parser.optionNames()) {
        if (parser.optionNames().count(name) > 1)
            return invalid(u"The option --%1 is given more than once."_s.arg(name));
    }

    const bool has_backup = parser.isSet(backup);
    const bool has_dir = parser.isSet(backup_dir);
    const bool has_keep = parser.isSet(keep);
    const bool has_move = parser.isSet(move);
    // Counts the modes asked for: "--backup a --backup-dir b" gives 2 and is refused, while no
    // option at all gives 0 and leaves the default Mode::Run. --keep is not a mode and is checked
    // separately.
    const int modes = int(parser.isSet(help)) + int(parser.isSet(version)) + int(has_backup) +
                      int(has_dir) + int(has_move);
    if (modes > 1)
        return invalid(u"Give only one of --help, --version, --backup, --backup-dir and "
                       u"--move-to-server."_s);
    if (has_keep && !has_dir)
        return invalid(u"--keep goes with --backup-dir."_s);

    CommandLine line;
    if (parser.isSet(help)) {
        line.mode = CommandLine::Mode::Help;
    } else if (parser.isSet(version)) {
        line.mode = CommandLine::Mode::Version;
    } else if (has_move) {
        line.mode = CommandLine::Mode::MoveToServer;
        // Trimmed before the test, so a connection made only of blanks is refused as well.
        line.destination = parser.value(move).trimmed();
        if (line.destination.isEmpty())
            return invalid(u"--move-to-server needs a connection string or service name."_s);
    } else if (has_backup || has_dir) {
        line.mode = has_backup ? CommandLine::Mode::Backup : CommandLine::Mode::BackupDir;
        // Paths are kept exactly as typed, since blanks can be part of a file name; only an empty
        // value is refused.
        line.destination = parser.value(has_backup ? backup : backup_dir);
        if (line.destination.isEmpty())
            return invalid(u"--%1 needs a %2."_s.arg(has_backup ? u"backup"_s : u"backup-dir"_s,
                                                     has_backup ? u"file"_s : u"folder"_s));
    }
    // A --keep that gets this far comes with --backup-dir. Without it, keep stays 0, which turns
    // pruning off, so an explicit 0 is refused.
    if (has_keep) {
        const QString text = parser.value(keep);
        bool number = !text.isEmpty();
        // Accepts the digits 0 to 9 only, so "+7", "-1" and " 7" are refused.
        for (const QChar c : text)
            number = number && c >= u'0' && c <= u'9';
        // Six characters are enough for MAX_KEEP and cannot overflow an int. "007" gives 7;
        // "0000007" is too long and becomes 0, which the range check refuses, as it does 999999.
        // Raising MAX_KEEP to seven digits means raising this length too.
        const int value = number && text.size() <= 6 ? text.toInt() : 0;
        if (value < 1 || value > MAX_KEEP)
            return invalid(
                u"--keep needs a whole number from 1 to %1, not '%2'."_s.arg(MAX_KEEP).arg(text));
        line.keep = value;
    }
    return line;
}

// Written by hand, not generated by the parser: an option added or changed in parse_command_line
// has to be changed here too. The text ends with its own line break, so the caller adds none.
QString usage_text()
{
    return uR"(Usage: larkspan-pos [OPTION]

Without options, starts Larkspan POS.

  --backup FILE          write a backup of the shop's data to FILE (a ZIP, the same as the
                         Backup & Restore screen makes) and exit
  --backup-dir DIR       write a backup to DIR, named larkspan-backup-{date_time}.zip
  --keep N               with --backup-dir: keep the N newest such backups in DIR and remove
                         older ones (other files in DIR are never touched)
  --move-to-server CONNECTION
                         copy this folder's shop into an empty PostgreSQL database (a libpq
                         connection string or service name, with no password in it) in one
                         transaction, then write database.conf so that this till and any
                         other till given the same file share it
  --help                 show this help and exit
  --version              show the version and exit

Backups run without a window and may run while the program is open. The shop's data lives in
the application folder: the folder named by the environment variable LARKSPAN_POS_HOME, or else
the program's own folder. The installed launcher sets LARKSPAN_POS_HOME to the user's data
folder (~/.local/share/larkspan-pos) unless it is set already.

Exit status: 0 when done, 1 when a backup or the move failed (the reason is printed), 2 for a
command line that could not be understood.
)"_s;
}

QString version_text()
{
    return u"Larkspan POS %1\n"_s.arg(QString::fromLatin1(POS_VERSION));
}
