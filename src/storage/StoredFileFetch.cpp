/*
 * Copies one stored file out of the job's storage and, to do so, finds the file system for the
 * storage path through the job's network connection. Progress and cancellation go through the
 * job's current-operation fields: they are set before the copy, updated by the progress callback,
 * and the cancel flag is cleared again at the end. The copy result is turned into one outcome.
 * StatStoredFile and StorageFolderReachable use the same route to the storage.
 */
#include "storage/StoredFileFetch.h"

#include "logs/RunLog.h"
#include "platform/fs/CopyFile.h"
#include "platform/fs/FileSystem.h"
#include "storage/StorageAccess.h"
#include "storage/StorageHelpers.h"

#include <cerrno>

TStoredFileFetch FetchStoredFile(TJob& job, const QString& stored, TFileSystem& targetFs,
                                 const QString& target, bool computeChecksum)
{
    TStoredFileFetch fetch;
    // A cancel left over from an earlier operation would otherwise stop this copy at once.
    job.CancelCurrentFileOperation = 0;
    job.CurrentFileOperationType = atCopyFromRemoteToLocalFile;
    job.CurrentFileOperationProgress = 0;
    job.CurrentFileOperationPath.set(stored);
    if (!(job.JobOptions.Logging.DontLogCopyingInternalFiles && IsInternalFile(stored)))
        LogLine(job, job.Translate(QStringLiteral("Copying the file:")) + ' ' + stored);

    TStorageAccess access(job.NetworkConnection.get());
    // When no file system serves the path, the errno from this lookup is returned with the default
    // outcome, foStoredUnreadable.
    TFileSystem* storageFs = access.fileSystemFor(ExtendedLengthPath(stored, false), fetch.Error);
    if (!storageFs)
        return fetch; // no session to the share: unreadable, the caller looks at the storage
    TCopyOptions options;
    // An existing target is not replaced; the copy fails on the target side instead.
    options.overwrite = false;
    options.unbuffered = job.JobOptions.Processing.DontUseBufferingForCopyOperations;
    options.cancel = &job.CancelCurrentFileOperation;
    TContentChecksum checksum;
    if (computeChecksum)
        options.checksum = &checksum;
    // The callback sets the cancel flag that the copy reads, so the run's cancelling status stops
    // the copy at its next chunk.
    options.progress = [&job](qint64 total, qint64 transferred) {
        job.CurrentFileOperationProgress = CopyProgressPercent(transferred, total);
        // A pause holds a large file between two chunks; a cancel ends the wait, then the copy.
        job.WaitWhilePaused();
        if (job.JobStatus.load() == jsCancelling)
            job.CancelCurrentFileOperation = 1;
    };
    const TCopyResult copied =
        CopyFileWithProgress(*storageFs, ExtendedLengthPath(stored, false), targetFs, target, options);
    fetch.Error = copied.error;
    // The order of checks matters: a cancel wins over a target failure, and a target failure wins
    // over a missing source. A failure that matches none of them keeps foStoredUnreadable.
    if (copied.ok()) {
        fetch.Outcome = TStoredFileFetch::foCopied;
        if (computeChecksum)
            fetch.Checksum = TJob::TCopyChecksum{checksum.size(), checksum.digest()};
    } else if (copied.error == ECANCELED) {
        fetch.Outcome = TStoredFileFetch::foCancelled;
    } else if (copied.targetFailed) {
        fetch.Outcome = TStoredFileFetch::foTargetFailed;
    } else if (copied.sourceMissing) {
        fetch.Outcome = TStoredFileFetch::foStoredMissing;
    }
    // Cleared so that the next operation does not start already cancelled.
    job.CancelCurrentFileOperation = 0;
    return fetch;
}

int StatStoredFile(TJob& job, const QString& path, TFileStat& out)
{
    TStorageAccess access(job.NetworkConnection.get());
    int error = 0;
    TFileSystem* fileSystem = access.fileSystemFor(ExtendedLengthPath(path, false), error);
    // Without a file system, the lookup's errno is returned, or EIO when the lookup gave 0, so a
    // failed lookup never reads as success.
    return fileSystem ? fileSystem->stat(ExtendedLengthPath(path, false), out) : (error != 0 ? error : EIO);
}

bool StorageFolderReachable(TJob& job, const QString& folder)
{
    TStorageAccess access(job.NetworkConnection.get());
    int error = 0;
    TFileSystem* fileSystem = access.fileSystemFor(ExtendedLengthPath(folder, true), error);
    TFileStat st;
    // A file at that path, or a failed stat, gives false.
    return fileSystem && fileSystem->stat(ExtendedLengthPath(folder, true), st) == 0 && st.isFolder;
}
