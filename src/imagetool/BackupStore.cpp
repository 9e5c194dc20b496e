/*
 * Lays out backup versions on a target as folders under a root folder and a per-host folder. Each
 * version is named by its creation moment and holds a JSON manifest. A new version starts as a
 * folder with the partial suffix, made by CreatePartialVersion; CompleteVersion writes its
 * manifest and renames it to its plain name, so only completed versions match IsVersionName and
 * appear in Versions. All file access goes through the TFileSystem given to the constructor, or
 * the local one when none is given, and StalePartialFolders with RemoveFolder serve the clean-up
 * of partial folders that stopped changing.
 */
#include "imagetool/BackupStore.h"

#include "imagetool/DurableFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/fs/SystemVolumes.h"
#include "platform/fs/uForceDeleteShell.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace {
// Formats a moment as a version name; the result has exactly the shape IsVersionName accepts, so a
// change here must change that pattern too.
const QString kNameFormat = QStringLiteral("yyyy-MM-dd hh;mm;ss");
// A manifest is a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxManifestSize = 16 << 20;

// Joins the stat's seconds and nanoseconds into a QDateTime with millisecond precision, e.g.
// tv_sec 10 and tv_nsec 2500000 give 10002 ms since the epoch.
QDateTime lastWriteOf(const TFileStat& stat)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(stat.lastWrite.tv_sec) * 1000 +
                                          stat.lastWrite.tv_nsec / 1000000);
}

// 0 or errno.
int readSmallFile(TFileSystem& fileSystem, const QString& path, QByteArray& content)
{
    std::unique_ptr<TFileHandle> file;
    if (const int error = fileSystem.openRead(path, file, TOpenOptions()))
        return error;
    content.clear();
    // Reads in 64 KiB pieces until read returns 0; a negative read result is the negated errno, so
    // -n is returned as the error.
    char buffer[65536];
    for (;;) {
        const qint64 n = file->read(buffer, sizeof buffer);
        if (n < 0)
            return int(-n);
        if (n == 0)
            return 0;
        content.append(buffer, n);
        // Checked after appending, so content may pass the limit by up to one buffer before EFBIG
        // is returned.
        if (content.size() > kMaxManifestSize)
            return EFBIG;
    }
}

// Writes `content` to a temporary file beside `path` and renames it over `path`. 0 or errno.
int writeReplacing(TFileSystem& fileSystem, const QString& path, const QByteArray& content)
{
    // The temporary name is path plus .tmp, so it lies in the same folder as path and the final
    // rename stays inside that folder.
    const QString temporary = path + QStringLiteral(".tmp");
    std::unique_ptr<TFileHandle> file;
    TOpenOptions options;
    options.mode = 0644;
    if (const int error = fileSystem.openWrite(temporary, file, options))
        return error;
    qint64 done = 0;
    int error = 0;
    // Loops because write may store fewer bytes than asked; the first error ends the loop with the
    // remaining bytes unwritten.
    while (done < content.size() && error == 0) {
        const qint64 n = file->write(content.constData() + done, content.size() - done);
        if (n < 0)
            error = int(-n);
        else
            done += n;
    }
    // The file is closed even after a write error, but the close result only counts when nothing
    // failed before it.
    if (const int closing = file->close(); error == 0)
        error = closing;
    if (error == 0)
        error = fileSystem.rename(temporary, path, true);
    if (error != 0)
        fileSystem.removeFile(temporary);
    return error;
}
} // namespace

// The host name goes through SafeFileName before it becomes a folder name; a null fileSystem means
// the local file system.
TBackupStore::TBackupStore(const QString& target, const QString& host, TFileSystem* fileSystem)
    : target(target), host(SystemVolumes::SafeFileName(host)),
      fileSystem(fileSystem ? fileSystem : &TLocalFileSystem::instance())
{
}

// Example: target /mnt/b and host h give /mnt/b/, then the root folder name, then /h.
QString TBackupStore::HostFolder() const
{
    return target + '/' + QLatin1String(kRootFolderName) + '/' + host;
}

bool TBackupStore::IsVersionName(const QString& name)
{
    // Four digits, dash, two digits, dash, two digits, a space and three two-digit groups split by
    // semicolons, anchored at both ends; any name with text after the seconds, such as a version
    // renamed with the .deleting suffix, fails.
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2};\\d{2};\\d{2}$"));
    return pattern.match(name).hasMatch();
}

bool TBackupStore::FindVersion(const QString& name, TStoredVersion& version) const
{
    // Rejects non-version names without touching the file system; Name and Folder are filled
    // before the manifest is read, so they hold values even when false is returned.
    if (!IsVersionName(name))
        return false;
    version.Name = name;
    version.Folder = HostFolder() + '/' + name;
    QByteArray manifest;
    // Any read error, including a manifest over kMaxManifestSize, makes the version count as
    // absent rather than broken.
    if (readSmallFile(*fileSystem, version.Folder + '/' + QLatin1String(kManifestName), manifest) != 0)
        return false;
    return TVersionManifest::FromJson(manifest, version.Manifest);
}

