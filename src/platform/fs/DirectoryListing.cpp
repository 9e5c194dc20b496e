/*
 * Opens a folder as a descriptor wrapped in a directory stream, then hands out its entries one
 * call at a time. Each entry is looked at relative to that descriptor, first without following a
 * link, then through the link to its target. fillFromStat turns the result into a kind, size, time
 * and mode. open() has to come first: next() returns false with no stream, after close() or after
 * an open that failed. The free functions look at a single path and follow a final link.
 */
#include "platform/fs/DirectoryListing.h"
#include "platform/fs/NativeFileNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
qint64 mtimeMsecsOf(const struct stat& st)
{
    // Whole seconds become milliseconds and the nanoseconds are cut down to whole milliseconds, so
    // 5 s and 1,999,999 ns gives 5001.
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

void fillFromStat(const struct stat& st, TDirectoryEntry& entry)
{
    entry.mode = st.st_mode;
    entry.size = st.st_size;
    entry.mtimeMsecs = mtimeMsecsOf(st);
    if (S_ISREG(st.st_mode))
        entry.kind = TDirectoryEntry::ekFile;
    else if (S_ISDIR(st.st_mode))
        entry.kind = TDirectoryEntry::ekFolder;
    else
        entry.kind = TDirectoryEntry::ekOther;
}
} // namespace

bool TDirectoryListing::open(const QString& folder)
{
    // Reopening releases any earlier stream first, and clearing `failure` means error() reports
    // only this open.
    close();
    failure = 0;
    const QByteArray path = EncodeFileName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        failure = errno;
        return false;
    }
    // Once fdopendir succeeds the stream owns `fd`, and closedir in close() releases it; when it
    // fails `fd` is still ours, so it is closed here.
    dir = fdopendir(fd);
    if (!dir) {
        failure = errno;
        ::close(fd);
        return false;
    }
    return true;
}

bool TDirectoryListing::next(TDirectoryEntry& entry)
{
    if (!dir)
        return false;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno cleared beforehand
        // tells the two apart.
        errno = 0;
        const dirent* d = readdir(dir);
        if (!d) {
            failure = errno; // 0 at the end of the listing
            return false;
        }
        const char* name = d->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        entry.name = DecodeFileName(name);
        entry.wasListedAsFolder = d->d_type == DT_DIR;
        // The caller's entry is reused from call to call, so these fields are cleared before an
        // early return could leave the last entry's values in place.
        entry.size = 0;
        entry.mtimeMsecs = 0;
        entry.mode = 0;
        entry.error = 0;
        struct stat st;
        // Not following links here lets a link be recognised, and working relative to the folder's
        // descriptor keeps the lookup from going back through the path.
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            entry.error = errno;
            // ENOENT means the entry was removed between the listing and this look.
            entry.kind = errno == ENOENT ? TDirectoryEntry::ekVanished : TDirectoryEntry::ekUnreadable;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            fillFromStat(st, entry);
            return true;
        }
        if (fstatat(dirfd(dir), name, &st, 0) != 0) {
            // The target may be on a drive that is not there now: unknown, not gone.
            entry.error = errno;
            entry.kind = TDirectoryEntry::ekUnreadable;
            return true;
        }
        fillFromStat(st, entry);
        // A link to a file stays ekFile with its target's size and time; only a link to a folder
        // changes kind.
        if (entry.kind == TDirectoryEntry::ekFolder)
            entry.kind = TDirectoryEntry::ekLinkToFolder;
        return true;
    }
}

void TDirectoryListing::close()
{
    if (dir) {
        closedir(dir);
        dir = nullptr;
    }
}

bool StatSourcePath(const QString& path, TDirectoryEntry& entry)
{
    struct stat st;
    if (stat(EncodeFileName(path).constData(), &st) != 0)
        return false;
    // The name is the last component, so "/a/b" gives "b", and a path with no slash is kept whole.
    const qsizetype slash = path.lastIndexOf('/');
    entry.name = slash < 0 ? path : path.mid(slash + 1);
    entry.wasListedAsFolder = false;
    entry.error = 0;
    fillFromStat(st, entry);
    return true;
}

bool SourceFolderExists(const QString& path)
{
    struct stat st;
    return stat(EncodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SourceFileExists(const QString& path)
{
    struct stat st;
    return stat(EncodeFileName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
