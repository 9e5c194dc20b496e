/*
 * Converts restore point entries between their stored form, their labels and their subfolder
 * names, and tells their kind by the marker they end with. It also builds the chain of subfolders
 * a chosen point needs and reads the list of points from the storage. ReadRestorePointList
 * connects, fetches the remote job file and the start flag into the job's temporary folder,
 * disconnects, then loads the list. ChooseRestorePoint shows the labels to the user and asks for a
 * ZIP password when the chosen label calls for one.
 */
#include "engine/RestorePoints.h"

#include "base/Placeholders.h"
#include "jobs/JobPaths.h"
#include "logs/RunLog.h"
#include "platform/desktop/AskingUser.h"
#include "storage/StorageConnection.h"
#include "storage/StorageSteps.h"

namespace {
const QString kFullMarker = QStringLiteral("Full)");
const QString kIncrementalMarker = QStringLiteral("Incremental)");
const QString kMirrorMarker = QStringLiteral("Syncronization)");
const QString kStartFlagName = QStringLiteral("_startflag.obl");
} // namespace

// Each ';' becomes ':', so "a;b" shows as "a:b". RestorePointSubfolder does the reverse, which
// turns a label back into its folder name.
QString RestorePointLabel(const QString& entry)
{
    return QString(entry).replace(';', ':');
}

QString RestorePointSubfolder(const QString& label)
{
    return QString(label).replace(':', ';');
}

bool IsZipRestorePoint(const QString& label)
{
    // A ZIP point is told by a marker inside its label, not by how the label ends.
    return label.contains(QLatin1String("(ZIP ,")) || label.contains(QLatin1String("(ZIPs ,"));
}

// `type` is written only on an exact match. For any other marker it keeps the caller's value and
// false is returned, so the preparation keeps the configured backup type.
bool BackupTypeFromMarker(const QString& marker, TBackupType& type)
{
    if (marker == kFullMarker)
        type = btFull;
    else if (marker == kIncrementalMarker)
        type = btInc;
    else if (marker == kMirrorMarker)
        type = btSync;
    else
        return false;
    return true;
}

// Returns the subfolders to restore, oldest first. A full point is returned alone. An incremental
// one comes with the nearest full point before it and each point between them: for F1, I1, I2 and
// index 2 the result is [F1, I1, I2]. An index out of range, a point of another kind, or no full
// point before it gives an empty list.
QStringList RestoreChain(const QStringList& points, qint32 index)
{
    if (index < 0 || index >= points.size())
        return {};
    const QString chosen = RestorePointSubfolder(points.at(index));
    if (chosen.endsWith(kFullMarker))
        return {chosen};
    if (!chosen.endsWith(kIncrementalMarker))
        return {};
    // The walk starts at the chosen point itself. That point is incremental, so the first full
    // point met is the nearest earlier one.
    for (qint32 first = index; first >= 0; --first) {
        // Tested on the raw entry: the markers hold neither ';' nor ':', so the ending is the same
        // before and after conversion.
        if (!points.at(first).endsWith(kFullMarker))
            continue;
        QStringList chain;
        for (qint32 i = first; i <= index; ++i)
            chain.append(RestorePointSubfolder(points.at(i)));
        return chain;
    }
    return {};
}

// Accepts only a name that joins as a single folder directly under the backup root. It must not be
// empty, "." or "..", must hold no '/' or NUL, and must not start with a double backslash.
bool IsSafeRestorePointName(const QString& subfolder)
{
    return !subfolder.isEmpty() && subfolder != QLatin1String(".") && subfolder != QLatin1String("..") &&
           !subfolder.contains('/') && !subfolder.contains(QChar(0)) &&
           !subfolder.startsWith(QLatin1String("\\\\"));
}

