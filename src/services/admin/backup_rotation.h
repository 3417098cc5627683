#pragma once

// Backups made unattended into one folder (`larkspan-pos --backup-dir DIR --keep N`): their
// names, and the removal of the oldest beyond the number to keep. Only files named as these
// backups are ever considered; anything else in the folder is left alone.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// "larkspan-backup-{yyyyMMdd_HHmmss}.zip" for the local time `when`; "_2", "_3", ... before
// ".zip" when `sequence` is above 1 (a second backup within the same second).
QString rotation_backup_name(const QDateTime &when, int sequence = 1);

// The stamp and sequence a rotation backup's file name holds; none for any other name.
struct RotationName {
    QString stamp; // yyyyMMdd_HHmmss
    int sequence = 1;
};
std::optional<RotationName> parse_rotation_backup_name(const QString &file_name);

// The path in `folder` for a new rotation backup made at `when`: the first name of that second
// not yet taken.
QString next_rotation_backup_path(const QString &folder, const QDateTime &when);

// Removes the oldest rotation backups in `folder` (by the stamp and sequence in their names)
// so that `keep` remain, never removing `just_made` (the backup this run wrote). Only regular
// files whose whole name matches the rotation pattern are counted or removed. Returns the
// names removed; throws std::runtime_error naming the first file that could not be removed.
QStringList prune_rotation_backups(const QString &folder, int keep, const QString &just_made);
