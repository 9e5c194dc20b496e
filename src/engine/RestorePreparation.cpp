// TJob_FilesAndFolders::Restore: the preparation of a restore on the calling thread (output folder,
// restore points, choice) and the start of its run on a worker thread.
#include "base/AppState.h"
#include "base/Placeholders.h"
#include "engine/RestorePoints.h"
#include "engine/RestoreRun.h"
#include "i18n/RunLanguage.h"
#include "jobs/JobCatalogue.h"
#include "logs/RunLog.h"
#include "operations/RunLifecycle.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/process/JobRunLock.h"

#include <QFileInfo>

#include <memory>
#include <thread>

namespace {
// The application title the messages name.
const QString kApplicationTitle = QStringLiteral("Zorvan Backup");

// Runs on the calling thread before any worker starts. It asks for the output folder, reads the
// restore points and lets the user choose, then leaves outputPath, listIndex, zipPassword and
// items for Restore to hand to the run. A path that ends without a run puts the job back to
// jsNone, or ends it as cancelled through endCancelled.
class TRestorePreparation
{
public:
    TRestorePreparation(TJob_FilesAndFolders& job, TRestoreInteraction& ui) : job(job), ui(ui) {}

    // False when the preparation ended without a run.
    bool prepare();
    QString outputPath;
    // Stays -1 for a mirror backup, which has no point to choose.
    qint32 listIndex = -1;
    QString zipPassword;
    // The items the user picked in ChooseItems, which the run is restricted to.
    QStringList items;

private:
    QString T(const char* text) const { return JobText(job, text); }
    void endCancelled();
    // The job's last result as it was before the preparation, put back when the user backs out.
    void keepEarlierResult();
    void backOut();

