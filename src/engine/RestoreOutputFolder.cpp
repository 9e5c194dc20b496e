#include "engine/RestoreOutputFolder.h"

#include "platform/fs/DirectoryListing.h"
#include "platform/fs/NativeFileNames.h"

#include <QDateTime>
#include <QStringList>

namespace {
bool isRooted(const QString& entry)
{
    return entry.startsWith('/') || entry.startsWith(QLatin1String("\\\\")) ||
           entry.startsWith(QLatin1String("smb://"), Qt::CaseInsensitive);
}
} // namespace

TRestoreOutputFolder::TRestoreOutputFolder(const QString& path)
    : outputPath(path), canonicalRoot(CanonicalNativePath(path))
{
    if (!SourceFolderExists(canonicalRoot)) // (any local folder)
        canonicalRoot.clear();
}

bool TRestoreOutputFolder::isInside(const QString& canonicalPath) const
{
    if (canonicalPath.isEmpty())
        return false;
    if (canonicalRoot == QLatin1String("/"))
        return true;
    return canonicalPath == canonicalRoot ||
           (canonicalPath.startsWith(canonicalRoot) && canonicalPath.at(canonicalRoot.size()) == '/');
}

std::optional<QString> TRestoreOutputFolder::relativePathOf(const QString& entry,
                                                            bool mayBeTheFolderItself) const
{
    if (canonicalRoot.isEmpty() || entry.contains(QChar(0)) || isRooted(entry))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : entry.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts.append(part);
    }
    if (parts.isEmpty() && !mayBeTheFolderItself)
        return std::nullopt;
    // An entry such as "./\\server\share" cleans up to a path that a join takes for one of its own.
    if (isRooted(parts.join('/')))
        return std::nullopt;
    // Every component that exists is looked at: a link must resolve to a place inside the folder.
    // Components below a missing one do not exist either and are created as real folders and files.
    QString path = canonicalRoot;
    for (const QString& part : std::as_const(parts)) {
        if (!path.endsWith('/'))
            path += '/';
        path += part;
        const TNativeEntry entry = LookAtNativeEntry(path);
        if (entry == TNativeEntry::Link) {
            if (!isInside(CanonicalNativePath(path)))
                return std::nullopt;
        } else if (entry == TNativeEntry::Missing) {
            break;
        }
    }
    return parts.join('/');
}

QString PrintableEntry(const QString& entry)
{
    QString text = entry;
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = '?';
    }
    return text;
}

namespace {
// `target` with `mark` put before its extension, which stays last so that the file still opens with the
// program of its kind; a name that starts with its only dot (".bashrc") has none.
QString markedPath(const QString& target, const QString& mark)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QString folder = target.left(slash + 1);
    const QString name = target.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    const qsizetype split = dot > 0 ? dot : name.size();
    return folder + name.left(split) + mark + name.mid(split);
}
} // namespace

QString DamagedCopyPath(const QString& target, int attempt)
{
    return markedPath(target, attempt <= 1 ? QStringLiteral(" (damaged copy)")
                                           : QStringLiteral(" (damaged copy %1)").arg(attempt));
}

QString KeptCopyPath(const QString& target, const QDateTime& restoreStart, int attempt)
{
    QString mark =
        QStringLiteral(" (before restore ") + restoreStart.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    if (attempt > 1)
        mark += ' ' + QString::number(attempt);
    return markedPath(target, mark + ')');
}
