/*
 * Chooses the file system for a path. Local paths get the local singleton, and share paths get the
 * job connection's session when it has one. Otherwise an anonymous SMB session is made on first
 * need and kept, and later calls reuse it.
 */
#include "storage/StorageAccess.h"

#include "platform/fs/FileSystemLocal.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbFileSystem.h"
#include "platform/smb/SmbPath.h"
#include "storage/StorageError.h"
#include "storage/uNetworkFuncs.h"

TStorageAccess::TStorageAccess(const TNetworkPathConnection* connection) : connection(connection) {}

TStorageAccess::~TStorageAccess() = default;

TFileSystem* TStorageAccess::fileSystemFor(const QString& path, int& error)
{
    error = 0;
    if (!IsSmbPath(path))
        return &TLocalFileSystem::instance();
    if (connection && connection->fileSystem())
        return connection->fileSystem();
    // With an empty user and password; a failed creation leaves nothing stored, so the next call
    // tries again.
    if (!anonymous) {
        auto context = TSmbContext::create(QString(), QString(), error);
        if (!context)
            return nullptr;
        anonymous = std::make_unique<TSmbFileSystem>(std::move(context));
    }
    return anonymous.get();
}

TFileSystem& TStorageAccess::fileSystemFor(const QString& path)
{
    int error = 0;
    TFileSystem* fileSystem = fileSystemFor(path, error);
    // The throwing form: a failed session creation becomes a TStorageError carrying the error
    // text.
    if (!fileSystem)
        throw TStorageError(SystemErrorText(error));
    return *fileSystem;
}
