/*
 * Unit tests for connecting a job to its storage and for moving files between file systems.
 * ConnectToStorage takes a job's destination type and path, returns the job's working folder or an
 * error, clears the job's current file operation and writes to the job log. DisconnectFromStorage
 * logs and drops the job's NetworkConnection. The tests also check TNetworkPathConnection's path
 * checks and how errno values map to message prefixes.
 */
#include "storage/StorageConnection.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "storage/StorageSteps.h"
#include "storage/uNetworkFuncs.h"
#include "support/MissingFacility.h"
#include "support/StorageTestUtil.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(StorageConnection, ExternalDeviceFolder)
{
    const QString folder = TestEnvironment::makeFolder("external");
    // Each case gives the destination, the folder expected (destination plus the job name, with a
    // trailing slash not doubled) and the error expected; an empty error means the connection
    // should succeed.
    const struct
    {
        QString destination, folder, error;
    } cases[] = {
        {folder, folder + "/My Job", ""},
        {folder + "/", folder + "/My Job", ""},
        {folder + "/missing", "", "The directory does not exist: " + folder + "/missing"},
    };
    for (const auto& c : cases) {
        TJob_FilesAndFolders job(QStringLiteral("My Job"));
        job.DestinationType = dtExternalDevice;
        job.DestinationPath = c.destination;
        // A stale operation is set first so the test can see connecting reset it to atNone with an
        // empty path.
        job.CurrentFileOperationType = atRemoveRemoteFile;
        job.CurrentFileOperationPath.set(QStringLiteral("stale"));
        const TStorageConnectionResult connection = ConnectToStorage(job);
        EXPECT_EQ(connection.folder, c.folder);
        EXPECT_EQ(connection.error, c.error);
        EXPECT_EQ(connection.ok(), c.error.isEmpty());
        EXPECT_EQ(job.CurrentFileOperationType.load(), atNone);
        EXPECT_EQ(job.CurrentFileOperationPath.get(), QString());
        const bool failed = !c.error.isEmpty();
        // The log quotes the destination exactly as given, then adds an ERROR line only when
        // connecting failed.
        QStringList expected{"Connecting to the external drive. Directory: " + c.destination};
        if (failed)
            expected.append("ERROR: " + c.error);
        EXPECT_EQ(LogTexts(job), expected);
        // A failed connection adds exactly one error to the job result, a successful one adds
        // none.
        EXPECT_EQ(job.LastJobResult.ErrorsCount.load(), failed ? 1 : 0);
        DisconnectFromStorage(job);
        EXPECT_EQ(LogTexts(job).last(), QStringLiteral("Disconnecting from device."));
        // After disconnecting the job holds no network connection, even for an external device.
        EXPECT_FALSE(job.NetworkConnection);
    }
}

TEST(StorageConnection, NetworkDestinationOnAMountedFolder)
{
    // A share the system has already mounted is reached as a plain folder: nothing to open or close.
    const QString folder = TestEnvironment::makeFolder("mounted");
    TJob_FilesAndFolders job(QStringLiteral("Job"));
    job.DestinationType = dtNetwork;
    job.DestinationPath = folder;
    // As with an external device, the working folder is the destination plus the job name.
    EXPECT_EQ(ConnectToStorage(job).folder, folder + "/Job");
    ASSERT_TRUE(job.NetworkConnection);
    EXPECT_FALSE(job.NetworkConnection->Owned());
    DisconnectFromStorage(job);
    EXPECT_FALSE(job.NetworkConnection);
    EXPECT_EQ(job.LastJobResult.ErrorsCount.load(), 0);
}

TEST(StorageConnection, OverlongNetworkPathIsRefused)
{
    TNetworkPathConnection connection;
    // "//server/share/" is 15 characters, so this path is 4097 characters, one past the 4096
    // limit.
    const QString tooLong = "//server/share/" + QString(4096 - 15 + 1, 'a');
    EXPECT_FALSE(connection.Connect(tooLong, QString(), QString()));
    EXPECT_TRUE(connection.Failed());
    EXPECT_EQ(connection.LastError(),
              QStringLiteral("Bad network Name: The network path is longer than 4096 characters."));
    // A refused path leaves no URI behind.
    EXPECT_EQ(connection.URI(), QString());
    // The same object can be used again; a path with a server but no share is refused with its own
    // message.
    EXPECT_FALSE(connection.Connect("//server", QString(), QString()));
    EXPECT_EQ(connection.LastError(),
              QStringLiteral("Bad network Name: The network path names no server and share."));
}

