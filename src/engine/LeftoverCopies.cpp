/*
 * Deletes, from a storage folder tree, the files whose names IsTemporaryNameBeside accepts and
 * whose relative paths the recorded list does not hold. RemoveLeftoverCopies gets the folder's
 * file system through TStorageAccess and hands it to a TLeftoverSweep, which walks the tree depth
 * first and stops as soon as the job is cancelling.
 */
#include "engine/LeftoverCopies.h"

#include "engine/PathList.h"
#include "jobs/JobPaths.h"
#include "jobs/uJob.h"
#include "platform/fs/CopyFile.h"
#include "platform/fs/FileSystem.h"
#include "storage/StorageAccess.h"
#include "storage/StorageSteps.h"

namespace {

struct TLeftoverSweep
{
    TJob& job;
    TFileSystem& fileSystem;
    const TPathList& recorded;
    qint32 retries;

    bool cancelled() const { return job.JobStatus.load() == jsCancelling; }

    // `relativeFolder` is empty at the top, so a top-level entry's relative path is its bare name
    // and a nested one becomes "a/b", the form compared against `recorded`.
    void sweep(const QString& folder, const QString& relativeFolder)
    {
        QList<TDirEntry> entries;
        if (fileSystem.list(folder, entries) != 0)
            return; // an unreadable folder keeps what it holds; the run itself reports the storage
        for (const TDirEntry& entry : std::as_const(entries)) {
            if (cancelled())
                return;
            const QString relative =
                relativeFolder.isEmpty() ? entry.name : relativeFolder + '/' + entry.name;
            // A symlink to a folder is not entered; it falls to the file branch and is judged by
            // its name.
            if (entry.stat.isFolder && !entry.stat.isSymlink)
                sweep(JoinPath(folder, entry.name), relative);
            else if (IsTemporaryNameBeside(entry.name) && !recorded.contains(relative))
                RemoveStorageFile(job, JoinPath(folder, entry.name), retries, true);
        }
    }
};

} // namespace

void RemoveLeftoverCopies(TJob& job, const QString& folder, const TPathList& recorded, qint32 retries)
{
    TStorageAccess access(job.NetworkConnection.get());
    int error = 0;
    // When no file system can be had for `folder`, nothing is removed and the error is dropped.
    if (TFileSystem* fileSystem = access.fileSystemFor(folder, error))
        TLeftoverSweep{job, *fileSystem, recorded, retries}.sweep(folder, QString());
}
