/*
 * Carries out the image tool's backup: Run resolves and opens every volume, takes the operation
 * lock, creates a partial version in the store, writes one image per volume into its folder and
 * completes the version with a manifest of those images. The open volumes' descriptors belong to
 * TOpenVolumes, which closes them when Run returns by any path. Each step writes its own message
 * and returns an exit code, and Run stops at the first one that is not ecSuccess; once the partial
 * version exists, such a code also removes its folder.
 */
#include "imagetool/BackupCommand.h"

#include "imagetool/BackupStore.h"
#include "imagetool/DurableFile.h"
#include "imagetool/OperationLock.h"
#include "imagetool/StopRequest.h"
#include "imagetool/TargetFileSystem.h"
#include "imagetool/ToolConsole.h"
#include "imagetool/ToolResults.h"
#include "imagetool/VolumeImager.h"
#include "platform/fs/SystemVolumes.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Caps the compression threads at this number, however many cores the machine reports.
constexpr int kMaxCompressionWorkers = 8;

bool isNoSpace(int error)
{
    // A full disk, an exceeded quota and a file too large for the target are all reported as lack
    // of space.
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

} // namespace

// A volume opened for reading.
struct TBackupCommand::TOpenVolume
{
    TVolumeSource Source;
    int Fd = -1;
    quint64 Size = 0;
};

class TBackupCommand::TOpenVolumes
{
public:
    // Entries are appended only after a successful open, so each descriptor closed here is a valid
    // one.
    ~TOpenVolumes()
    {
        for (const TOpenVolume& volume : list)
            ::close(volume.Fd);
    }
    QList<TOpenVolume> list;
};

TBackupCommand::TBackupCommand(const TImageToolCommand& command, TToolConsole& console, const QString& host)
    : command(command), console(console), host(host)
{
}

int TBackupCommand::Run()
{
    TTargetFileSystem targetFileSystem;
    if (!targetFileSystem.OpenBackupTarget(command, console))
        return ecFailed;

    console.Line(QStringLiteral("Retrieving volume information..."));
    const TMountTable mounts = TMountTable::FromSystem();
    QStringList items;
    if (const int code = ListVolumes(mounts, items))
        return code;
    TOpenVolumes volumes;
    if (const int code = OpenVolumes(items, mounts, targetFileSystem, volumes))
        return code;

    // The lock is taken only after the volumes are open, so a missing or denied volume is reported
    // even while another operation holds the lock.
    TOperationLock lock;
    if (!lock.TryAcquire()) {
        console.Line(ToolTexts::Busy());
        return ecBusy;
    }
    WarnOfWritableMounts(volumes, mounts);

    TBackupStore store(targetFileSystem.Path(), host, &targetFileSystem.FileSystem());
    TPartialVersion version;
    // A failure to create the partial version leaves nothing to remove; every failure after this
    // point removes its folder.
    if (const int code = StartVersion(store, version))
        return code;
    TVersionManifest manifest;
    int code = WriteImages(volumes, store, version.Folder, manifest);
    if (code == ecSuccess)
        code = CompleteVersion(store, version, manifest);
    if (code != ecSuccess) {
        store.RemoveFolder(version.Folder);
        return code;
    }
    console.Line(QStringLiteral("The backup operation successfully completed."));
    return ecSuccess;
}

// items starts as the -include list in its given order, with any critical volumes not already
// named added after it.
int TBackupCommand::ListVolumes(const TMountTable& mounts, QStringList& items)
{
    items = command.Include;
    if (command.AllCritical)
        for (const QString& critical : SystemVolumes::CriticalVolumes(mounts))
            if (!items.contains(critical))
                items.append(critical);
    if (items.isEmpty()) {
        console.Error(QStringLiteral("There are no volumes to back up."));
        return ecFailed;
    }
    return ecSuccess;
}