TEST(StorageConnection, ErrorPrefixes)
{
    EXPECT_EQ(NetworkErrorPrefix(NetworkErrorCodeFromErrno(EACCES)), QStringLiteral("Access denied:"));
    EXPECT_EQ(NetworkErrorPrefix(NetworkErrorCodeFromErrno(ENOENT)), QStringLiteral("Bad network Name:"));
    EXPECT_EQ(NetworkErrorPrefix(NetworkErrorCodeFromErrno(ECONNREFUSED)),
              QStringLiteral("No Net or bad path:"));
    EXPECT_EQ(NetworkErrorPrefix(NetworkErrorCodeFromErrno(ENETUNREACH)), QStringLiteral("No Network:"));
    EXPECT_EQ(NetworkErrorPrefix(NetworkErrorCodeFromErrno(EBUSY)), QStringLiteral("Busy:"));
    // The prefix table is also reached by a code given directly, not only through
    // NetworkErrorCodeFromErrno.
    EXPECT_EQ(NetworkErrorPrefix(86), QStringLiteral("Invalid password:"));
    // Outside the table: no prefix, so the message stands alone once trimmed.
    EXPECT_EQ(NetworkErrorCodeFromErrno(ENOSPC), 0);
    EXPECT_EQ(NetworkErrorPrefix(0), QString());
}

TEST(FileOperationAcrossVolumes, FileIsCopiedFolderIsRefused)
{
    struct stat here
    {
    }, shm{};
    const QString folder = TestEnvironment::makeFolder("volumes");
    // The test needs /dev/shm to be writable and on another device (st_dev) than the test folder,
    // so a rename between them crosses file systems; otherwise the test is skipped.
    ZORVAN_SKIP_UNLESS(::stat("/dev/shm", &shm) == 0 &&
                           ::stat(QFile::encodeName(folder).constData(), &here) == 0 &&
                           here.st_dev != shm.st_dev && ::access("/dev/shm", W_OK) == 0,
                       "no second writable file system");
    QTemporaryDir other(QStringLiteral("/dev/shm/zorvan-test-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    TestEnvironment::writeFile(folder + "/file", "moved across");
    TestEnvironment::writeFile(folder + "/dir/inner", "x");
    TestEnvironment::writeFile(other.path() + "/taken", "keep");

    TJob_FilesAndFolders job(QStringLiteral("Job"));
    // An existing target is not overwritten: the move fails with orERROR_RemoteAccess and the
    // target keeps its content.
    EXPECT_EQ(RenameStorageFile(job, folder + "/file", other.path() + "/taken", 0, true),
              orERROR_RemoteAccess);
    EXPECT_EQ(TestEnvironment::readFile(other.path() + "/taken"), QByteArray("keep"));
    // With a free target the file ends up at the target with its content, and the source is gone.
    EXPECT_EQ(RenameStorageFile(job, folder + "/file", other.path() + "/file", 0, true), orSuccess);
    EXPECT_EQ(TestEnvironment::readFile(other.path() + "/file"), QByteArray("moved across"));
    EXPECT_FALSE(QFile::exists(folder + "/file"));
    // A folder is not moved across file systems: the logged error carries the system code and
    // message followed by the source path, and the source folder stays with its contents.
    EXPECT_EQ(RenameStorageFolder(job, folder + "/dir", other.path() + "/dir", 0, true),
              orERROR_RemoteAccess);
    EXPECT_TRUE(LogTexts(job).contains("ERROR: System Error.  Code: 18.Invalid cross-device link " + folder +
                                       "/dir"));
    EXPECT_TRUE(QFile::exists(folder + "/dir/inner"));
}