    TJob_FilesAndFolders& job;
    TRestoreInteraction& ui;
    // Taken by keepEarlierResult before the result is cleared, and put back by backOut.
    struct TEarlierResult
    {
        TDateTime StartTime = 0;
        TDateTime EndTime = 0;
        QStringList Log;
        bool Cancelled = false;
        qint32 ErrorsCount = 0;
        qint32 WarningsCount = 0;
    } earlier;
};

// Statuses are set before the dialogs so the job shows as busy while the user chooses.
bool TRestorePreparation::prepare()
{
    job.JobStatus = jsRunning;
    job.JobOperation = joReadRestorePoints;
    job.CurrentFileOperationType = atNone;
    job.CurrentFileOperationPath.clear();
    job.OptionsToJobOptions();
    // Refusing or choosing a non-folder ends the preparation before the earlier result is saved or
    // cleared, so nothing needs restoring.
    if (!ui.ChooseOutputFolder(outputPath) || !QFileInfo(outputPath).isDir()) {
        job.SetStatus(jsNone);
        return false;
    }
    ui.ShowLoading();
    // Saved before the result is cleared below, so that backing out can put it back.
    keepEarlierResult();
    job.LastJobResult.Cancelled = false;
    job.LastJobResult.ErrorsCount = 0;
    job.LastJobResult.WarningsCount = 0;
    job.LastJobResult.Log.clear();

    TRestorePointList read;
    // The read runs inside WhileLoading. The loading view is closed before any error is shown.
    ui.WhileLoading([&] { read = ReadRestorePointList(job); });
    ui.CloseLoading();
    switch (read.Status) {
    case TRestorePointList::rsNotConnected:
        job.SetStatus(jsNone);
        ui.ShowError(T("Unable to connect to the backup storage.") + QStringLiteral("\r\n") + read.ErrorText);
        return false;
    case TRestorePointList::rsJobFileNotCopied:
    case TRestorePointList::rsJobFileDamaged:
        // A job file that could not be copied and one that could not be read get the same message.
        ui.ShowError(FillPlaceholders(T("Unable to copy the job file \"%s\" from the backup directory."),
                                      {job.stJobName + QStringLiteral(".kxj")}));
        // Here the job file may already be in the temporary folder, so temp files are deleted; the
        // not-connected case fetched nothing.
        DeleteTempFiles(job);
        job.SetStatus(jsNone);
        return false;
    case TRestorePointList::rsRead:
        break;
    }

    QStringList& points = read.MainBackupList;
    TBackupType type = job.Settings.Backup.BackupType;
    // The first entry is the type marker itself, compared whole (for example exactly "Full)"). An
    // unknown marker leaves the configured type as it was.
    if (!points.isEmpty() && BackupTypeFromMarker(points.first(), type))
        job.Settings.Backup.BackupType = type;
    // Only a mirror writes into the backup root itself; the other types make a subfolder for each
    // backup.
    job.NewSubfolderIsCreatedForEachBackup = job.Settings.Backup.BackupType != btSync;
    if (read.StartFlagFound && job.Settings.Backup.BackupType == btSync) {
        // The mirror may be half updated.
        job.JobStatus = jsCancelling;
        // The message names the application title and the job name.
        const QString text =
            FillPlaceholders(T("Last backup job was cancelled, so %s is not able to restore your "
                               "files. Please copy the backup folder \"%s\" from the storage "
                               "manually."),
                             {kApplicationTitle, job.stJobName});
        LogError(job, text);
        ui.ShowError(text);
    } else {
        // The type marker is dropped, so points holds only restore points and listIndex indexes
        // them the same way the run will.
        if (!points.isEmpty())
            points.removeFirst();
        listIndex = -1;
        // A mirror skips choosing a point, so listIndex stays -1, but the user still chooses
        // items.
        const bool chosen = (job.Settings.Backup.BackupType == btSync ||
                             ChooseRestorePoint(job, ui, points, listIndex, zipPassword)) &&
                            ui.ChooseItems(points, listIndex, items);
        if (!chosen) {
            // The user backed out before anything ran: the job stays as it was, last result and all.
            backOut();
            return false;
        }
        for (const QString& item : std::as_const(items))
            LogLine(job, T("Chosen item:") + ' ' + item);
    }
    // Cleared because the run loads the job file again from the temporary folder and rebuilds its
    // own list.
    points.clear();
    // Reached after the mirror start-flag error, or when a cancel arrived during the dialogs.
    if (job.JobStatus.load() == jsCancelling) {
        endCancelled();
        return false;
    }
    return true;
}

void TRestorePreparation::keepEarlierResult()
{
    const TJobResult& result = job.LastJobResult;
    // The atomic fields are loaded one by one, and the log is taken as a snapshot.
    earlier = {result.StartTime.load(), result.EndTime.load(),     result.Log.snapshot(),
               result.Cancelled.load(), result.ErrorsCount.load(), result.WarningsCount.load()};
}

void TRestorePreparation::backOut()
{
    TJobResult& result = job.LastJobResult;
    result.StartTime = earlier.StartTime;
    result.EndTime = earlier.EndTime;
    result.Log.assign(earlier.Log);
    result.Cancelled = earlier.Cancelled;
    result.ErrorsCount = earlier.ErrorsCount;
    result.WarningsCount = earlier.WarningsCount;
    DeleteTempFiles(job);
    job.SetStatus(jsNone);
}

// Marks the run cancelled through a lifecycle of kind rkRestore and finishes it with no
// before-idle step.
void TRestorePreparation::endCancelled()
{
    // No log file is written here: the run never started.
    DeleteTempFiles(job);
    TRunLifecycle lifecycle(job, rkRestore);
    lifecycle.Cancelled();
    lifecycle.Finish(nullptr);
}
} // namespace

// Returns false only when the job is busy or its run lock is held. True covers both a started run
// and a preparation that ended without one; in the latter case the user has already been told.
bool TJob_FilesAndFolders::Restore(TRestoreInteraction& ui)
{
    // The lock keeps a backup or another restore of this job (in any process) out until the run ends.
    auto lock = std::make_unique<TJobRunLock>(FoldJobName(stJobName));
    if (!isIdle() || !lock->tryLock())
        return false;
    LastRestoreSummary.clear();
    TRestorePreparation preparation(*this, ui);
    if (!preparation.prepare())
        return true;
    // The lock moves into the worker, and the callback the worker passes in reaches the run as its
    // before-idle step. The preparation's results are captured by value because the preparation
    // ends with Restore. The ZIP password is not passed on.
    StartRunWorker(*this, std::move(lock),
                   [this, output = preparation.outputPath, index = preparation.listIndex,
                    items = preparation.items, waitForSpace = ui.WaitForSpaceWhenFull(),
                    newerFiles = ui.NewerFiles(),
                    askAboutNewer = ui.AskAboutNewerFiles()](const std::function<void()>& releaseLock) {
                       TRestoreRun run(*this, output, index, TLocalFileSystem::instance());
                       run.setSelection(TRestoreSelection(items));
                       run.setWaitForSpace(waitForSpace);
                       run.setNewerFiles(newerFiles, askAboutNewer);
                       run.setBeforeIdle(releaseLock);
                       run.Run();
                   });
    return true;
}
