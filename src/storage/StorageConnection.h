#pragma once
// The job's connection to its storage, and the line that reports a failed one in the events log, the
// history and messages.
#include "jobs/uJob.h"

// "ERROR:", a blank and the connection's error text, in the job's language.
QString ConnectionErrorLine(const TJob& job, const TStorageConnectionResult& connection);

// Connects to the job's destination (a share through the job's own session) and returns the job's
// storage folder there, or the error.
TStorageConnectionResult ConnectToStorage(TJob& job);
// Lets the destination go: deferred removals finish, the share's session is closed.
void DisconnectFromStorage(TJob& job);
