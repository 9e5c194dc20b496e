/*
 * Verifies stored copies in two ways: StartVerification checks one restore point, or the mirror,
 * as a run of its own on a worker, while VerifyCopiesAfterRun checks the copies a backup just
 * made, inside that backup's run. Both report through LogVerifyProblems and VerifyProblemCount,
 * which keep files with no recorded checksum apart: they get one warning with their total and are
 * not counted as problems. StartVerification takes the job's run lock and moves the status from
 * idle to running before reading the restore point list; if it fails after that, it sets the
 * status back to idle itself.
 */
#include "engine/VerificationRun.h"

#include "base/Placeholders.h"
#include "engine/ChecksumFile.h"
#include "engine/RestorePoints.h"
#include "events/EventsLog.h"
#include "jobs/JobNames.h"
#include "logs/RunLog.h"
#include "operations/RunLifecycle.h"
#include "platform/process/JobRunLock.h"

#include <algorithm>

namespace {

const char* problemText(TVerifyProblemKind kind)
{
    switch (kind) {
    case TVerifyProblemKind::Missing:
        return "The copy is missing on the storage:";
    case TVerifyProblemKind::WrongSize:
        return "The copy on the storage does not have the recorded size:";
    case TVerifyProblemKind::Damaged:
        return "The copy on the storage is damaged (its checksum differs from the recorded one):";
    case TVerifyProblemKind::Unreadable:
        return "The copy on the storage cannot be read:";
    case TVerifyProblemKind::NoChecksum:
        break;
    }
    // NoChecksum has no text of its own, since LogVerifyProblems reports those files only as a
    // total.
    return "";
}

// What the worker verifies: the chosen point of the list read before it started.
struct TVerifyTarget
{
    QStringList points;
    qint32 index = -1;
    QString label;
};

// The job's row follows the file being read and the share of bytes done.
TVerifyProgress showingProgress(TJob& job)
{
    return [&job](const QString& path, qint64 done, qint64 total) {
        job.CurrentFileOperationPath.set(path);
        // done is capped at total, so the percentage never passes 100; for example 30 of 120 bytes
        // shows 25, and a total of 0 shows 0.
        job.CurrentFileOperationProgress = total > 0 ? qint32(std::min(done, total) * 100 / total) : 0;
    };
}

void runVerification(TJob_FilesAndFolders& job, const TVerifyTarget& target,
                     const std::function<void()>& releaseLock)
{
    TRunLifecycle lifecycle(job, rkVerify);
    lifecycle.Start();
    const QString starting =
        FillPlaceholders(JobText(job, "Starting the verification of \"%s\":"), {job.stJobName}) + ' ' +
        target.label;
    LogLine(job, starting);
    AddEvent(starting);
    AddEventtoBackupHistory(job, JobText(job, "Starting the verification:") + ' ' + target.label, false);
    lifecycle.EnsureLogFolder();

    const TVerifyResult result = VerifyPoint(job, target.points, target.index, true, showingProgress(job));
    LogVerifyProblems(job, result);
    if (!result.ErrorText.isEmpty())
        LogError(job, result.ErrorText);
    job.CurrentFileOperationProgress = 0;
    job.CurrentFileOperationPath.clear();
    // A jsCancelling status set while VerifyPoint ran also ends the run as cancelled, even when
    // the result reports neither cancellation nor an error.
    if (result.Cancelled || !result.ErrorText.isEmpty() || job.JobStatus.load() == jsCancelling) {
        lifecycle.Cancelled();
    } else {
        const QString counts = QString::number(result.FilesChecked);
        const QString problems = QString::number(VerifyProblemCount(result));
        const QString text =
            FillPlaceholders(JobText(job, "Verification of \"%s\" finished: %s files checked, %s problems."),
                             {job.stJobName, counts, problems});
        LogLine(job, text);
        AddEvent(text);
        AddEventtoBackupHistory(
            job,
            FillPlaceholders(JobText(job, "Verification finished: %s files checked, %s problems."),
                             {counts, problems}),
            false);
    }
    lifecycle.CloseConnected();
    lifecycle.Finish(releaseLock);
}

} // namespace

