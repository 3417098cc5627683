#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do on its command line.
struct CommandLine {
    enum class Mode {
        Run,       // no options: the program starts as usual
        Help,      // --help: usage on standard output
        Version,   // --version
        Backup,    // --backup FILE: one backup to that file
        BackupDir, // --backup-dir DIR [--keep N]: a dated backup in that folder
        MoveToServer, // --move-to-server CONNECTION: the shop onto a shared server
        Invalid,   // an unknown option or a wrong combination; `error` says which
    };
    Mode mode = Mode::Run;
    QString destination; // --backup's file, --backup-dir's folder or the server, as given
    int keep = 0;        // --keep: how many dated backups to keep; 0 keeps them all
    QString error;
};

// Exit status of a command line that could not be understood.
inline constexpr int USAGE_EXIT_CODE = 2;

// Reads the arguments after the program's name. Options take their value as the next argument
// or after "=" (--keep=7).
CommandLine parse_command_line(const QStringList &arguments);

// The text of --help and of --version.
QString usage_text();
QString version_text();
