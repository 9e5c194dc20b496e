#pragma once
// One operation on the job's storage with logging, progress, cancel and the retry rule, and the named
// steps the runs take through it.
#include "jobs/uJob.h"

// `csstrLocal` is the local file (or the new name of a rename), `csstrRemote` the path on the storage.
// A failure on the storage is retried `RetryCount` times (the refusal rule); with `LogError` false a
// failure is not written to the run log.
TOperationResult FileOperation(TJob& job, TFileOperationType csOperationType, const QString& csstrLocal,
                               const QString& csstrRemote, qint32 RetryCount, bool LogError);

// The steps by name. `retries` and `logError` are FileOperation's.
TOperationResult CopyToStorage(TJob& job, const QString& local, const QString& remote, qint32 retries,
                               bool logError);
// A backup's copy: under a temporary name beside `remote`, renamed into place once complete.
TOperationResult CopyToStorageThroughTempName(TJob& job, const QString& source, const QString& remote,
                                              qint32 retries, bool logError);
TOperationResult FetchFromStorage(TJob& job, const QString& remote, const QString& local, qint32 retries,
                                  bool logError);
TOperationResult CreateStorageFolder(TJob& job, const QString& folder, qint32 retries, bool logError);
TOperationResult RemoveStorageFile(TJob& job, const QString& file, qint32 retries, bool logError);
// The folder with everything in it.
TOperationResult RemoveStorageFolder(TJob& job, const QString& folder, qint32 retries, bool logError);
TOperationResult RenameStorageFolder(TJob& job, const QString& folder, const QString& newPath, qint32 retries,
                                     bool logError);
TOperationResult RenameStorageFile(TJob& job, const QString& file, const QString& newPath, qint32 retries,
                                   bool logError);

// True when the step succeeded; otherwise the run is marked as cancelling and false is returned.
bool CancelRunUnlessDone(TJob& job, TOperationResult result);
