/*
 * Finds the user on whose behalf a root process runs, from PKEXEC_UID or SUDO_UID and the password
 * database, and hands what the program creates back to that user. GiveToAskingUser changes the
 * owner only of items whose resolved parent lies under one of that user's folders: home, data,
 * settings, cache, a runtime folder the user owns, and folders registered through
 * AddAskingUserFolder. Those registered folders sit in a list shared by all threads and guarded by
 * a mutex. MakePathForAskingUser notes which levels are missing before mkpath and gives each one
 * over afterwards.
 */
#include "platform/desktop/AskingUser.h"

#include "platform/desktop/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Guards addedFolders, which AddAskingUserFolder appends to and isInUserFolder copies under the
// lock.
QMutex addedFoldersMutex;
QStringList addedFolders;

std::optional<TAskingUser> userWithId(uid_t uid)
{
    // sysconf gives -1 when there is no fixed limit; 16384 bytes are used then.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A nonzero result is an error; a zero result with a null found means no such user.
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return TAskingUser{found->pw_uid, found->pw_gid, QFile::decodeName(found->pw_dir)};
}

// The folder itself, its links resolved; empty when it does not exist or is the file system's root
// (which would take in everything).
QString resolvedFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return resolved == QLatin1String("/") ? QString() : resolved;
}

bool isInUserFolder(const QString& path, const TAskingUser& user)
{
    // The item's folder with its links resolved, so that a link inside the user's folders cannot lead
    // the change elsewhere; the item itself is never followed.
    const QFileInfo item(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString parent = QFileInfo(item.absolutePath()).canonicalFilePath();
    if (parent.isEmpty() || item.fileName().isEmpty())
        return false;
    // Parent "/home/ann" and name "f" give "/home/ann/f"; parent "/" gives "/f" rather than "//f".
    const QString candidate = (parent == QLatin1String("/") ? QString() : parent) + '/' + item.fileName();

    QStringList roots{user.home, StandardFolders::dataHomeFolder(), StandardFolders::configFolder(),
                      StandardFolders::cacheFolder()};
    // The runtime folder only when it is the user's own: its fallback, the temporary folder, is shared.
    struct stat runtime
    {
    };
    const QString runtimeFolder = StandardFolders::runtimeFolder();
    if (stat(QFile::encodeName(runtimeFolder).constData(), &runtime) == 0 && runtime.st_uid == user.uid)
        roots << runtimeFolder;
    {
        QMutexLocker lock(&addedFoldersMutex);
        roots += addedFolders;
    }
    for (const QString& root : roots) {
        const QString resolved = resolvedFolder(root);
        // The '/' suffix stops "/home/ann2/x" from matching the root "/home/ann".
        if (!resolved.isEmpty() && (candidate == resolved || candidate.startsWith(resolved + '/')))
            return true;
    }
    return false;
}

} // namespace

std::optional<TAskingUser> AskingUser()
{
    // Only a process running as root can work for someone else.
    if (geteuid() != 0)
        return std::nullopt;
    // PKEXEC_UID is read before SUDO_UID. The first nonempty one decides: a malformed or zero
    // value there ends the search instead of falling through to the next variable.
    for (const char* name : {"PKEXEC_UID", "SUDO_UID"}) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        bool ok = false;
        const uint uid = value.toUInt(&ok);
        if (!ok || uid == 0)
            return std::nullopt;
        return userWithId(uid_t(uid));
    }
    return std::nullopt;
}

uid_t WorkingUserId()
{
    const std::optional<TAskingUser> user = AskingUser();
    return user ? user->uid : getuid();
}

void AddAskingUserFolder(const QString& folder)
{
    if (folder.isEmpty())
        return;
    const QString clean = QDir::cleanPath(folder);
    QMutexLocker lock(&addedFoldersMutex);
    // A folder given twice, even spelled differently but equal after cleaning, is stored once.
    if (!addedFolders.contains(clean))
        addedFolders.append(clean);
}

bool GiveToAskingUser(const QString& path)
{
    const std::optional<TAskingUser> user = AskingUser();
    // No asking user, or a path outside their folders, counts as success because nothing needs
    // changing.
    if (!user || !isInUserFolder(path, *user))
        return true;
    // lchown changes a link itself, never its target.
    return lchown(QFile::encodeName(path).constData(), user->uid, user->gid) == 0;
}

bool MakePathForAskingUser(const QString& folder)
{
    QStringList created;
    // Walks up while a level neither exists nor is a link, collecting levels top first. For /a/b/c
    // with only /a present, created becomes [/a/b, /a/b/c].
    for (QString level = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
         !QFileInfo(level).isSymLink() && !QFileInfo::exists(level); level = QFileInfo(level).path())
        created.prepend(level);
    if (!QDir().mkpath(folder))
        return false;
    // Ownership failures are not reported: the result depends only on mkpath.
    for (const QString& level : created)
        GiveToAskingUser(level);
    return true;
}
