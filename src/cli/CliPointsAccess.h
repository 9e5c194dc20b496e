#pragma once
// The restore points of a files-and-folders job, for the commands that read them (points, ls, verify)
// and the job that restore starts from: finds the job by name, refuses a drive image job, and reads
// the list of points while holding the job's run lock, since the list is read through the job's
// temporary folder, which a run of the job also uses. The temporary files go when the access ends.
#include "engine/RestorePoints.h"
#include "platform/process/JobRunLock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TCliContext;

class TCliPointsAccess
{
public:
    // `command` starts the messages; `imageJobNote` ends the refusal of a drive image job.
    TCliPointsAccess(TCliContext& cli, const QString& command, const QString& imageJobNote = QString());
    ~TCliPointsAccess();
    TCliPointsAccess(const TCliPointsAccess&) = delete;
    TCliPointsAccess& operator=(const TCliPointsAccess&) = delete;

    // Each step below returns false with its message written and the exit code in `code`.

    // The files-and-folders job named `name`.
    bool findJob(const QString& name, int& code);
    // Takes the run lock, loads the job's options and reads its restore points. A storage that cannot
    // be reached is reported as such; a job file that cannot be read from it with the text that
    // `jobFileError` makes (in the job's language, known once the options are loaded), or as a storage
    // not reached without one.
    bool readPoints(int& code, const std::function<QString()>& jobFileError = nullptr);
    // The index of point `asked` (-1: the latest) among the points read.
    bool choosePoint(qint32 asked, qint32& index, int& code) const;
    // The usage error of a restore point given for a mirror job; returns the exit code.
    int mirrorTakesNoPoint() const;

    TJob_FilesAndFolders& job() const { return *found; }
    const TRestorePointList& list() const { return read; }
    // The points read, oldest first, without the list's leading type marker.
    const QStringList& points() const { return pointList; }
    // The type of the backups on the storage, from the marker (the job's own type without one).
    TBackupType type() const { return backupType; }

private:
    TCliContext& cli;
    QString command;
    QString imageJobNote;
    QString name; // as the command line gives it
    TJob_FilesAndFolders* found = nullptr;
    std::optional<TJobRunLock> lock;
    TRestorePointList read;
    QStringList pointList;
    TBackupType backupType = btFull;
};
