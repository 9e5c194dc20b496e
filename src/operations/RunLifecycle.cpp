/*
 * Opens and closes the runs of a job. BeginBackupRun and ResetRunResult prepare the job on the
 * caller's thread, and StartRunWorker moves the run to a detached thread that holds the job's run
 * lock. A TRunLifecycle bound to the job and the run kind supplies the start steps (Open, Connect,
 * PrepareConnected) and the end steps (Cancelled, ConnectionFailed, CloseConnected). Finish comes
 * last because it makes the job idle, and the time kept by Start names the saved log file.
 */
#include "operations/RunLifecycle.h"

#include "base/AppState.h"
#include "base/Clock.h"
#include "base/Placeholders.h"
#include "events/EventsLog.h"
#include "i18n/RunLanguage.h"
#include "jobs/JobPaths.h"
#include "jobs/uJob.h"
#include "logs/RunLog.h"
#include "platform/desktop/AskingUser.h"
#include "platform/process/JobRunLock.h"
#include "storage/DestinationIdentity.h"
#include "storage/StorageConnection.h"

#include <exception>
#include <thread>

namespace {
void saveLocalJobFile(TJob& job)
{
    // A name that makes no path has already stopped the run at the connection with its error.
    const QString path = LocalJobFilePath(job.stJobName);
    if (path.isEmpty())
        return;
    job.SaveLocalJobFile(path);
}
} // namespace

void ResetRunResult(TJob& job)
{
    job.LastJobResult.StartTime = Now();
    // An end time of 0 reads as not finished until Finish or a failed worker sets it.
    job.LastJobResult.EndTime = 0;
    job.LastJobResult.Cancelled = false;
    job.LastJobResult.ErrorsCount = 0;
    job.LastJobResult.WarningsCount = 0;
    job.LastJobResult.Log.clear();
}

void BeginBackupRun(TJob& job)
{
    job.JobStatus = jsRunning;
    job.JobOperation = joBackup;
    ResetRunResult(job);
    job.OptionsToJobOptions();
    AddEvent(FillPlaceholders(job.Translate(QStringLiteral("Starting the \"%s\" backup.")), {job.stJobName}));
}

void StartRunWorker(TJob& job, std::unique_ptr<TJobRunLock> lock,
                    std::function<void(const std::function<void()>& releaseLock)> run)
{
    // The job is captured by reference and the thread is detached, so the job must stay alive
    // until the thread sets it idle.
    std::thread([&job, lock = std::move(lock), run = std::move(run)]() mutable {
        const TRunLanguageScope language(job.JobOptions.Language);
        QString failure;
        try {
            // A run that returns normally leaves here; if it never called releaseLock, the lock
            // goes when the lambda is destroyed at the thread's end.
            run([&lock] { lock.reset(); });
            return;
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
        lock.reset();
        // A run that broke off has failed: counted, so that nobody reads it as finished. The job
        // becomes idle last: from then on it may be deleted.
        ++job.LastJobResult.ErrorsCount;
        job.LastJobResult.EndTime = Now();
        AddEvent(FillPlaceholders(job.Translate(QStringLiteral("Error occured in job \"%s\": %s")),
                                  {job.stJobName, failure}));
        job.SetStatus(jsNone);
    }).detach();
}

QString RunSeparatorText()
{
    return QStringLiteral("-----------------------------");
}

void LogSeparatorLine(TJob& job)
{
    LogPlain(job, RunSeparatorText());
}

QString TRunLifecycle::T(const char* text) const
{
    return JobText(job, text);
}

void TRunLifecycle::Start()
{
    start = Clock::currentDateTime();
}

QString TRunLifecycle::Open(QString& errorText)
{
    Start();
    AddEventtoBackupHistory(job, T("Starting the backup."), false);
    // The permission to accept a new destination is used up by this run even when the connection
    // then fails.
    const bool acceptNewDestination = job.AcceptNewDestination.exchange(false);
    QString storageFolder = Connect(errorText);
    if (errorText.isEmpty()) {
        errorText = CheckDestinationIdentity(job, storageFolder, acceptNewDestination);
        if (!errorText.isEmpty())
            storageFolder.clear();
    }
    // The folder is made even when the connection failed, so that ConnectionFailed can still save
    // the run's log.
    EnsureLogFolder();
    return storageFolder;
}

void TRunLifecycle::EnsureLogFolder()
{
    EnsureJobLogFolder(job, kind == rkBackup ? T("Unable to create a folder for the log files:")
                                             : T("Unable to create folder for log files:"));
}

QString TRunLifecycle::Connect(QString& errorLine)
{
    const TStorageConnectionResult connection = ConnectToStorage(job);
    if (connection.error.isEmpty()) {
        errorLine.clear();
        return connection.folder;
    }
    errorLine = ConnectionErrorLine(job, connection);
    return QString();
}

void TRunLifecycle::PrepareConnected()
{
    DeleteTempFiles(job);
    MakePathForAskingUser(JobTempFolder(job));
    job.CurrentBackupSize = 0;
    job.CurrentBackupFilesProcessed = 0;
}

void TRunLifecycle::Cancelled()
{
    // Rows follow TRunKind order (backup, restore, verify). A rkRestore run logs "Restore is
    // cancelled." and adds "\"%s\" restore is cancelled." with the job name to the events log.
    const char* texts[][2] = {{"Backup is cancelled.", "\"%s\" backup is cancelled."},
                              {"Restore is cancelled.", "\"%s\" restore is cancelled."},
                              {"Verification is cancelled.", "\"%s\" verification is cancelled."}};
    const QString line = T(texts[kind][0]);
    LogLine(job, line);
    AddEvent(FillPlaceholders(T(texts[kind][1]), {job.stJobName}));
    AddEventtoBackupHistory(job, line, false);
    job.LastJobResult.Cancelled = true;
}

void TRunLifecycle::CloseConnected()
{
    // Only a completed backup records the destination drive; a cancelled one, or one still
    // cancelling, does not.
    if (kind == rkBackup && !job.LastJobResult.Cancelled && job.JobStatus.load() != jsCancelling)
        RememberDestinationIdentity(job);
    LogLine(job, T("Removing the temporary files."));
    DeleteTempFiles(job);
    DisconnectFromStorage(job);
    // Saved last, so the file holds every line above, including "Removing the temporary files.".
    SaveRunLogAndPrune(job, start);
}

void TRunLifecycle::ConnectionFailed(const QString& errorText)
{
    LogLine(job, T("Backup is cancelled."));
    AddEventtoBackupHistory(job, T("Backup is cancelled.") + ' ' + errorText, false);
    AddEvent(FillPlaceholders(T("\"%s\" backup is cancelled:"), {job.stJobName}) + ' ' + errorText);
    SaveRunLogAndPrune(job, start);
    job.LastJobResult.Cancelled = true;
}

void TRunLifecycle::Finish(const std::function<void()>& beforeIdle)
{
    job.CurrentFileOperationProgress = 0;
    job.CurrentFileOperationPath.clear();
    job.LastJobResult.EndTime = Now();
    if (!AppTerminating)
        saveLocalJobFile(job);
    // Runs while the job still counts as running, so nothing it does can overlap an edit, restart
    // or deletion of the job.
    if (beforeIdle)
        beforeIdle();
    job.SetStatus(jsNone);
}
