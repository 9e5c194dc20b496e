/*
 * Each storage step is a call to FileOperation with its own action type. The slot before the
 * storage path carries the local file, or the new name for renames, and is empty for steps that
 * touch only one path. The retry count and logging flag pass through unchanged.
 */
#include "storage/StorageSteps.h"

#include "storage/FileOperation.h"

TOperationResult CopyToStorage(TJob& job, const QString& local, const QString& remote, qint32 retries,
                               bool logError)
{
    return FileOperation(job, atCopyFromLocalToRemoteFile, local, remote, retries, logError);
}

TOperationResult CopyToStorageThroughTempName(TJob& job, const QString& source, const QString& remote,
                                              qint32 retries, bool logError)
{
    return FileOperation(job, atCopyFromLocalToRemoteFileThroughTempFolder, source, remote, retries,
                         logError);
}

TOperationResult FetchFromStorage(TJob& job, const QString& remote, const QString& local, qint32 retries,
                                  bool logError)
{
    // The caller gives the storage path first, but FileOperation takes the local path first, so
    // the two are swapped here.
    return FileOperation(job, atCopyFromRemoteToLocalFile, local, remote, retries, logError);
}

TOperationResult CreateStorageFolder(TJob& job, const QString& folder, qint32 retries, bool logError)
{
    return FileOperation(job, atCreateRemoteFolder, QString(), folder, retries, logError);
}

TOperationResult RemoveStorageFile(TJob& job, const QString& file, qint32 retries, bool logError)
{
    return FileOperation(job, atRemoveRemoteFile, QString(), file, retries, logError);
}

TOperationResult RemoveStorageFolder(TJob& job, const QString& folder, qint32 retries, bool logError)
{
    return FileOperation(job, atRemoveRemoteNotEmptyFolder, QString(), folder, retries, logError);
}

TOperationResult RenameStorageFolder(TJob& job, const QString& folder, const QString& newPath, qint32 retries,
                                     bool logError)
{
    // The new path goes in the slot that copies use for the local file; the current folder goes in
    // the storage slot.
    return FileOperation(job, atRenameRemoteFolder, newPath, folder, retries, logError);
}

TOperationResult RenameStorageFile(TJob& job, const QString& file, const QString& newPath, qint32 retries,
                                   bool logError)
{
    return FileOperation(job, atRenameRemoteFile, newPath, file, retries, logError);
}

bool CancelRunUnlessDone(TJob& job, TOperationResult result)
{
    // Every result other than orSuccess, not only failures that were logged, marks the run as
    // cancelling.
    if (result == orSuccess)
        return true;
    job.JobStatus = jsCancelling;
    return false;
}
