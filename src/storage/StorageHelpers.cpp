/*
 * Small path, size, time and progress helpers used around the job's storage. File sizes go through
 * whichever file system serves a path: either the one given, or one found through storage access
 * with no job connection.
 */
#include "storage/StorageHelpers.h"

#include "jobs/JobNames.h"
#include "platform/fs/FileSystem.h"
#include "platform/smb/SmbPath.h"
#include "storage/StorageAccess.h"

#include <algorithm>

QString ExtendedLengthPath(const QString& path, bool)
{
    return path;
}

// Only long paths get the prefix. A folder path of 247 characters or more, or a file path of 260
// or more, changes: a UNC path "\\srv\a..." becomes "\\?\UNC\srv\a...", and any other path gets
// "\\?\" in front.
QString WindowsExtendedLengthPath(const QString& path, bool isDirectory)
{
    const qsizetype limit = isDirectory ? 247 : 260;
    if (path.size() < limit)
        return path;
    QString result = path;
    if (result.startsWith(QStringLiteral("\\\\")))
        return result.replace(QStringLiteral("\\\\"), QStringLiteral("\\\\?\\UNC\\"));
    return QStringLiteral("\\\\?\\") + result;
}

qint64 FileSizeOrMinusOne(TFileSystem& fileSystem, const QString& path)
{
    TFileStat st;
    if (fileSystem.stat(path, st) != 0)
        return -1;
    // A folder counts as size 0; any stat failure gives -1.
    return st.isFolder ? 0 : st.size;
}

qint64 FileSizeOrMinusOne(const QString& path)
{
    // A default access object is used, so no job's network session is involved.
    TStorageAccess access;
    int error = 0;
    TFileSystem* fileSystem = access.fileSystemFor(path, error);
    return fileSystem ? FileSizeOrMinusOne(*fileSystem, path) : -1;
}

QString FormatFileTimeStamp(TDateTime value)
{
    return QDateTimeFromDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"));
}

QString CombineJobPath(const QString& base, const QString& jobName, const QString& fileName)
{
    const QString folder = JobNamedPath(base, jobName);
    // An empty folder, an empty name, "." or "..", or a name with a slash gives an empty path
    // instead of one that could leave the job's folder.
    if (folder.isEmpty() || fileName.isEmpty() || fileName == QLatin1String(".") ||
        fileName == QLatin1String("..") || fileName.contains('/'))
        return QString();
    return folder + '/' + fileName;
}

qint32 CopyProgressPercent(qint64 transferred, qint64 total)
{
    // A zero or negative total gives 0 and so avoids a division by zero.
    if (total <= 0)
        return 0;
    const qint64 scaled = transferred * 100;
    qint64 quotient = scaled / total;
    const qint64 twiceRemainder = (scaled % total) * 2;
    // An exact half is rounded to the even percent. For 1 of 8, 12.5 gives 12; for 3 of 8, 37.5
    // gives 38. Anything past the total is capped at 100.
    if (twiceRemainder > total || (twiceRemainder == total && quotient % 2 != 0))
        ++quotient;
    return qint32(std::min<qint64>(quotient, 100));
}

bool IsInternalFile(const QString& path)
{
    return path.endsWith(QStringLiteral(".kxj")) || path.endsWith(QStringLiteral(".obl"));
}
