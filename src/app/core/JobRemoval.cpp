/*
 * Removes a job at a catalogue index. It refuses while the job runs, and can first delete the
 * job's backups between the Started and Ended callbacks. It then deletes the local job file,
 * forgets the destination identity, takes the job out and saves the list. Step tells where removal
 * stopped, and the flags tell which steps succeeded.
 */
#include "app/core/JobRemoval.h"

#include "events/EventsLog.h"
#include "i18n/Translate.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobNames.h"
#include "platform/process/JobRunLock.h"
#include "storage/DestinationIdentity.h"

#include <QFile>

TJobRemovalResult TJobRemoval::Remove(TJobCatalogue& catalogue, int index) const
{
    TJobRemovalResult result;
    TJob* job = catalogue.at(index);
    // Held until the job is gone, so that no run of it can start meanwhile.
    TJobRunLock runLock(FoldJobName(job->stJobName));
    // When the job is not idle, the lock is not tried.
    if (!job->isIdle() || !runLock.tryLock()) {
        result.Step = jrJobRunning;
        return result;
    }
    if (RemoveBackups) {
        if (Started)
            Started();
        result.BackupsRemoved = job->Remove();
        if (Ended)
            Ended();
        // Backups that could not be removed do not stop removal of the job itself.
        if (result.BackupsRemoved)
            AddEvent(job->Translate(
                QStringLiteral("The backup folder has been removed successfully on the storage device.")));
        else if (ShowError)
            ShowError(BackupsNotRemovedText(*job));
    }

    const QString jobFile = LocalJobFilePath(job->stJobName);
    // A missing file is fine; a failed deletion returns while the catalogue still holds the job.
    if (QFile::exists(jobFile) && !QFile::remove(jobFile)) {
        AddEvent(job->Translate(QStringLiteral("Error: unable to remove the file:")) + jobFile);
        result.Step = jrFileNotRemoved;
        return result;
    }
    ForgetDestinationIdentity(job->stJobName);
    // The job taken out lives in `removed` until return, so its name is still readable for the
    // save.
    const std::unique_ptr<TJob> removed = catalogue.takeAt(index);
    result.ListSaved = catalogue.SaveJobRemoved(removed->stJobName);
    if (result.ListSaved)
        AddEvent(Translate(QStringLiteral("Job is removed.")));
    else
        AddEvent(Translate(QStringLiteral("Error: unable to save the jobs list:")) + JobsListFilePath());
    return result;
}

QString TJobRemoval::BackupsNotRemovedText(const TJob& job)
{
    return job.Translate(QStringLiteral("Unable to remove the backup folder.")) + QStringLiteral("\n\n") +
           job.Translate(
               QStringLiteral("Make sure the storage device is connected. Then remove it manually"));
}
