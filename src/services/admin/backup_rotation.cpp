/*
 * Names unattended backups by time and deletes the oldest ones. The file name is the only record
 * of a backup's age: pruning parses it back into stamp and sequence and ignores file times. The
 * name builder and the parser's pattern must therefore change together, or new backups would no
 * longer be counted or removed.
 */
#include "services/admin/backup_rotation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace
{

const QString PREFIX = u"larkspan-backup-"_s;
const QString STAMP_FORMAT = u"yyyyMMdd_HHmmss"_s;

} // namespace

QString rotation_backup_name(const QDateTime &when, int sequence)
{
    QString name = PREFIX + when.toString(STAMP_FORMAT);
    if (sequence > 1)
        name += u"_%1"_s.arg(sequence);
    return name + u".zip"_s;
}

std::optional<RotationName> parse_rotation_backup_name(const QString &file_name)
{
    // At most six digits keep the sequence within int, and a leading zero is refused. A name
    // without a sequence parses as 1.
    static const QRegularExpression pattern(
        u"\\Alarkspan-backup-(\\d{8}_\\d{6})(?:_([1-9]\\d{0,5}))?\\.zip\\z"_s);
    const QRegularExpressionMatch match = pattern.match(file_name);
    if (!match.hasMatch())
        return std::nullopt;
    RotationName name{match.captured(1), 1};
    if (match.hasCaptured(2))
        name.sequence = match.captured(2).toInt();
    return name;
}

QString next_rotation_backup_path(const QString &folder, const QDateTime &when)
{
    const QDir dir(folder);
    for (int sequence = 1;; ++sequence) {
        const QString path = dir.filePath(rotation_backup_name(when, sequence));
        // exists() follows links, so a link whose target is gone needs the second test to count as
        // taken.
        if (!QFileInfo(path).exists() && !QFileInfo(path).isSymLink())
            return path;
    }
}

QStringList prune_rotation_backups(const QString &folder, int keep, const QString &just_made)
{
    const QDir dir(folder);
    const QString kept_name = QFileInfo(just_made).fileName();
    std::vector<std::pair<RotationName, QString>> others;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const auto parsed = parse_rotation_backup_name(info.fileName());
        if (parsed && info.fileName() != kept_name)
            others.emplace_back(*parsed, info.fileName());
    }
    // Newest first; the backup just made is one of the `keep`.
    std::sort(others.begin(), others.end(), [](const auto &a, const auto &b) {
        // Stamps have a fixed width with the year first, so text order is time order. Sequences
        // compare as numbers, which puts _10 after _2.
        if (a.first.stamp != b.first.stamp)
            return a.first.stamp > b.first.stamp;
        return a.first.sequence > b.first.sequence;
    });
    // With keep 3 and five others, the two newest stay and indexes 2 to 4 are removed. A keep of 1
    // or less removes all the others.
    const std::size_t keep_others = keep > 1 ? std::size_t(keep - 1) : 0;
    QStringList removed;
    for (std::size_t i = keep_others; i < others.size(); ++i) {
        const QString path = dir.filePath(others[i].second);
        // A failure stops here, with the files removed earlier in the loop already gone.
        if (!QFile::remove(path))
            throw std::runtime_error(
                u"Could not remove the old backup %1"_s.arg(path).toStdString());
        removed << others[i].second;
    }
    return removed;
}
