// The main window's commands on the selected job: run control, restore, history, run logs, and the
// commands handed to the program's services.
#include "base/PathJoin.h"
#include "i18n/Translate.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobNames.h"
#include "logs/RunLog.h"
#include "platform/desktop/AskingUser.h"
#include "scheduler/RunControl.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/mainwindow/TfrmMainOstrinBackup.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

// The "Log" arrow lists this many of the newest run logs.
constexpr qsizetype kLogMenuEntries = 30;

} // namespace

// Every command whose service the window was not given ends here, so the user gets a message
// instead of nothing happening.
void TfrmMainOstrinBackup::ShowNotAvailable()
{
    ShowMessageDialog(Translate(QStringLiteral("This command is not available yet.")), mtInformation, mbOK, 0,
                      this);
}

// An empty std::function means the command is not available. After the service runs, refreshView
// brings the list and the command states up to date with whatever the service changed.
void TfrmMainOstrinBackup::callService(const std::function<void()>& service)
{
    if (!service) {
        ShowNotAvailable();
        return;
    }
    service();
    refreshView();
}

// The selection is checked before the service. With no job selected nothing happens at all, not
// even the not-available message.
void TfrmMainOstrinBackup::callJobService(const std::function<void(TJob&)>& service)
{
    TJob* job = selectedJob();
    if (!job)
        return;
    if (!service) {
        ShowNotAvailable();
        return;
    }
    service(*job);
    // The command may have added, removed or renamed jobs.
    refreshView();
}

bool TfrmMainOstrinBackup::tickInProgress() const
{
    // Without a scheduler no tick can be in progress, so this is false.
    return services.Scheduler && services.Scheduler->TickInProgress;
}

// Gives the selected job only when it is idle (jsNone) and no scheduler tick is running. Otherwise
// it shows the refusal text and returns null. With nothing selected it returns null without any
// message.
TJob* TfrmMainOstrinBackup::idleJobOrRefuse()
{
    TJob* job = selectedJob();
    if (!job)
        return nullptr;
    if (job->JobStatus.load() != jsNone || tickInProgress()) {
        ShowPlainMessage(TRunControl::RefusalText(), this);
        return nullptr;
    }
    return job;
}

void TfrmMainOstrinBackup::showRunControlResult(int result)
{
    // Only rcRefused gets a message, but every result refreshes the view.
    if (result == rcRefused)
        ShowPlainMessage(TRunControl::RefusalText(), this);
    refreshView();
}

void TfrmMainOstrinBackup::ActionBackupExecute()
{
    TJob* job = selectedJob();
    // Backup skips idleJobOrRefuse. The run control decides whether the job may start, and a
    // refusal comes back as rcRefused. StartedByHand is told only when the result is rcDone.
    if (!job || !runControl)
        return;
    const TRunControlResult result = runControl->ActionBackupExecute(job);
    if (result == rcDone && services.StartedByHand)
        services.StartedByHand(*job);
    showRunControlResult(result);
}

void TfrmMainOstrinBackup::ActionRestoreExecute()
{
    TJob* job = idleJobOrRefuse();
    if (!job)
        return;
    // A drive image restore is refused while any job in the catalogue is running, not only this
    // one.
    if (job->Kind() == jkDriveImage && services.Jobs && services.Jobs->IsSomeJobRunning()) {
        ShowMessageDialog(Translate(QStringLiteral("Some jobs are currently running.")), mtError, mbOK, 0,
                          this);
        return;
    }
    callJobService(services.Restore);
}

void TfrmMainOstrinBackup::ActionVerifyExecute()
{
    TJob* job = idleJobOrRefuse();
    // Other job kinds are ignored silently, without the not-available message.
    if (job && job->Kind() == jkFilesAndFolders)
        callJobService(services.Verify);
}

QString TfrmMainOstrinBackup::jobLogFolder(const TJob& job) const
{
    // Without a LogFolder service the folder is an empty string, and JobNamedPath gets it as it
    // is.
    const QString folder = services.LogFolder ? services.LogFolder() : QString();
    return JobNamedPath(folder, job.stJobName);
}