// There are three outcomes. An empty QString means no subfolder is named: the flag's list or its
// first line is empty. The first line is returned when it is a safe name, and nullopt when it is
// not. Only the first line is looked at.
std::optional<QString> StartFlagSubfolder(const QStringList& startFlag)
{
    if (startFlag.isEmpty() || startFlag.first().isEmpty())
        return QString();
    if (!IsSafeRestorePointName(startFlag.first()))
        return std::nullopt;
    return startFlag.first();
}

TRestorePointList ReadRestorePointList(TJob_FilesAndFolders& job)
{
    TRestorePointList result;
    const TStorageConnectionResult connection = ConnectToStorage(job);
    // A reported error and a connection that is not ok both count as not connected. Error text is
    // filled in only when an error was reported.
    if (!connection.error.isEmpty() || !connection.ok()) {
        result.Status = TRestorePointList::rsNotConnected;
        if (!connection.error.isEmpty())
            result.ErrorText = ConnectionErrorLine(job, connection);
        return result;
    }
    const QString& backupRoot = connection.folder;
    MakePathForAskingUser(JobTempFolder(job));
    LogLine(job, job.Translate(QStringLiteral("Reading the list of restore points.")));
    const QString localJobFile = JobTempRemoteJobFile(job);
    const bool fetched =
        FetchFromStorage(job, backupRoot + QStringLiteral(".kxj"), localJobFile, 0, true) == orSuccess;
    // Only the start flag's presence matters here; a failed fetch simply means there is no flag.
    result.StartFlagFound =
        FetchFromStorage(job, JoinPath(backupRoot, kStartFlagName),
                         JoinPath(JobTempFolder(job), kStartFlagName), 0, false) == orSuccess;
    // The connection is closed before the fetch results are checked, so a failed fetch does not
    // leave it open.
    DisconnectFromStorage(job);
    job.CurrentFileOperationType = atNone;
    job.CurrentFileOperationPath.clear();
    if (!fetched) {
        result.Status = TRestorePointList::rsJobFileNotCopied;
        return result;
    }
    TRemoteBookkeeping stored;
    try {
        // A damaged file becomes rsJobFileDamaged and is logged. Other exceptions pass to the
        // caller.
        job.LoadRemoteJobFile(localJobFile, false, stored);
    } catch (const TJobFileError&) {
        result.Status = TRestorePointList::rsJobFileDamaged;
        LogError(job, job.Translate(QStringLiteral("The job file on the storage cannot be read:")) + ' ' +
                          backupRoot + QStringLiteral(".kxj"));
        return result;
    }
    // Only the main backup list is kept. It still holds its leading type marker, which the
    // preparation reads and then drops.
    result.MainBackupList = std::move(stored.MainBackupList);
    return result;
}

// When the dialog is dismissed or returns an index outside the labels, the job is set to
// cancelling and false is returned. listIndex is written only on success, and zipPassword only for
// a ZIP point.
bool ChooseRestorePoint(TJob_FilesAndFolders& job, TRestoreInteraction& ui, const QStringList& points,
                        qint32& listIndex, QString& zipPassword)
{
    QStringList labels;
    labels.reserve(points.size());
    for (const QString& entry : points)
        labels.append(RestorePointLabel(entry));
    LogLine(job, job.Translate(QStringLiteral("Choosing the restore point.")));
    qint32 index = -1;
    // The index comes from the UI, so it is range-checked here before use.
    if (!ui.ChooseRestorePoint(labels, index) || index < 0 || index >= labels.size()) {
        job.JobStatus = jsCancelling;
        return false;
    }
    listIndex = index;
    const QString& label = labels.at(index);
    LogLine(job, job.Translate(QStringLiteral("Chosen restore point:")) + ' ' + label);
    if (IsZipRestorePoint(label))
        zipPassword = ui.QueryZipPassword(
            job.Translate(QStringLiteral("Enter the Password")),
            FillPlaceholders(job.Translate(QStringLiteral("Password for ZIP archives of backup %s:")),
                             {job.stJobName}));
    return true;
}
