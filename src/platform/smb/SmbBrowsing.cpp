/*
 * Each browsing call opens its own libsmbclient context through TSmbContext with the browse
 * time-out, works on it and lets the shared pointer free it on return. Share listing calls the
 * library directly on the server's url, while folder listing and the folder check go through
 * TSmbFileSystem. Names come back sorted case-insensitively.
 */
#include "platform/smb/SmbBrowsing.h"

#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbFileSystem.h"
#include "platform/smb/SmbPath.h"

#include <libsmbclient.h>

#include <algorithm>
#include <cerrno>

namespace {

std::shared_ptr<TSmbContext> openSession(const TSmbCredentials& credentials, int& error)
{
    return TSmbContext::create(credentials.User, credentials.Password, error, kSmbBrowseTimeoutMs);
}

void sortNames(QStringList& names)
{
    // Case-insensitive order: "beta", "Alpha" becomes "Alpha", "beta".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

int ListSmbShares(const QString& serverPath, const TSmbCredentials& credentials, QStringList& shares)
{
    shares.clear();
    TSmbPath server = ParseSmbPath(serverPath);
    if (server.host.isEmpty())
        return EINVAL;
    // Only the host part is kept, so the url names the server itself, and opening it as a folder
    // lists its shares.
    server.share.clear();
    server.rest.clear();
    int error = 0;
    const std::shared_ptr<TSmbContext> session = openSession(credentials, error);
    if (!session)
        return error;

    // Declared after the session, so the guard is released before the session's destructor, which
    // takes the library lock itself; it covers opendir, every readdir and closedir.
    const std::lock_guard lock(SmbLibraryMutex());
    SMBCCTX* context = session->handle();
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, (server.toUrl() + '/').constData());
    // A failure that leaves errno at 0 is reported as EIO.
    if (!dir)
        return errno != 0 ? errno : EIO;
    while (const smbc_dirent* entry = smbc_getFunctionReaddir(context)(context, dir)) {
        // (name is declared as a one-byte array: read it as a C string, not as an array.)
        const QString name = QString::fromUtf8(static_cast<const char*>(entry->name));
        // Only disk shares count; other share types are dropped, and so are names ending in "$"
        // such as "C$".
        if (entry->smbc_type == SMBC_FILE_SHARE && !name.isEmpty() && !name.endsWith('$'))
            shares.append(name);
    }
    smbc_getFunctionClosedir(context)(context, dir);
    sortNames(shares);
    return 0;
}

int ListSmbFolders(const QString& folderPath, const TSmbCredentials& credentials, QStringList& folders)
{
    folders.clear();
    if (!ParseSmbPath(folderPath).isValid())
        return EINVAL;
    int error = 0;
    const std::shared_ptr<TSmbContext> session = openSession(credentials, error);
    if (!session)
        return error;
    TSmbFileSystem fileSystem(session);
    QList<TDirEntry> entries;
    error = fileSystem.list(folderPath, entries);
    if (error != 0)
        return error;
    // Only folders are kept; list has already dropped "." and ".." and entries that are neither
    // files nor folders.
    for (const TDirEntry& entry : entries)
        if (entry.stat.isFolder)
            folders.append(entry.name);
    sortNames(folders);
    return 0;
}

int CheckSmbFolder(const QString& folderPath, const TSmbCredentials& credentials)
{
    if (!ParseSmbPath(folderPath).isValid())
        return EINVAL;
    int error = 0;
    const std::shared_ptr<TSmbContext> session = openSession(credentials, error);
    if (!session)
        return error;
    TSmbFileSystem fileSystem(session);
    TFileStat stat;
    error = fileSystem.stat(folderPath, stat);
    if (error != 0)
        return error;
    // Example: a path that exists as a file gives ENOTDIR, not 0.
    return stat.isFolder ? 0 : ENOTDIR;
}
