/*
 * Free bytes an ordinary user may write on the file system holding a path, or -1 on failure.
 */
#include "platform/DiskSpace.h"

#include <QFile>

#include <sys/statvfs.h>

qint64 FreeBytesAt(const QString& path)
{
    QString at = path;
    for (;;) {
        struct statvfs st
        {
        };
        if (::statvfs(QFile::encodeName(at).constData(), &st) == 0)
            return qint64(st.f_bavail) * qint64(st.f_frsize);
        const qsizetype slash = at.lastIndexOf('/');
        if (errno != ENOENT || slash < 0 || at == QLatin1String("/"))
            return -1;
        // A missing path climbs to its parent: "/a/b" becomes "/a", then "/".
        at = slash == 0 ? QStringLiteral("/") : at.left(slash);
    }
}