void VerifyCopiesAfterRun(TJob& job, const QString& folder, const TChecksumTable& copies)
{
    LogSeparatorLine(job);
    LogLine(job, JobText(job, "Verifying the copies of this backup on the storage."));
    // The operation is shown as verify only for this call and set back to backup afterwards,
    // because the caller's backup run goes on.
    job.JobOperation = joVerify;
    job.CurrentFileOperationType = atNone;
    const TVerifyResult result = VerifyRunCopies(job, folder, copies, showingProgress(job));
    job.JobOperation = joBackup;
    job.CurrentFileOperationProgress = 0;
    LogVerifyProblems(job, result);
    if (!result.ErrorText.isEmpty())
        LogError(job, result.ErrorText);
    // A cancelled verification keeps the problems already logged but writes no summary line.
    if (result.Cancelled)
        return;
    LogLine(job, FillPlaceholders(
                     JobText(job, "Verification of the copies finished: %s files checked, %s problems."),
                     {QString::number(result.FilesChecked), QString::number(VerifyProblemCount(result))}));
}

qint64 VerifyProblemCount(const TVerifyResult& result)
{
    // Example: 5 problems, 2 of them NoChecksum, count as 3.
    return qint64(result.Problems.size()) - result.count(TVerifyProblemKind::NoChecksum);
}

void LogVerifyProblems(TJob& job, const TVerifyResult& result)
{
    for (const TVerifyProblem& problem : result.Problems) {
        if (problem.Kind != TVerifyProblemKind::NoChecksum)
            LogError(job, JobText(job, problemText(problem.Kind)) + ' ' + problem.Path);
    }
    if (const qint64 unproven = result.count(TVerifyProblemKind::NoChecksum); unproven > 0)
        LogWarning(job,
                   FillPlaceholders(JobText(job, "%s files have no recorded checksum (backed up without one) "
                                                 "and cannot be proven."),
                                    {QString::number(unproven)}));
}

bool StartVerification(TJob_FilesAndFolders& job, TVerifyInteraction& ui)
{
    // The lock keeps a backup or a restore of this job (in any process) out until the run ends.
    auto lock = std::make_unique<TJobRunLock>(FoldJobName(job.stJobName));
    TJobStatus idle = jsNone;
    // The compare-exchange succeeds only from jsNone, so a job that is already running, or whose
    // lock is held elsewhere, makes this return false with its state untouched.
    if (!lock->tryLock() || !job.JobStatus.compare_exchange_strong(idle, jsRunning))
        return false;
    job.JobOperation = joVerify;
    job.CurrentFileOperationType = atNone;
    job.CurrentFileOperationPath.clear();
    job.CurrentFileOperationProgress = 0;
    job.OptionsToJobOptions();
    ResetRunResult(job);

    TRestorePointList read;
    // The reading is handed to ui.WhileReading as a callback, and `read` is filled through the
    // captured reference.
    ui.WhileReading([&] { read = ReadRestorePointList(job); });
    QString error;
    switch (read.Status) {
    case TRestorePointList::rsNotConnected:
        error = JobText(job, "Unable to connect to the backup storage.") + QStringLiteral("\r\n") +
                read.ErrorText;
        break;
    case TRestorePointList::rsJobFileNotCopied:
    case TRestorePointList::rsJobFileDamaged:
        error =
            FillPlaceholders(JobText(job, "Unable to copy the job file \"%s\" from the backup directory."),
                             {job.stJobName + QStringLiteral(".kxj")});
        break;
    case TRestorePointList::rsRead:
        break;
    }
    TVerifyTarget target;
    target.points = read.MainBackupList;
    TBackupType type = job.Settings.Backup.BackupType;
    // The first entry of the main list is read as the backup type marker and then dropped, so only
    // restore points remain in target.points.
    if (!target.points.isEmpty()) {
        BackupTypeFromMarker(target.points.first(), type);
        target.points.removeFirst();
    }
    // A mirror can be verified with no points listed; every other type needs at least one.
    if (error.isEmpty() && type != btSync && target.points.isEmpty())
        error = JobText(job, "The job has no restore points.");
    if (!error.isEmpty()) {
        DeleteTempFiles(job);
        job.SetStatus(jsNone);
        ui.ShowError(error);
        // true means the request was handled and its error shown; false is kept for a job that
        // could not be started at all.
        return true;
    }
    if (type == btSync) {
        target.label = JobText(job, "the mirror");
    } else {
        // The last point of the list is verified: with 3 points the index is 2.
        target.index = qint32(target.points.size() - 1);
        target.label = RestorePointLabel(target.points.last());
    }
    // target is copied into the worker's lambda, while the job is captured by reference and must
    // outlive the run.
    StartRunWorker(job, std::move(lock), [&job, target](const std::function<void()>& releaseLock) {
        runVerification(job, target, releaseLock);
    });
    return true;
}
