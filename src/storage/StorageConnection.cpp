// The job's connection to its storage: access to the job's backup destination.
#include "storage/StorageConnection.h"

#include "jobs/JobNames.h"
#include "logs/RunLog.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/smb/SmbPath.h"
#include "storage/StorageAccess.h"
#include "storage/StorageError.h"
#include "storage/StorageHelpers.h"
#include "storage/uNetworkFuncs.h"

namespace {

// The error of a job whose name cannot be turned into a path inside its destination.
TStorageConnectionResult refusedName(TJob& job)
{
    const QString text = JobNameUnusableText(job);
    LogError(job, text);
    return {QString(), text};
}

// The job's storage folder below an existing destination, or the error for a missing one.
TStorageConnectionResult storageFolderOrError(TJob& job, const QString& destination, TFileSystem* fileSystem)
{
    const QString folder = NormaliseSmbPath(destination);
    if (fileSystem && fileSystem->folderExists(ExtendedLengthPath(folder, true))) {
        // The backup folder and the job file copy beside it stay inside the destination.
        const QString backupFolder = JobNamedPath(folder, job.stJobName);
        return backupFolder.isEmpty() ? refusedName(job) : TStorageConnectionResult{backupFolder, QString()};
    }
    const QString text = job.Translate(QStringLiteral("The directory does not exist:")) + ' ' + destination;
    LogError(job, text);
    return {QString(), text};
}

} // namespace

QString ConnectionErrorLine(const TJob& job, const TStorageConnectionResult& connection)
{
    return job.Translate(QStringLiteral("ERROR:")) + ' ' + connection.error;
}

TStorageConnectionResult ConnectToStorage(TJob& job)
{
    TStorageConnectionResult result;
    job.CurrentFileOperationType = atNone;
    job.CurrentFileOperationPath.clear();
    // Every run, removal, rename and import reaches the storage through here.
    if (!IsValidJobName(job.stJobName))
        return refusedName(job);

    if (job.DestinationType == dtExternalDevice) {
        LogLine(job, job.Translate(QStringLiteral("Connecting to the external drive. Directory:")) + ' ' +
                         job.DestinationPath);
        TStorageAccess access;
        int error = 0;
        result =
            storageFolderOrError(job, job.DestinationPath, access.fileSystemFor(job.DestinationPath, error));
    } else if (job.DestinationType == dtNetwork) {
        LogLine(job, job.Translate(QStringLiteral("Connecting to the network. Directory:")) + ' ' +
                         job.DestinationPath);
        job.NetworkConnection.reset(new TNetworkPathConnection());
        if (job.NetworkConnection->Connect(job.DestinationPath, job.Destination_NetworkUsername,
                                           job.Destination_NetworkPassword)) {
            TStorageAccess access(job.NetworkConnection.get());
            int error = 0;
            result = storageFolderOrError(job, job.DestinationPath,
                                          access.fileSystemFor(job.DestinationPath, error));
        } else {
            const QString lastError = job.NetworkConnection->LastError();
            LogError(job, lastError);
            result.error = lastError;
            if (lastError.contains(QStringLiteral("Multiple connections to"))) {
                LogLine(job, QStringLiteral("***** ") +
                                 job.Translate(QStringLiteral(
                                     "Try to use the IP address of the remote server (instead of the "
                                     "hostname) in the UNC path. For example: \\\\IP_Address\\folder\\")));
                job.LastJobResult.Log.append(QString());
                result.error = job.Translate(QStringLiteral("Read the log for details."));
            }
            job.NetworkConnection.reset();
        }
    }
    return result;
}

void DisconnectFromStorage(TJob& job)
{
    LogLine(job, job.Translate(QStringLiteral("Disconnecting from device.")));
    // Files removed or replaced on a local volume are freed on a thread of their own: done before the
    // volume is let go (a reference still held would keep it busy).
    TLocalFileSystem::instance().finishDeferred();
    if (job.DestinationType == dtNetwork && job.NetworkConnection) {
        if (TFileSystem* fileSystem = job.NetworkConnection->fileSystem())
            LogDeferredFailures(job, *fileSystem, true);
        try {
            if (job.NetworkConnection->Connected())
                job.NetworkConnection->Disconnect(false);
        } catch (const TStorageError& e) {
            LogError(job, WithoutLineBreaks(e.message()));
        }
        job.NetworkConnection.reset();
    }
}