void TfrmMainOstrinBackup::ActionHistoryExecute()
{
    TJob* job = idleJobOrRefuse();
    if (!job)
        return;
    const QString folder = services.LogFolder ? services.LogFolder() : QString();
    // The history file sits in the log folder itself as "history - <name>.txt", not in the job's
    // own log folder. The path stays empty when the name is not valid or there is no folder.
    const QString path =
        IsValidJobName(job->stJobName) && !folder.isEmpty()
            ? JoinPath(folder, QStringLiteral("history - ") + job->stJobName + QStringLiteral(".txt"))
            : QString();
    // The checks stop at the first failure, so no folder is made for an empty path. The message
    // names the job when there is no path to show.
    if (path.isEmpty() || !MakePathForAskingUser(folder) || !SaveRunLogFile(path, job->BackupHistory)) {
        ShowMessageDialog(Translate(QStringLiteral("Unable to save the file:")) + ' ' +
                              (path.isEmpty() ? job->stJobName : path),
                          mtError, mbOK, 0, this);
        return;
    }
    // False: a history file has no error and warning lines to count.
    if (services.OpenReport)
        services.OpenReport(path, false);
    else
        ShowNotAvailable();
}

void TfrmMainOstrinBackup::ActionLogExecute()
{
    TJob* job = idleJobOrRefuse();
    // The last entry of LogList is the one opened, and nothing happens when the list is empty.
    if (!job || job->LogList.isEmpty())
        return;
    openRunLog(job->LogList.last());
}

void TfrmMainOstrinBackup::openRunLog(const QString& logName)
{
    // The job is looked up again because the log menu calls this later, after the menu has been
    // built.
    TJob* job = selectedJob();
    if (!job)
        return;
    const QString folder = jobLogFolder(*job);
    const QString path = JoinPath(folder, logName + QStringLiteral(".txt"));
    // The message also shows the path when the folder is empty, so the user sees what was tried.
    if (folder.isEmpty() || !QFileInfo(path).isFile()) {
        ShowPlainMessage(Translate(QStringLiteral("Log file does not exist:")) + ' ' + path, this);
        return;
    }
    // True: a run log shows the error and warning controls.
    if (services.OpenReport)
        services.OpenReport(path, true);
    else
        ShowNotAvailable();
}

void TfrmMainOstrinBackup::RebuildLogMenu()
{
    // Cleared first, so with no selection or a refusal the menu opens empty.
    pmLogs->clear();
    TJob* job = selectedJob();
    if (!job)
        return;
    if (job->JobStatus.load() != jsNone || tickInProgress()) {
        // The menu cannot show a box while it opens: refuse right after.
        QMetaObject::invokeMethod(
            this,
            [this] {
                pmLogs->close();
                ShowPlainMessage(TRunControl::RefusalText(), this);
            },
            Qt::QueuedConnection);
        return;
    }
    // The menu is built from a copy of the names.
    const QStringList names = job->LogList.snapshot();
    // Only the newest kLogMenuEntries names are listed, oldest first. For example, 45 names start
    // at index 15 and list 15 to 44, while 10 names start at 0.
    for (qsizetype i = qMax<qsizetype>(0, names.size() - kLogMenuEntries); i < names.size(); ++i) {
        // Log names carry the time with semicolons; the menu shows it with colons.
        QAction* entry = pmLogs->addAction(QString(names[i]).replace(';', ':'));
        // The entry's own text is turned back into the stored name, with colons back to
        // semicolons. Each rebuild clears the old entries first.
        connect(entry, &QAction::triggered, this,
                [this, entry] { openRunLog(entry->text().replace(':', ';')); });
    }
}

void TfrmMainOstrinBackup::ActionAboutExecute()
{
    const QStringList lines = {
        QStringLiteral(ZORVAN_APP_TITLE),
        Translate(QStringLiteral("Version: ")) + QStringLiteral(ZORVAN_VERSION),
        QString(),
        Translate(
            QStringLiteral("Backs up files, folders and whole drives to local disks and network shares.")),
        QStringLiteral("https://zorvanbackup.example/"),
        QString(),
        Translate(QStringLiteral("This program is provided as is, without warranty of any kind.")),
    };
    // The empty strings become blank lines between the groups of text.
    ShowMessageDialog(lines.join('\n'), mtInformation, mbOK, 0, this);
}
