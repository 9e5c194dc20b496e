/*
 * Reads what a restore point holds and the size and time of its stored copies. ReadPointContents
 * first loads the remote job file from the temporary folder. For a sync job it builds the contents
 * from the local lists recorded there. Otherwise it connects and fetches the four catalogs of each
 * subfolder of the point's restore chain, applying them by chain position. Each catalog goes
 * through fetchCatalog, which leaves its list empty whenever the catalog cannot be had.
 */
#include "engine/PointContentsReading.h"

#include "base/PathJoin.h"
#include "engine/CatalogFile.h"
#include "engine/RestorePoints.h"
#include "jobs/JobPaths.h"
#include "logs/RunLog.h"
#include "platform/fs/FileSystem.h"
#include "storage/StorageAccess.h"
#include "storage/StorageConnection.h"
#include "storage/StorageSteps.h"

#include <array>

namespace {
struct TCatalogOfList
{
    const char* name;
    QStringList& list;
};

// The four catalogs of a point in the order they are fetched.
std::array<TCatalogOfList, 4> catalogsOf(TPointCatalogs& lists)
{
    // This order is both the fetch order and the order of the names FetchEachPointCatalog returns.
    return {{{"_rf.obl", lists.Files},
             {"_rd.obl", lists.Folders},
             {"_rrd.obl", lists.RemovedFolders},
             {"_rrf.obl", lists.RemovedFiles}}};
}

// Fetches one catalog of `folder` into the temporary folder and reads it into its list; false when it
// cannot be had, with its ERROR line when `logError`.
bool fetchCatalog(TJob_FilesAndFolders& job, const QString& folder, const TCatalogOfList& catalog,
                  bool logError)
{
    const QString name = QLatin1String(catalog.name);
    const QString local = JoinPath(JobTempFolder(job), name);
    // Cleared first, so a failed fetch leaves the list empty rather than holding earlier contents.
    catalog.list.clear();
    if (FetchFromStorage(job, JoinPath(folder, name), local, 0, logError) != orSuccess)
        return false;
    if (ReadCatalogFile(local, catalog.list))
        return true;
    // A catalog that arrived but could not be parsed also leaves an empty list, not a partial one.
    catalog.list.clear();
    if (logError)
        LogError(job, JobText(job, "Unable to read the file:") + ' ' + local);
    return false;
}
} // namespace

bool FetchPointCatalogs(TJob_FilesAndFolders& job, const QString& folder, TPointCatalogs& lists)
{
    for (const TCatalogOfList& catalog : catalogsOf(lists)) {
        // Stops at the first catalog that fails, leaving the lists of the later ones untouched.
        if (!fetchCatalog(job, folder, catalog, true))
            return false;
    }
    return true;
}

QStringList FetchEachPointCatalog(TJob_FilesAndFolders& job, const QString& folder, TPointCatalogs& lists)
{
    QStringList unavailable;
    // Goes on past failures, so every catalog that can be had is read.
    for (const TCatalogOfList& catalog : catalogsOf(lists)) {
        if (!fetchCatalog(job, folder, catalog, false))
            unavailable.append(QLatin1String(catalog.name));
    }
    return unavailable;
}

