#pragma once
// One operation on the job's storage with logging, progress, cancel and the retry rule. The runs take
// it through the named steps of storage/StorageSteps.h.
#include "jobs/uJob.h"

// `csstrLocal` is the local file (or the new name of a rename), `csstrRemote` the path on the storage.
// A failure on the storage is retried `RetryCount` times (the refusal rule); with `LogError` false a
// failure is not written to the run log.
TOperationResult FileOperation(TJob& job, TFileOperationType csOperationType, const QString& csstrLocal,
                               const QString& csstrRemote, qint32 RetryCount, bool LogError);
