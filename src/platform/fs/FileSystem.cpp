/*
 * Helpers built only on the backend calls stat, makeFolder and setPermissions, so they work the
 * same on any backend, plus two string-only path splitters.
 */
#include "platform/fs/FileSystem.h"

#include <cerrno>

bool TFileSystem::exists(const QString& path)
{
    TFileStat st;
    return stat(path, st) == 0;
}

bool TFileSystem::folderExists(const QString& path)
{
    TFileStat st;
    return stat(path, st) == 0 && st.isFolder;
}

int TFileSystem::makePath(const QString& path)
{
    TFileStat st;
    // A non-folder already at the path gives ENOTDIR, and any error other than ENOENT ends the
    // call at once.
    int error = stat(path, st);
    if (error == 0)
        return st.isFolder ? 0 : ENOTDIR;
    if (error != ENOENT)
        return error;
    const QString parent = ParentPath(path);
    // With only "/a" present, "/a/b/c" creates "/a/b" first and then "/a/b/c"; the check against
    // `path` ends the recursion at "/", whose parent is itself.
    if (!parent.isEmpty() && parent != path) {
        error = makePath(parent);
        if (error != 0)
            return error;
    }
    error = makeFolder(path);
    // Another run may create the same folder at the same moment.
    if (error == EEXIST && folderExists(path))
        return 0;
    return error;
}

int TFileSystem::makeWritable(const QString& path)
{
    TFileStat st;
    const int error = stat(path, st);
    if (error != 0)
        return error;
    // 0200 is the owner's write bit: when it is already set, no call is made.
    if (st.mode & 0200)
        return 0;
    return setPermissions(path, st.mode | 0200);
}

QString ParentPath(const QString& path)
{
    QString trimmed = path;
    // Trailing slashes are dropped but a lone "/" is kept, so "/a/b/" gives "/a", "/a" gives "/"
    // and "a" gives an empty string.
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf('/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return trimmed.left(slash);
}

QString LastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith('/'))
        trimmed.chop(1);
    // With no slash, lastIndexOf gives -1 and mid(0) returns the whole string.
    return trimmed.mid(trimmed.lastIndexOf('/') + 1);
}
