/*
 * Keeps, per job, the identity of the file system a local destination was on, in an INI file, so a
 * later run can tell when the destination path now leads to another drive.
 * RememberDestinationIdentity stores what it finds for the job's present path, and
 * CheckDestinationIdentity compares a fresh lookup with that record. The check lets the run go on
 * when the storage folder already holds backups, or when the caller accepts the new drive;
 * otherwise it refuses. ForgetDestinationIdentity and MoveDestinationIdentity keep the groups in
 * step when a job is deleted or renamed.
 */
#include "storage/DestinationIdentity.h"

#include "base/Placeholders.h"
#include "events/EventsLog.h"
#include "jobs/JobCatalogue.h"
#include "jobs/uJob.h"
#include "logs/RunLog.h"
#include "platform/desktop/AskingUser.h"
#include "platform/desktop/StandardFolders.h"
#include "platform/fs/FileSystemIdentity.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/smb/SmbPath.h"

#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace {
const QString kDestination = QStringLiteral("Destination");
const QString kUuid = QStringLiteral("Uuid");
const QString kDevice = QStringLiteral("Device");
const QString kType = QStringLiteral("FileSystemType");
const QString kSource = QStringLiteral("Source");
const QString kMountPoint = QStringLiteral("MountPoint");
const QString kFileSystemId = QStringLiteral("FileSystemId");

// One group per job, named like the job with its letters folded, as job names are compared.
QString groupOf(const QString& jobName)
{
    // Two names that fold to the same text share one group, so their records overwrite each other.
    return FoldJobName(jobName);
}

bool isLocalDestination(const TJob& job)
{
    // Share paths are never checked or recorded; an empty path counts as not local.
    return !job.DestinationPath.isEmpty() && !IsSmbPath(job.DestinationPath);
}

// What the last run that was not cancelled found, when it was made to the job's present destination.
std::optional<TFileSystemIdentity> rememberedFor(const TJob& job)
{
    QSettings settings(DestinationIdentityFilePath(), QSettings::IniFormat);
    settings.beginGroup(groupOf(job.stJobName));
    // A missing group reads back as an empty string, which never equals the path because callers
    // pass only non-empty local destinations. A record made for an earlier path is likewise
    // ignored.
    if (settings.value(kDestination).toString() != job.DestinationPath)
        return std::nullopt;
    TFileSystemIdentity identity;
    identity.Uuid = settings.value(kUuid).toString();
    identity.Device = settings.value(kDevice).toString();
    identity.FileSystemType = settings.value(kType).toString();
    identity.Source = settings.value(kSource).toString();
    identity.MountPoint = settings.value(kMountPoint).toString();
    identity.FileSystemId = settings.value(kFileSystemId).toString();
    // A record whose fields all read back empty is treated like no record at all.
    if (identity.isNull())
        return std::nullopt;
    return identity;
}

// The remote job file beside the storage folder, or anything in the storage folder: an empty folder
// is what an unmounted drive mounted below the destination would leave.
bool holdsBackups(const QString& storageFolder)
{
    TFileSystem& local = TLocalFileSystem::instance();
    if (local.exists(storageFolder + QStringLiteral(".kxj")))
        return true;
    QList<TDirEntry> entries;
    // A folder that cannot be listed counts as holding nothing.
    return local.list(storageFolder, entries) == 0 && !entries.isEmpty();
}

QString describe(const TJob& job, const TFileSystemIdentity& fileSystem)
{
    // Prefers the UUID, and falls back to the device name when the file system reports no UUID.
    const QString name = fileSystem.Uuid.isEmpty()
                             ? job.Translate(QStringLiteral("device")) + ' ' + fileSystem.Device
                             : QStringLiteral("UUID ") + fileSystem.Uuid;
    return FillPlaceholders(job.Translate(QStringLiteral("%s (%s, %s, mounted at %s)")),
                            {fileSystem.Source, fileSystem.FileSystemType, name, fileSystem.MountPoint});
}

// The settings file, with its folder made: an elevated instance gives both to the user it works for.
QString settingsFileForWriting()
{
    MakePathForAskingUser(QFileInfo(DestinationIdentityFilePath()).path());
    return DestinationIdentityFilePath();
}

// Writes the settings out; the file, replaced as a whole, goes to that user again.
void saveForAskingUser(QSettings& settings)
{
    settings.sync();
    GiveToAskingUser(settings.fileName());
}
} // namespace

