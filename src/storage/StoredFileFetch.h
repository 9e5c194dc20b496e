#pragma once
// One stored file copied out of the storage for a restore, tried once: the result says which side
// failed, so that the restore can tell a damaged or missing copy (one error, go on) from a storage
// that went away (wait and try again) and from a target that refuses it or is full.
#include "jobs/uJob.h"

#include <QString>

class TFileSystem;
struct TFileStat;

struct TStoredFileFetch
{
    enum TOutcome
    {
        foCopied,           // the whole stored file is at the target
        foStoredMissing,    // nothing at the stored path
        foStoredUnreadable, // the stored file (or the storage) could not be read
        foTargetFailed,     // the target could not be made, written or finished
        foCancelled
    };
    TOutcome Outcome = foStoredUnreadable;
    int Error = 0; // errno of the failure
    // After foCopied when a checksum was asked for: the bytes written and their checksum.
    std::optional<TJob::TCopyChecksum> Checksum;
};

// Copies `stored` (a path on the job's connected storage) to the new file `target` on `targetFs`,
// which must not exist yet, with its time and permission bits; a failure leaves no target behind.
// The job's row shows the file and its progress; a pause holds the copy between chunks and a cancel
// ends it.
TStoredFileFetch FetchStoredFile(TJob& job, const QString& stored, TFileSystem& targetFs,
                                 const QString& target, bool computeChecksum);

// The status of the stored file at `path`: 0 or an errno.
int StatStoredFile(TJob& job, const QString& path, TFileStat& out);

// True when `folder` on the job's storage can be looked at now (it is there and is a folder).
bool StorageFolderReachable(TJob& job, const QString& folder);
