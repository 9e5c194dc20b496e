// The drive image job's operations: starting a backup run and removing the job's backups.
#include "base/Clock.h"
#include "base/Placeholders.h"
#include "driveimage/DriveImageRun.h"
#include "driveimage/ElevatedToolCommand.h"
#include "driveimage/ImageToolCommandLine.h"
#include "events/EventsLog.h"
#include "jobs/JobCatalogue.h"
#include "operations/RunLifecycle.h"
#include "platform/process/JobRunLock.h"
#include "storage/StorageConnection.h"
#include "storage/StorageSteps.h"

#include <memory>

// The run lock is keyed by the folded job name; when another run holds it, no run starts and false
// is returned. The lock moves into the worker, and releaseLock goes to setBeforeIdle so that the
// run frees the lock before the job turns idle.
bool TJob_DriveImage::Backup()
{
    auto lock = std::make_unique<TJobRunLock>(FoldJobName(stJobName));
    if (!lock->tryLock())
        return false;
    BeginBackupRun(*this);
    StartRunWorker(*this, std::move(lock), [this](const std::function<void()>& releaseLock) {
        TDriveImageRun run(*this);
        run.setBeforeIdle(releaseLock);
        run.Run();
    });
    return true;
}

// Runs on the calling thread, with no run lock and no BeginBackupRun.
void TJob_DriveImage::BackupInThread()
{
    TDriveImageRun run(*this);
    run.Run();
}

bool TJob_DriveImage::Remove()
{
    using namespace ImageToolCommandLine;
    OptionsToJobOptions();
    JobOperation = joRemove;
    const qint32 errorsBefore = LastJobResult.ErrorsCount;
    const TStorageConnectionResult connection = ConnectToStorage(*this);
    if (!connection.error.isEmpty())
        AddEvent(ConnectionErrorLine(*this, connection));
    if (!connection.ok())
        return false;
    const QString& storageFolder = connection.folder;
    bool handedOver = false;
    // Only errors of this removal hold the deletion back, not those of the last backup run.
    if (RemoveStorageFile(*this, storageFolder + QStringLiteral(".kxj"), 0, true) == orSuccess &&
        Settings.AutocleanOldBackups && LastJobResult.ErrorsCount == errorsBefore) {
        const QStringList arguments =
            WithCommand("delete", "backup", DeleteArguments(*this, QStringLiteral("0")));
        // The variants are tried in order until one starts. true means the deletion was handed
        // over, not that it has finished.
        for (const QString& variant : ToolVariants()) {
            if (ElevatedToolCommand::Start(variant, arguments, ToolEnvironment(*this))) {
                handedOver = true;
                break;
            }
        }
    }
    // Reached on every path once the connection has succeeded.
    DisconnectFromStorage(*this);
    return handedOver;
}
