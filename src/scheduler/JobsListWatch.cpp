#include "scheduler/JobsListWatch.h"

#include "jobs/JobCatalogue.h"

#include <QFileInfo>
#include <QStringList>

TJobsListWatch::TStamp TJobsListWatch::StampOfList()
{
    const QFileInfo info(JobsListFilePath());
    if (!info.exists())
        return {};
    return {info.lastModified(), info.fileTime(QFileDevice::FileMetadataChangeTime), info.size()};
}

bool TJobsListWatch::TakeChanges(TJobCatalogue& jobs, bool mayDrop)
{
    // The first look compares the names too: the list may have changed since the catalogue was loaded.
    const TStamp stamp = StampOfList();
    // A list that is gone or cannot be read leaves the catalogue as it is.
    if (stamp == seen || stamp.Size < 0)
        return false;
    const QStringList names = TJobCatalogue::JobsListNames();
    if (names.isEmpty() && stamp.Size > 3)
        return false; // a list with names that could not be read: looked at again next time
    bool changed = false;
    bool pending = false;
    for (int i = jobs.count() - 1; i >= 0; --i) {
        TJob* job = jobs.at(i);
        if (names.contains(job->stJobName))
            continue;
        // A running job stays until its run has ended; so does every job while a dialog may hold one.
        if (!mayDrop || !job->isIdle()) {
            pending = true;
            continue;
        }
        jobs.takeAt(i);
        changed = true;
    }
    for (const QString& name : names) {
        if (jobs.indexOfName(name) < 0 && jobs.loadJob(name))
            changed = true;
    }
    changed = jobs.FollowOrder(names) || changed;
    if (!pending)
        seen = stamp;
    return changed;
}