QList<TStoredVersion> TBackupStore::Versions() const
{
    QList<TStoredVersion> versions;
    QList<TDirEntry> entries;
    // The listing's result code is ignored, so the versions come from whatever entries holds
    // afterwards.
    fileSystem->list(HostFolder(), entries);
    for (const TDirEntry& entry : std::as_const(entries)) {
        TStoredVersion version;
        // Only folders with a version name and a readable, parseable manifest are kept.
        if (entry.stat.isFolder && FindVersion(entry.name, version))
            versions.append(version);
    }
    // By the moment of creation: names are local times, which repeat when clocks go back.
    std::sort(versions.begin(), versions.end(), [](const TStoredVersion& a, const TStoredVersion& b) {
        // Ties on Created fall back to the name, so the order is total and repeatable;
        // DeleteCommand relies on the first entries being the oldest.
        if (a.Manifest.Created != b.Manifest.Created)
            return a.Manifest.Created < b.Manifest.Created;
        return a.Name < b.Name;
    });
    return versions;
}

int TBackupStore::CreatePartialVersion(const QDateTime& when, QString& name, QString& partialFolder)
{
    // Makes the root folder first and then the host folder inside it; a folder that already exists
    // is accepted.
    for (const QString& folder : {target + '/' + QLatin1String(kRootFolderName), HostFolder()})
        if (const int error = fileSystem->makeFolder(folder); error != 0 && error != EEXIST)
            return error;
    // Tries names one second apart until neither the complete nor the partial folder of that name
    // exists, e.g. when 12;00;00 is taken, 12;00;01 is tried next.
    QDateTime moment = when;
    for (;;) {
        name = moment.toString(kNameFormat);
        const QString finalFolder = HostFolder() + '/' + name;
        partialFolder = finalFolder + QLatin1String(kPartialSuffix);
        if (!fileSystem->exists(finalFolder) && !fileSystem->exists(partialFolder)) {
            // EEXIST here means the folder appeared between the exists checks and makeFolder, so
            // the next second is tried; any other error ends the search.
            const int error = fileSystem->makeFolder(partialFolder);
            if (error == 0)
                return 0;
            if (error != EEXIST)
                return error;
        }
        moment = moment.addSecs(1);
    }
}

int TBackupStore::CompleteVersion(const QString& partialFolder, const QString& name,
                                  const TVersionManifest& manifest)
{
    const QString manifestPath = partialFolder + '/' + QLatin1String(kManifestName);
    // A local version is synced to the disk before it is named complete; a share does its own flushing.
    if (fileSystem->isLocal()) {
        // On a share the manifest goes through writeReplacing instead, without the folder sync.
        if (int error = DurableFile::Write(manifestPath, manifest.ToJson(), 0644))
            return error;
        if (int error = DurableFile::SyncFolder(partialFolder))
            return error;
    } else if (int error = writeReplacing(*fileSystem, manifestPath, manifest.ToJson())) {
        return error;
    }
    // The rename drops the partial suffix; only from here do FindVersion and Versions see the
    // version.
    if (int error = fileSystem->rename(partialFolder, HostFolder() + '/' + name, false))
        return error;
    // The version is complete from here on; a failed sync only weakens its durability.
    if (fileSystem->isLocal())
        DurableFile::SyncFolder(HostFolder());
    return 0;
}

QStringList TBackupStore::StalePartialFolders(const QDateTime& now) const
{
    QStringList stale;
    QList<TDirEntry> entries;
    // A partial folder counts as stale when neither it nor any entry directly inside it was
    // written within kStalePartialSeconds before now; deeper folders are not searched.
    fileSystem->list(HostFolder(), entries);
    for (const TDirEntry& entry : std::as_const(entries)) {
        if (!entry.stat.isFolder || !entry.name.endsWith(QLatin1String(kPartialSuffix)))
            continue;
        const QString path = HostFolder() + '/' + entry.name;
        // Starts from the folder's own last write, so an empty partial folder is judged by that
        // alone.
        QDateTime newest = lastWriteOf(entry.stat);
        QList<TDirEntry> files;
        fileSystem->list(path, files);
        for (const TDirEntry& file : std::as_const(files))
            newest = std::max(newest, lastWriteOf(file.stat));
        // Example: when the newest write is 100 seconds before now, the folder is stale only if
        // kStalePartialSeconds is at most 100.
        if (newest.secsTo(now) >= kStalePartialSeconds)
            stale.append(path);
    }
    return stale;
}

bool TBackupStore::RemoveFolder(const QString& folder) const
{
    // Succeeds when the shell delete reports success or when the folder no longer exists
    // afterwards, for instance because it was already gone.
    return ShellDeleteItem(*fileSystem, folder) || !fileSystem->exists(folder);
}
