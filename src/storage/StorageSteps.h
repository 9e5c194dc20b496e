#pragma once
// The steps the runs take on the job's storage, by name, each one FileOperation with its retry rule.
#include "jobs/uJob.h"

// `retries` and `logError` are FileOperation's: the retries of a failure on the storage, and whether
// a failure goes to the run log.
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
