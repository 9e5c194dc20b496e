/*
 * Restores one volume from a stored backup version onto a block device or a regular file. Run goes
 * through fixed steps, each returning a tool exit code where non-zero ends the run: reach the
 * storage, find the version and its image and check the header, check the target, take the
 * operation lock, confirm, verify the whole image against its checksum, then open, size and write
 * the target. Nothing is written to the target before the verification pass succeeds. The target's
 * descriptor lives in TRecoveryTarget from OpenTarget until Run closes it.
 */
#include "imagetool/RecoveryCommand.h"

#include "imagetool/BackupStore.h"
#include "imagetool/DurableFile.h"
#include "imagetool/ImageReader.h"
#include "imagetool/OperationLock.h"
#include "imagetool/StopRequest.h"
#include "imagetool/TargetFileSystem.h"
#include "imagetool/ToolConsole.h"
#include "imagetool/ToolResults.h"
#include "imagetool/VolumeRestorer.h"
#include "platform/fs/SystemVolumes.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRecoveryCommand::TRecoveryCommand(const TImageToolCommand& command, TToolConsole& console,
                                   const QString& host)
    : command(command), console(console), host(host)
{
}

int TRecoveryCommand::Run()
{
    TTargetFileSystem sourceFileSystem;
    if (const int code = OpenSource(sourceFileSystem))
        return code;
    TManifestImage image;
    QString imagePath;
    if (const int code = FindImage(sourceFileSystem, image, imagePath))
        return code;
    TRecoveryTarget target;
    if (const int code = CheckTarget(sourceFileSystem, imagePath, target))
        return code;

    // Taken after the checks that only read, and held until lock goes out of scope at the end of
    // Run, through both verification and writing.
    TOperationLock lock;
    if (!lock.TryAcquire()) {
        console.Line(ToolTexts::Busy());
        return ecBusy;
    }
    if (const int code = ConfirmOverwrite())
        return code;

    TVolumeRestorer restorer(imagePath, &sourceFileSystem.FileSystem());
    // Lets both the verification and the writing pass end early on a stop request.
    restorer.StopRequested = &StopRequest::Requested;
    if (const int code = VerifyImage(restorer, image))
        return code;
    if (const int code = OpenTarget(target))
        return code;
    int code = SizeTarget(target, image);
    if (code == ecSuccess)
        code = WriteVolume(restorer, target, image);
    // On failure a target file created by this run is removed; an existing file or device is left
    // as the write left it.
    if (code != ecSuccess) {
        ::close(target.Fd);
        if (!target.Exists)
            ::unlink(target.Path.constData());
        return code;
    }
    // A failing close also makes the whole recovery fail.
    if (::close(target.Fd) != 0) {
        console.Error(QStringLiteral("The recovery target %1 could not be written: %2.")
                          .arg(command.RecoveryTarget, DurableFile::ErrorText(errno)));
        return ecFailed;
    }
    console.Line(QStringLiteral("The recovery of volume %1 to %2 completed successfully.")
                     .arg(command.Items, command.RecoveryTarget));
    return ecSuccess;
}

int TRecoveryCommand::OpenSource(TTargetFileSystem& source)
{
    QString connectError;
    if (!source.Open(command.BackupTarget, command.User, command.Password, connectError)) {
        console.Error(QStringLiteral("The backup storage location %1 cannot be reached: %2")
                          .arg(command.BackupTarget, connectError));
        return ecFailed;
    }
    return ecSuccess;
}

int TRecoveryCommand::FindImage(const TTargetFileSystem& source, TManifestImage& image, QString& imagePath)
{
    const QString& item = command.Items;
    // A machine named on the command line takes the place of this host.
    TBackupStore store(source.Path(), command.Machine.isEmpty() ? host : command.Machine,
                       &source.FileSystem());
    TStoredVersion version;
    if (!store.FindVersion(command.Version, version)) {
        console.Error(
            QStringLiteral("The backup version %1 was not found on %2.").arg(command.Version, source.Path()));
        return ecFailed;
    }
    const TManifestImage* found = version.Manifest.FindImage(item);
    if (!found) {
        console.Error(QStringLiteral("The backup version %1 holds no volume %2.").arg(command.Version, item));
        return ecFailed;
    }
    image = *found;
    // Image file names in the manifest are relative to the version folder.
    imagePath = version.Folder + '/' + image.File;
    TImageReader probe(&source.FileSystem());
    // Open reads only the header, whose volume size must equal the manifest's; an empty LastError
    // means the open succeeded and only the sizes differ.
    if (!probe.Open(imagePath) || probe.Header().VolumeSize != image.Size) {
        console.Error(QStringLiteral("The backup of volume %1 cannot be used: %2.")
                          .arg(item, probe.LastError().isEmpty()
                                         ? QStringLiteral("its size does not match the manifest")
                                         : probe.LastError()));
        return ecFailed;
    }
    return ecSuccess;
}