TPointContentsRead ReadPointContents(TJob_FilesAndFolders& job, const QStringList& points, qint32 index)
{
    TPointContentsRead result;
    TRemoteBookkeeping stored;
    try {
        job.LoadRemoteJobFile(JobTempRemoteJobFile(job), false, stored);
    } catch (const TJobFileError&) {
        result.ErrorText =
            JobText(job, "The job file on the storage cannot be read:") + ' ' + JobTempRemoteJobFile(job);
        return result;
    }
    TBackupType type = job.Settings.Backup.BackupType;
    // The first entry of MainBackupList carries the type marker, which BackupTypeFromMarker may
    // use to replace the job's current setting.
    if (!stored.MainBackupList.isEmpty())
        BackupTypeFromMarker(stored.MainBackupList.first(), type);
    auto contents = std::make_unique<TPointContents>();
    // A mirror needs no connection: its contents are the job file's local lists, applied at
    // position -1 with no removed lists.
    if (type == btSync) {
        contents->apply(-1, stored.PreviousLocalFilesList, stored.PreviousLocalDirsList, {}, {});
        contents->finish();
        result.Contents = std::move(contents);
        return result;
    }
    // Drops the bookkeeping lists before the catalogs are fetched, so both are not held at once.
    stored = TRemoteBookkeeping();
    if (index < 0 || index >= points.size()) {
        result.ErrorText = JobText(job, "The restore point does not exist.");
        return result;
    }
    // The chain's subfolder names come from the job file, and each is checked before any is joined
    // to a storage path.
    const QStringList chain = RestoreChain(points, index);
    for (const QString& subfolder : chain) {
        if (!IsSafeRestorePointName(subfolder)) {
            result.ErrorText =
                JobText(job, "The restore point is not a folder of the backup:") + ' ' + subfolder;
            return result;
        }
    }
    const TStorageConnectionResult connection = ConnectToStorage(job);
    if (!connection.ok()) {
        result.ErrorText = JobText(job, "Unable to connect to the backup storage.");
        if (!connection.error.isEmpty())
            result.ErrorText += QStringLiteral("\r\n") + ConnectionErrorLine(job, connection);
        return result;
    }
    contents->storageFolders = chain;
    bool ok = true;
    // `ok` in the condition ends the loop at the first subfolder whose catalogs fail; `i` is that
    // subfolder's position in the chain.
    for (qint32 i = 0; ok && i < chain.size(); ++i) {
        TPointCatalogs lists;
        ok = FetchPointCatalogs(job, JoinPath(connection.folder, chain.at(i)), lists);
        if (ok)
            contents->apply(i, lists.Files, lists.Folders, lists.RemovedFiles, lists.RemovedFolders);
        else
            result.ErrorText = JobText(job, "Unable to copy the catalogs of the backup:") + ' ' + chain.at(i);
    }
    // Disconnects whether or not the catalogs were had, and clears the current operation shown for
    // the job.
    DisconnectFromStorage(job);
    job.CurrentFileOperationType = atNone;
    job.CurrentFileOperationPath.clear();
    // On failure Contents stays null, and whatever was applied is dropped with `contents`.
    if (ok) {
        contents->finish();
        result.Contents = std::move(contents);
    }
    return result;
}

QList<TStoredFileInfo> ReadStoredFileInfo(TJob_FilesAndFolders& job, const TPointContents& contents,
                                          const QList<TPointContents::TId>& ids)
{
    // Sized up front so each id keeps its position; an entry never filled keeps Size -1.
    QList<TStoredFileInfo> infos(ids.size());
    const TStorageConnectionResult connection = ConnectToStorage(job);
    if (!connection.ok())
        return infos;
    {
        TStorageAccess access(job.NetworkConnection.get());
        int error = 0;
        TFileSystem* fileSystem = access.fileSystemFor(connection.folder, error);
        // A null file system leaves every entry at its default.
        for (qsizetype i = 0; fileSystem && i < ids.size(); ++i) {
            const TPointContents::TId id = ids.at(i);
            if (contents.isFolder(id))
                continue;
            const QString folder = contents.storageFolderOf(id);
            // An empty storage folder means the copy lies directly under the connection folder.
            const QString base = folder.isEmpty() ? connection.folder : JoinPath(connection.folder, folder);
            TFileStat st;
            if (fileSystem->stat(JoinPath(base, contents.path(id)), st, true) == 0) {
                infos[i].Size = st.size;
                // The time is cut to milliseconds; for example 12 s and 345678901 ns give 12345
                // ms.
                infos[i].LastWrite = QDateTime::fromMSecsSinceEpoch(qint64(st.lastWrite.tv_sec) * 1000 +
                                                                    st.lastWrite.tv_nsec / 1000000);
            }
        }
    }
    DisconnectFromStorage(job);
    return infos;
}
