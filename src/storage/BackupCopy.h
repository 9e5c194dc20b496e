#pragma once
// A backup's copy of one source file made away from the run's thread (a copy worker): the same steps,
// retries and messages as FileOperation(atCopyFromLocalToRemoteFileThroughTempFolder), but the only
// job state it touches is the status it reads (pause, cancel) and the options. Its run-log lines,
// size and checksum wait in the copy until the run's thread takes them, in the walk's order.
#include "jobs/uJob.h"

#include <QString>

#include <atomic>
#include <optional>
#include <vector>

class TFileSystem;

struct TBackupCopyLine
{
    bool error = false; // an error line (it raises the job's error count when it is written)
    QString text;
};

struct TBackupCopy
{
    QString source;
    QString target;
    qint32 retries = 0;
    bool computeChecksum = false;
    // A file of at least one copy chunk: the job's row shows it and its progress while it is copied,
    // and the workers copy one such file at a time (its chunk buffer is the most memory a copy takes).
    bool large = false;
    // Set when the job is cancelled during the copy: the copy stops between chunks.
    std::atomic<qint32> cancel{0};

    TOperationResult result = orERROR_RemoteAccess;
    qint64 size = 0; // bytes put in place
    std::optional<TJob::TCopyChecksum> checksum;
    std::vector<TBackupCopyLine> lines;
    // Set once whoever made the copy has finished with it: only then is the result read.
    std::atomic<bool> done{false};
};

// Makes the copy (on any thread). A job that is cancelled before it starts leaves it undone, failed. On a
// share, a thread other than the run's makes it through `share`, a session of its own.
void RunBackupCopy(TJob& job, TBackupCopy& copy, TFileSystem* share = nullptr);
// On the run's thread: writes the copy's run-log lines and adds its size to the run's total.
void ApplyBackupCopy(TJob& job, const TBackupCopy& copy);