int TRecoveryCommand::CheckTarget(const TTargetFileSystem& source, const QString& imagePath,
                                  TRecoveryTarget& target)
{
    const QString& path = command.RecoveryTarget;
    target.Path = QFile::encodeName(path);
    struct stat info;
    target.Exists = ::stat(target.Path.constData(), &info) == 0;
    // A target that does not exist yet will be created as a file, so only its folder must exist;
    // the device, same-file and in-use checks are skipped for it.
    if (!target.Exists) {
        if (QFileInfo(path).dir().exists())
            return ecSuccess;
        console.Error(QStringLiteral("The folder of the recovery target %1 does not exist.").arg(path));
        return ecFailed;
    }
    target.IsDevice = S_ISBLK(info.st_mode);
    if (!target.IsDevice && !S_ISREG(info.st_mode)) {
        console.Error(
            QStringLiteral("The recovery target %1 is neither a block device nor a file.").arg(path));
        return ecFailed;
    }
    struct stat imageInfo;
    // Only a local source can be compared by device and inode numbers; this refuses restoring over
    // the image being read.
    if (source.IsLocal() && ::stat(QFile::encodeName(imagePath).constData(), &imageInfo) == 0 &&
        imageInfo.st_dev == info.st_dev && imageInfo.st_ino == info.st_ino) {
        console.Error(QStringLiteral("The recovery target %1 is the backup image itself.").arg(path));
        return ecFailed;
    }
    // A non-empty reason, judged against the current mount table, blocks the overwrite.
    const QString reason = SystemVolumes::InUseReason(path, TMountTable::FromSystem());
    if (!reason.isEmpty()) {
        console.Error(QStringLiteral("The recovery target %1 cannot be overwritten: %2.").arg(path, reason));
        return ecFailed;
    }
    return ecSuccess;
}

int TRecoveryCommand::ConfirmOverwrite()
{
    // Quiet skips the question and proceeds.
    if (command.Quiet)
        return ecSuccess;
    console.Line(QStringLiteral("Recovering volume %1 of version %2 replaces all data on %3.")
                     .arg(command.Items, command.Version, command.RecoveryTarget));
    if (!console.Confirm(QStringLiteral("Do you want to continue?"))) {
        console.Line(QStringLiteral("The recovery was cancelled; nothing was written."));
        return ecStopped;
    }
    return ecSuccess;
}

int TRecoveryCommand::VerifyImage(TVolumeRestorer& restorer, const TManifestImage& image)
{
    const QString& item = command.Items;
    const QString& target = command.RecoveryTarget;
    FollowProgress(restorer, QStringLiteral("Verifying the backup of volume %1").arg(item),
                   QStringLiteral("checked"));
    const TRestoreResult verified = restorer.Verify(image.Sha256);
    // A stop, a checksum mismatch or an unreadable image ends the run here, before the target is
    // even opened.
    switch (verified.Status) {
    case TRestoreStatus::rsDone:
        break;
    case TRestoreStatus::rsStopped:
        console.Line(
            QStringLiteral("The recovery operation was stopped; nothing was written to %1.").arg(target));
        return ecStopped;
    case TRestoreStatus::rsChecksumMismatch:
        console.Error(QStringLiteral("The backup of volume %1 does not match its checksum (%2); nothing was "
                                     "written to %3.")
                          .arg(item, verified.Message, target));
        return ecFailed;
    case TRestoreStatus::rsImageDamaged:
    case TRestoreStatus::rsTargetError:
        console.Error(QStringLiteral("The backup of volume %1 cannot be read: %2; nothing was written to %3.")
                          .arg(item, verified.Message, target));
        return ecFailed;
    }
    return ecSuccess;
}