int TBackupCommand::OpenVolumes(const QStringList& items, const TMountTable& mounts,
                                const TTargetFileSystem& target, TOpenVolumes& volumes)
{
    QSet<QString> names;
    for (const QString& item : items) {
        const qsizetype opened = volumes.list.size();
        if (const int code = OpenVolume(item, mounts, volumes))
            return code;
        // OpenVolume returns success without appending when the item resolves to a volume already
        // opened, so an unchanged list size marks a duplicate.
        if (volumes.list.size() == opened)
            continue; // named twice, e.g. as a mount point and as its device
        TVolumeSource& source = volumes.list.last().Source;
        // Backing up a block device into a local folder on that same device is refused, since the
        // image would be written into the volume being read.
        if (source.IsBlockDevice && target.IsLocal() &&
            SystemVolumes::FolderIsOnDevice(target.Path(), source.Device)) {
            console.Error(
                QStringLiteral("The backup storage location %1 is on volume %2, which is included in "
                               "the backup. Choose a location on another volume.")
                    .arg(target.Path(), item));
            return ecFailed;
        }
        QString name = source.Name;
        // Repeated names get a number: a second "root" becomes "root-2", a third "root-3"; this
        // name also names the image file.
        for (int n = 2; names.contains(name); ++n)
            name = source.Name + '-' + QString::number(n);
        names.insert(name);
        source.Name = name;
    }
    return ecSuccess;
}

int TBackupCommand::OpenVolume(const QString& item, const TMountTable& mounts, TOpenVolumes& volumes)
{
    const TVolumeResolution resolution = SystemVolumes::Resolve(item, mounts);
    switch (resolution.Error) {
    case TResolveError::reNone:
        break;
    case TResolveError::reAccessDenied:
        console.Line(ToolTexts::AccessDenied(QStringLiteral("back up volume %1").arg(item)));
        return ecAccessDenied;
    case TResolveError::reNotFound:
        console.Error(QStringLiteral("The volume %1 was not found.").arg(item));
        return ecFailed;
    case TResolveError::reNotAVolume:
        console.Error(QStringLiteral("The volume %1 cannot be backed up: %2.").arg(item, resolution.Message));
        return ecFailed;
    }
    TOpenVolume volume{resolution.Source, -1, 0};
    // Two items are the same volume when they resolve to the same source path.
    if (std::any_of(volumes.list.begin(), volumes.list.end(),
                    [&](const TOpenVolume& other) { return other.Source.Path == volume.Source.Path; }))
        return ecSuccess;
    volume.Fd = ::open(QFile::encodeName(volume.Source.Path).constData(), O_RDONLY | O_CLOEXEC);
    if (volume.Fd < 0) {
        // Permission errors get their own exit code and the tool's access-denied text instead of
        // the system message.
        if (errno == EACCES || errno == EPERM) {
            console.Line(ToolTexts::AccessDenied(QStringLiteral("back up volume %1").arg(item)));
            return ecAccessDenied;
        }
        console.Error(
            QStringLiteral("The volume %1 cannot be opened: %2.").arg(item, DurableFile::ErrorText(errno)));
        return ecFailed;
    }
    volumes.list.append(volume);
    TOpenVolume& opened = volumes.list.last();
    // A block device's size comes from seeking to its end, because stat gives no size for one; a
    // failed seek or fstat leaves the size at 0.
    if (volume.Source.IsBlockDevice) {
        const off_t end = ::lseek(opened.Fd, 0, SEEK_END);
        opened.Size = end < 0 ? 0 : quint64(end);
    } else {
        struct stat info;
        opened.Size = ::fstat(opened.Fd, &info) == 0 ? quint64(info.st_size) : 0;
    }
    return ecSuccess;
}

void TBackupCommand::WarnOfWritableMounts(const TOpenVolumes& volumes, const TMountTable& mounts)
{
    for (const TOpenVolume& volume : volumes.list) {
        if (!volume.Source.IsBlockDevice)
            continue;
        for (const TMountEntry& mount : mounts.MountsOfDevice(volume.Source.Device))
            if (mount.ReadWrite) {
                console.Line(
                    QStringLiteral("Warning: volume %1 is mounted read-write at %2; files that change "
                                   "during the backup may be inconsistent in the image.")
                        .arg(volume.Source.Item, mount.MountPoint));
                break;
            }
    }
}

int TBackupCommand::StartVersion(TBackupStore& store, TPartialVersion& version)
{
    if (const int error =
            store.CreatePartialVersion(QDateTime::currentDateTime(), version.Name, version.Folder)) {
        if (isNoSpace(error))
            console.Line(ToolTexts::NoSpace(QStringLiteral("to start a new backup")));
        else
            console.Error(QStringLiteral("The backup storage location %1 cannot be written: %2.")
                              .arg(store.Target(), DurableFile::ErrorText(error)));
        // A lack of space is written as a plain line and any other error as an error, and the exit
        // code follows the same split.
        return isNoSpace(error) ? ecNoSpace : ecFailed;
    }
    console.Line(QStringLiteral("Creating backup version %1 on %2.").arg(version.Name, store.Target()));
    return ecSuccess;
}

