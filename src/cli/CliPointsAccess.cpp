/*
 * Implements the steps that the point-reading commands call in order: findJob, then readPoints,
 * then choosePoint or mirrorTakesNoPoint. findJob stores the job pointer that every later step
 * dereferences. readPoints takes the run lock and fills the point list and the backup type. The
 * destructor deletes the temporary files only when that lock is held.
 */
#include "cli/CliPointsAccess.h"

#include "cli/CliContext.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobNames.h"
#include "logs/RunLog.h"

TCliPointsAccess::TCliPointsAccess(TCliContext& cli, const QString& command, const QString& imageJobNote)
    : cli(cli), command(command), imageJobNote(imageJobNote)
{
}

TCliPointsAccess::~TCliPointsAccess()
{
    // Only the access that holds the lock has read anything into the temporary folder.
    if (lock && lock->isLocked())
        DeleteTempFiles(*found);
}

bool TCliPointsAccess::findJob(const QString& jobName, int& code)
{
    name = jobName;
    TJob* job = cli.catalogue().findByName(name);
    if (!job) {
        code = cli.jobNotFound(name);
        return false;
    }
    if (job->Kind() != jkFilesAndFolders) {
        code = cli.usageError(
            QStringLiteral("%1: \"%2\" is a drive image job%3").arg(command, name, imageJobNote));
        return false;
    }
    found = static_cast<TJob_FilesAndFolders*>(job);
    return true;
}

bool TCliPointsAccess::readPoints(int& code, const std::function<QString()>& jobFileError)
{
    // emplace builds the lock from the folded job name.
    lock.emplace(FoldJobName(found->stJobName));
    // A job that is busy here, or whose lock cannot be taken, is reported as running. The lock
    // object then exists but is not held, so the destructor deletes nothing.
    if (!found->isIdle() || !lock->tryLock()) {
        code = cli.jobIsRunning(*found);
        return false;
    }
    // The options load before the list is read, so the Translate calls below use the job's
    // language.
    found->OptionsToJobOptions();
    read = ReadRestorePointList(*found);
    if (read.Status != TRestorePointList::rsRead) {
        // Without a jobFileError callback, every read failure is reported as unreachable storage.
        if (read.Status == TRestorePointList::rsNotConnected || !jobFileError)
            cli.err << found->Translate(QStringLiteral("Unable to connect to the backup storage.")) << "\n"
                    << read.ErrorText << "\n";
        else
            cli.err << jobFileError() << "\n";
        code = TCliContext::kCancelled;
        return false;
    }
    pointList = read.MainBackupList;
    backupType = found->Settings.Backup.BackupType;
    if (!pointList.isEmpty()) {
        // The first entry is the type marker. It may replace the job's own type, and it is then
        // dropped, so index 0 is the first point.
        BackupTypeFromMarker(pointList.first(), backupType);
        pointList.removeFirst();
    }
    return true;
}

bool TCliPointsAccess::choosePoint(qint32 asked, qint32& index, int& code) const
{
    if (pointList.isEmpty()) {
        cli.err << "zorvanbackup-cli: " << command << ": the job has no restore points\n";
        code = TCliContext::kCancelled;
        return false;
    }
    // Any negative asked value means the latest. With 5 points, -1 gives 4, while 7 gives the
    // usage error naming 0 to 4.
    index = asked < 0 ? qint32(pointList.size() - 1) : asked;
    if (index >= pointList.size()) {
        code = cli.usageError(
            QStringLiteral("%1: no restore point %2 (0 to %3; see 'zorvanbackup-cli points NAME')")
                .arg(command)
                .arg(index)
                .arg(pointList.size() - 1));
        return false;
    }
    return true;
}

int TCliPointsAccess::mirrorTakesNoPoint() const
{
    return cli.usageError(
        QStringLiteral("%1: \"%2\" is a mirror job; it takes no restore point").arg(command, name));
}