int TRecoveryCommand::OpenTarget(TRecoveryTarget& target)
{
    // A device is opened exclusively: the kernel refuses while anything has it mounted or claimed.
    const int flags = target.IsDevice ? (O_WRONLY | O_EXCL | O_CLOEXEC) : (O_WRONLY | O_CREAT | O_CLOEXEC);
    // A file is opened with O_CREAT but not O_TRUNC, as SizeTarget empties it afterwards; mode
    // 0600 only matters for a file created here.
    target.Fd = ::open(target.Path.constData(), flags, 0600);
    if (target.Fd >= 0)
        return ecSuccess;
    const int error = errno;
    // Permission errors get their own exit code, ecAccessDenied, and the access-denied text.
    if (error == EACCES || error == EPERM) {
        console.Line(ToolTexts::AccessDenied(QStringLiteral("write to %1").arg(command.RecoveryTarget)));
        return ecAccessDenied;
    }
    console.Error(QStringLiteral("The recovery target %1 cannot be opened: %2.")
                      .arg(command.RecoveryTarget,
                           error == EBUSY ? QStringLiteral("it is in use") : DurableFile::ErrorText(error)));
    return ecFailed;
}

int TRecoveryCommand::SizeTarget(const TRecoveryTarget& target, const TManifestImage& image)
{
    if (target.IsDevice) {
        // Seeking to the end yields a block device's size; e.g. a 1000-byte device for a 1024-byte
        // volume is refused, while a larger one is accepted.
        const off_t deviceSize = ::lseek(target.Fd, 0, SEEK_END);
        if (deviceSize < 0 || quint64(deviceSize) < image.Size) {
            console.Error(
                QStringLiteral("The recovery target %1 (%2 bytes) is smaller than volume %3 (%4 bytes).")
                    .arg(command.RecoveryTarget)
                    .arg(qint64(deviceSize))
                    .arg(command.Items)
                    .arg(image.Size));
            return ecFailed;
        }
    } else if (::ftruncate(target.Fd, 0) != 0 || ::ftruncate(target.Fd, off_t(image.Size)) != 0) {
        // Zero ranges of the volume stay holes of the emptied, resized file.
        console.Error(QStringLiteral("The recovery target %1 cannot be resized: %2.")
                          .arg(command.RecoveryTarget, DurableFile::ErrorText(errno)));
        return ecFailed;
    }
    return ecSuccess;
}

int TRecoveryCommand::WriteVolume(TVolumeRestorer& restorer, const TRecoveryTarget& target,
                                  const TManifestImage& image)
{
    const QString& item = command.Items;
    const QString& path = command.RecoveryTarget;
    FollowProgress(restorer, QStringLiteral("Recovering volume %1").arg(item), QStringLiteral("copied"));
    // The expected checksum is passed again, so an image that changes after verification is caught
    // while writing.
    const TRestoreResult written = restorer.Write(target.Fd, target.IsDevice, image.Sha256);
    switch (written.Status) {
    case TRestoreStatus::rsDone:
        break;
    case TRestoreStatus::rsStopped:
        console.Line(!target.Exists
                         ? QStringLiteral("The recovery operation was stopped before it completed.")
                         : QStringLiteral("The recovery operation was stopped before it completed; %1 holds "
                                          "an incomplete volume.")
                               .arg(path));
        return ecStopped;
    case TRestoreStatus::rsTargetError:
        console.Error(
            QStringLiteral("The recovery target %1 could not be written: %2.").arg(path, written.Message));
        // A full target gives ecNoSpace instead of the general failure code.
        return written.Errno == ENOSPC ? ecNoSpace : ecFailed;
    case TRestoreStatus::rsChecksumMismatch:
    case TRestoreStatus::rsImageDamaged:
        console.Error(
            QStringLiteral("The backup of volume %1 changed while it was recovered (%2); %3 holds an "
                           "incomplete volume.")
                .arg(item, written.Message, path));
        return ecFailed;
    }
    return ecSuccess;
}

// Shows the restorer's progress under `subject`, from 0%.
void TRecoveryCommand::FollowProgress(TVolumeRestorer& restorer, const QString& subject, const QString& verb)
{
    restorer.OnProgress = [this, subject, verb](quint64 done, quint64 total) {
        // Example: 512 done of 2048 shows 25%; a total of 0 shows 100%.
        console.Progress(subject, verb, total == 0 ? 100 : int(done * 100 / total));
    };
    // Shows 0% at once, before the first progress callback arrives.
    console.Progress(subject, verb, 0);
}