int TBackupCommand::WriteImages(const TOpenVolumes& volumes, const TBackupStore& store, const QString& folder,
                                TVersionManifest& manifest)
{
    manifest.Host = host;
    manifest.Created = QDateTime::currentDateTimeUtc();
    manifest.Tool = QStringLiteral("zorvan-imagetool " ZORVAN_VERSION);
    // The worker count is clamped between 1 and 8 whatever idealThreadCount returns.
    const int workers = std::clamp(QThread::idealThreadCount(), 1, kMaxCompressionWorkers);
    for (const TOpenVolume& volume : volumes.list) {
        TManifestImage image;
        if (const int code = WriteImage(volume, store, folder, workers, image))
            return code;
        manifest.Images.append(image);
        console.Line(
            QStringLiteral("The backup of volume %1 completed successfully.").arg(volume.Source.Item));
    }
    // A stop requested after the last image was finished still ends as stopped, so the version is
    // never completed.
    if (StopRequest::Requested()) {
        console.Line(QStringLiteral("The backup operation was stopped before it completed."));
        return ecStopped;
    }
    return ecSuccess;
}

int TBackupCommand::WriteImage(const TOpenVolume& volume, const TBackupStore& store, const QString& folder,
                               int workers, TManifestImage& image)
{
    const QString subject = QStringLiteral("Creating a backup of volume %1").arg(volume.Source.Item);
    console.Progress(subject, QStringLiteral("copied"), 0);
    TVolumeImager imager(volume.Fd, volume.Size, !volume.Source.IsBlockDevice);
    imager.CompressionWorkers = workers;
    imager.TargetFileSystem = &store.FileSystem();
    imager.StopRequested = &StopRequest::Requested;
    imager.OnProgress = [&](quint64 done, quint64 total) {
        // A volume of size 0 shows 100 at once instead of dividing by zero.
        console.Progress(subject, QStringLiteral("copied"), total == 0 ? 100 : int(done * 100 / total));
    };
    const QString file = volume.Source.Name + QStringLiteral(".img");
    // The image takes the volume's unique name, for example "root-2.img".
    const TImagingResult result = imager.Run(folder + '/' + file);
    switch (result.Status) {
    case TImagingStatus::isDone:
        break;
    case TImagingStatus::isStopped:
        console.Line(QStringLiteral("The backup operation was stopped before it completed."));
        return ecStopped;
    case TImagingStatus::isReadError:
        console.Error(QStringLiteral("The volume %1 could not be read at byte %2: %3.")
                          .arg(volume.Source.Item)
                          .arg(result.ErrorOffset)
                          .arg(result.Message));
        return ecFailed;
    case TImagingStatus::isWriteError:
        if (isNoSpace(result.Errno)) {
            console.Line(ToolTexts::NoSpace(
                QStringLiteral("to complete the backup of volume %1").arg(volume.Source.Item)));
            return ecNoSpace;
        }
        console.Error(QStringLiteral("The backup of volume %1 could not be written to %2: %3.")
                          .arg(volume.Source.Item, store.Target(), result.Message));
        return ecFailed;
    }
    // The manifest entry is filled only once the image is done, with the size, byte counts and
    // hash the imager measured.
    image.Item = volume.Source.Item;
    image.Source = volume.Source.Path;
    image.Name = volume.Source.Name;
    image.File = file;
    image.Size = result.Size;
    image.DataBytes = result.DataBytes;
    image.StoredBytes = result.StoredBytes;
    image.Sha256 = result.Sha256;
    return ecSuccess;
}

int TBackupCommand::CompleteVersion(TBackupStore& store, const TPartialVersion& version,
                                    const TVersionManifest& manifest)
{
    // When completion fails, the returned code makes Run remove the version's folder.
    if (const int error = store.CompleteVersion(version.Folder, version.Name, manifest)) {
        if (isNoSpace(error)) {
            console.Line(ToolTexts::NoSpace(QStringLiteral("to complete the backup")));
            return ecNoSpace;
        }
        console.Error(QStringLiteral("The backup version %1 could not be completed on %2: %3.")
                          .arg(version.Name, store.Target(), DurableFile::ErrorText(error)));
        return ecFailed;
    }
    return ecSuccess;
}
