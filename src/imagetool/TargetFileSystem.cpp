/*
 * Resolves the backup location a command names. A local path is used as given. A network path is
 * normalised and reached through a connection, whose file system then answers every query; the
 * connection is dropped when it cannot be made and disconnected on destruction. OpenBackupTarget
 * runs Open and then IsFolder, and reports either failure on the console.
 */
#include "imagetool/TargetFileSystem.h"

#include "imagetool/ImageToolCommand.h"
#include "imagetool/ToolConsole.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/smb/SmbPath.h"
#include "storage/uNetworkFuncs.h"

TTargetFileSystem::TTargetFileSystem() = default;

TTargetFileSystem::~TTargetFileSystem()
{
    if (connection)
        connection->Disconnect(true);
}

bool TTargetFileSystem::Open(const QString& target, const QString& user, const QString& password,
                             QString& error)
{
    // A local target needs no connection: `path` stays as typed, and FileSystem() answers with the
    // local file system.
    path = target;
    if (!IsNetworkTarget(target))
        return true;
    path = NormaliseSmbPath(target);
    connection = std::make_unique<TNetworkPathConnection>();
    if (connection->Connect(path, user, password) && connection->fileSystem())
        return true;
    // The error text is taken before the reset. With the connection gone, FileSystem() falls back
    // to the local file system.
    error = connection->LastError();
    connection.reset();
    return false;
}

TFileSystem& TTargetFileSystem::FileSystem() const
{
    if (connection)
        return *connection->fileSystem();
    return TLocalFileSystem::instance();
}

bool TTargetFileSystem::IsFolder() const
{
    return FileSystem().folderExists(path);
}

bool TTargetFileSystem::OpenBackupTarget(const TImageToolCommand& command, TToolConsole& console)
{
    QString error;
    if (!Open(command.BackupTarget, command.User, command.Password, error)) {
        console.Error(QStringLiteral("The backup storage location %1 cannot be reached: %2")
                          .arg(command.BackupTarget, error));
        return false;
    }
    if (!IsFolder()) {
        console.Error(
            QStringLiteral("The backup storage location %1 does not exist or is not a folder.").arg(path));
        return false;
    }
    return true;
}