QString DestinationIdentityFilePath()
{
    return StandardFolders::configFolder() + QStringLiteral("/" ZORVAN_APP_TITLE "/destinations.ini");
}

QString CheckDestinationIdentity(TJob& job, const QString& storageFolder, bool acceptNew)
{
    if (!isLocalDestination(job))
        return {};
    const std::optional<TFileSystemIdentity> expected = rememberedFor(job);
    if (!expected)
        return {};
    // The lookup's error code is not used; a failed lookup shows up as a null identity.
    int error = 0;
    const TFileSystemIdentity found = FileSystemIdentityOf(job.DestinationPath, error);
    // When the present file system cannot be identified, the run is not held back.
    if (found.isNull() || found.sameAs(*expected))
        return {};
    // Element 0 is the drive found and element 1 the one expected. The two log lines fill them in
    // that order, and the error text swaps them so "Expected" comes first.
    const QStringList names{describe(job, found), describe(job, *expected)};
    // Backups already on the new drive mean the job's data lives there now: the change is logged,
    // not refused.
    if (holdsBackups(storageFolder)) {
        LogLine(job, FillPlaceholders(job.Translate(QStringLiteral("The backups of this job are now on %s "
                                                                   "(before: %s).")),
                                      names));
        return {};
    }
    if (acceptNew) {
        LogLine(job, FillPlaceholders(job.Translate(QStringLiteral("The new drive is accepted as the "
                                                                   "destination: %s (before: %s).")),
                                      names));
        return {};
    }
    const QString text = FillPlaceholders(
        job.Translate(QStringLiteral("The destination %s is not on the drive of the earlier backups. "
                                     "Expected: %s. Found: %s, which holds no backup of this job. Connect "
                                     "the drive and run the job again, or accept the new drive on purpose.")),
        {job.DestinationPath, names.at(1), names.at(0)});
    LogError(job, text);
    // A non-empty result is the refusal; every accepted case above returns an empty string.
    return job.Translate(QStringLiteral("ERROR:")) + ' ' + text;
}

void RememberDestinationIdentity(TJob& job)
{
    if (!isLocalDestination(job))
        return;
    int error = 0;
    const TFileSystemIdentity identity = FileSystemIdentityOf(job.DestinationPath, error);
    // Nothing is written when the present file system cannot be identified, so the older record
    // stays.
    if (identity.isNull())
        return;
    QSettings settings(settingsFileForWriting(), QSettings::IniFormat);
    settings.beginGroup(groupOf(job.stJobName));
    settings.setValue(kDestination, job.DestinationPath);
    settings.setValue(kUuid, identity.Uuid);
    settings.setValue(kDevice, identity.Device);
    settings.setValue(kType, identity.FileSystemType);
    settings.setValue(kSource, identity.Source);
    settings.setValue(kMountPoint, identity.MountPoint);
    settings.setValue(kFileSystemId, identity.FileSystemId);
    settings.endGroup();
    saveForAskingUser(settings);
    // The status is read after the sync, so it covers the write to disk.
    if (settings.status() != QSettings::NoError)
        AddEvent(job.Translate(QStringLiteral("Unable to save the settings. Please check the possibility to "
                                              "write to the file:")) +
                 ' ' + DestinationIdentityFilePath());
}

void ForgetDestinationIdentity(const QString& jobName)
{
    QSettings settings(settingsFileForWriting(), QSettings::IniFormat);
    // Removes the whole group, every key in it, even when no record exists.
    settings.remove(groupOf(jobName));
    saveForAskingUser(settings);
}

void MoveDestinationIdentity(const QString& oldName, const QString& newName)
{
    QSettings settings(settingsFileForWriting(), QSettings::IniFormat);
    settings.beginGroup(groupOf(oldName));
    QList<std::pair<QString, QVariant>> values;
    for (const QString& key : settings.childKeys())
        values.append({key, settings.value(key)});
    settings.endGroup();
    // The old group is emptied before the new one is written, and the new name's stale keys are
    // removed first so they cannot mix with the moved ones. When both names fold to the same
    // group, the values read above are simply written back.
    settings.remove(groupOf(oldName));
    settings.remove(groupOf(newName));
    settings.beginGroup(groupOf(newName));
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    settings.endGroup();
    saveForAskingUser(settings);
}
