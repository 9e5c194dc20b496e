// Storage access over a real Samba server started by the test fixture.
#include "jobs/uJob_FilesAndFolders.h"
#include "platform/fs/CopyFile.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/smb/SmbFileSystem.h"
#include "platform/smb/SmbHelperFileSystem.h"
#include "platform/smb/SmbHelperService.h"
#include "storage/BackupCopy.h"
#include "storage/FileOperation.h"
#include "storage/StorageConnection.h"
#include "storage/StorageSteps.h"
#include "storage/uNetworkFuncs.h"
#include "support/MissingFacility.h"
#include "support/SmbServer.h"
#include "support/StorageTestUtil.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// Each test in the suite shares one server, started once. When smbd is unavailable every test is
// skipped, and a failed start fails each test with its message.
class SmbStorage : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!SmbServer::available())
            return;
        server = new SmbServer;
        if (!server->start())
            startError = server->errorText();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        ZORVAN_SKIP_UNLESS(SmbServer::available(), "smbd needs root and the samba package");
        ASSERT_TRUE(startError.isEmpty()) << startError;
        // ServerStoppedThenBack stops the server partway through, so it is started again before
        // any later test uses it.
        if (!server->isRunning()) {
            ASSERT_TRUE(server->start()) << server->errorText();
        }
        // Short waits on a busy session keep the tests quick. The value is set again for each test
        // because DisconnectWaitsForOpenFilesThenLetsGo changes it.
        TNetworkPathConnection::BusyRetryDelayMs = 100;
    }

    // A job connected to a fresh folder on the share; the folder's local path is in `local`.
    std::unique_ptr<TJob> connectedJob(QString& remote, QString& local)
    {
        // The atomic counter gives every call its own folder (t1, t2, and so on), also when two
        // threads call at once as in TwoSessionsOnTwoThreadsAtOnce.
        static std::atomic<int> counter{0};
        const QString name = QStringLiteral("t%1").arg(++counter);
        QDir().mkpath(server->shareFolder() + '/' + name);
        auto job = std::make_unique<TJob_FilesAndFolders>(QStringLiteral("Job"));
        job->DestinationType = dtNetwork;
        job->DestinationPath = server->shareUrl() + '/' + name;
        job->Destination_NetworkUsername = server->user();
        job->Destination_NetworkPassword = server->password();
        // With no wait, an unavailable destination fails at once instead of retrying.
        job->JobOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 0;
        job->JobOptions.General.PathForTempFiles = TestEnvironment::makeFolder("temp");
        const QString root = ConnectToStorage(*job).folder;
        // The storage root is the destination folder followed by the job's name.
        EXPECT_EQ(root, job->DestinationPath + "/Job");
        remote = job->DestinationPath;
        // The same folder as seen on the server's own disk, so the test can check what arrived
        // without going through SMB.
        local = server->shareFolder() + '/' + name;
        return job;
    }

    void copiesKeepContentTimeAndReadOnly(TFileOperationType kind);

    static SmbServer* server;
    static QString startError;
};

SmbServer* SmbStorage::server = nullptr;
QString SmbStorage::startError;

// The fixed seed 7 gives the same bytes for the same size on every call and every run.
QByteArray randomBytes(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(generator.generate() & 0xff);
    return data;
}

struct stat statOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are included, so leftover dot-named temporary files would be seen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST_F(SmbStorage, ConnectionErrorsCarryTheirPrefix)
{
    // Any port other than the server's: port 1, or port 2 when the server itself is on 1. The test
    // expects nothing to be listening there.
    const QString closedPort = QStringLiteral("//127.0.0.1:%1/share").arg(server->port() == 1 ? 2 : 1);
    const struct
    {
        // An empty prefix means the connection must succeed. The prefix "?" accepts either of two
        // refusals, as the note on the last case explains.
        QString path, user, password, prefix;
    } cases[] = {
        {server->shareUrl(), server->user(), server->password(), QString()},
        {"smb://127.0.0.1:" + QString::number(server->port()) + "/share/", server->user(), server->password(),
         QString()},
        {"\\\\127.0.0.1:" + QString::number(server->port()) + "\\share", server->user(), server->password(),
         QString()},
        {server->shareUrl(), server->user(), "wrong", "Invalid password: "},
        {server->url("nosuchshare"), server->user(), server->password(), "Bad network Name: "},
        {server->deniedShareUrl(), server->user(), server->password(), "Access denied: "},
        {closedPort, server->user(), server->password(), "No Net or bad path: "},
        // A blank user name connects with the caller's (anonymous) credentials; the password is not used.
        {server->guestShareUrl(), "  ", "wrong", QString()},
        // Anonymous on a share for named users: refused (the server cannot tell which of the two it is).
        {server->shareUrl(), QString(), server->password(), "?"},
    };
    for (const auto& c : cases) {
        TNetworkPathConnection connection;
        // The path is padded with blanks to show that Connect trims them. RemotePath must equal
        // the trimmed path.
        const bool connected = connection.Connect("  " + c.path + " ", c.user, c.password);
        EXPECT_EQ(connected, c.prefix.isEmpty()) << c.path << " " << c.user << ": " << connection.LastError();
        EXPECT_EQ(connection.Failed(), !connected);
        if (connected) {
            EXPECT_EQ(connection.RemotePath(), c.path.trimmed());
            EXPECT_TRUE(connection.Owned());
            ASSERT_NE(connection.fileSystem(), nullptr);
            EXPECT_TRUE(connection.fileSystem()->folderExists(c.path));
            // After Disconnect(false) both the connected state and the remote path are cleared.
            connection.Disconnect(false);
            EXPECT_FALSE(connection.Connected());
            EXPECT_EQ(connection.RemotePath(), QString());
        } else {
            if (c.prefix == QStringLiteral("?"))
                EXPECT_TRUE(connection.LastError().startsWith("Access denied: ") ||
                            connection.LastError().startsWith("Invalid password: "))
                    << connection.LastError();
            else
                EXPECT_TRUE(connection.LastError().startsWith(c.prefix)) << connection.LastError();
            // Every refusal carries a prefix followed by the underlying message, joined by ": ".
            EXPECT_TRUE(connection.LastError().contains(": ")) << "the library's message follows";
            EXPECT_EQ(connection.URI(), QString());
        }
    }
}

TEST_F(SmbStorage, ConnectToStorageLogsAndCounts)
{
    TJob_FilesAndFolders job(QStringLiteral("Job"));
    job.DestinationType = dtNetwork;
    job.DestinationPath = server->shareUrl();
    job.Destination_NetworkUsername = server->user();
    job.Destination_NetworkPassword = "wrong";
    // A wrong password fails, logs the connecting line and then the error line, counts one error,
    // and leaves the job with no connection.
    const TStorageConnectionResult result = ConnectToStorage(job);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.startsWith("Invalid password: ")) << result.error;
    EXPECT_EQ(ConnectionErrorLine(job, result), "ERROR: " + result.error);
    EXPECT_EQ(LogTexts(job), QStringList({"Connecting to the network. Directory: " + server->shareUrl(),
                                          "ERROR: " + result.error}));
    EXPECT_EQ(job.LastJobResult.ErrorsCount.load(), 1);
    EXPECT_FALSE(job.NetworkConnection);

    job.LastJobResult.Log.clear();
    job.Destination_NetworkPassword = server->password();
    job.DestinationPath = server->shareUrl() + "/not-there";
    // A missing directory is a second counted error. The connection itself stays open, so it has
    // to be dropped explicitly.
    EXPECT_EQ(ConnectToStorage(job).error, "The directory does not exist: " + job.DestinationPath);
    EXPECT_EQ(job.LastJobResult.ErrorsCount.load(), 2);
    ASSERT_TRUE(job.NetworkConnection);
    DisconnectFromStorage(job);
    EXPECT_FALSE(job.NetworkConnection);

    // A UNC path with backslashes and a trailing separator resolves to the same share URL as the
    // plain form.
    job.DestinationPath = "\\\\127.0.0.1:" + QString::number(server->port()) + "\\share\\";
    EXPECT_EQ(ConnectToStorage(job).folder, server->shareUrl() + "/Job");
    DisconnectFromStorage(job);
}

// Both ways of copying onto the share: a new file written under its name, and a backup's copy written
// beside its target under a temporary name and renamed into place.
TEST_F(SmbStorage, CopiesKeepContentTimeAndReadOnlyBothWays)
{
    for (const TFileOperationType kind :
         {atCopyFromLocalToRemoteFile, atCopyFromLocalToRemoteFileThroughTempFolder})
        copiesKeepContentTimeAndReadOnly(kind);
}

// For each size, copies a file to the share and checks its bytes on disk, the checksum, the
// progress and the modification time and read-only state. It then fetches the file back and checks
// the same things locally. Finally it overwrites a read-only target.
void SmbStorage::copiesKeepContentTimeAndReadOnly(TFileOperationType kind)
{
    SCOPED_TRACE(kind);
    QString remote, local;
    auto job = connectedJob(remote, local);
    const QString source = TestEnvironment::makeFolder("smbsrc");
    // 3 MiB + 5 moves in several pieces though it is below a chunk; the last size is written by both
    // sessions, a chunk each in turn.
    const qsizetype sizes[] = {0, 1, 70000, 3 * 1024 * 1024 + 5, kCopyChunkSize + 5, 2 * kCopyChunkSize + 7};
    job->ComputeCopyChecksums = true;
    for (qsizetype size : sizes) {
        const QString name = QStringLiteral("f%1.bin").arg(size);
        const QByteArray content = randomBytes(size);
        TestEnvironment::writeFile(source + '/' + name, content);
        // UTIME_OMIT leaves the access time alone. The modification time becomes 1600000000 s plus
        // 250000000 ns, so the share is expected to show 250 once the nanoseconds are divided down
        // to milliseconds.
        const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 250000000}};
        ::utimensat(AT_FDCWD, QFile::encodeName(source + '/' + name).constData(), times, 0);
        // Only the one-byte file is made read-only, so the write-bit checks below expect a cleared
        // bit for size 1 and for no other size.
        if (size == 1)
            ::chmod(QFile::encodeName(source + '/' + name).constData(), 0444);

        ASSERT_EQ(FileOperation(*job, kind, source + '/' + name, remote + '/' + name, 0, true), orSuccess)
            << JoinedLog(*job);
        EXPECT_EQ(TestEnvironment::readFile(local + '/' + name), content);
        // The checksum covers exactly what was written, also the chunks the second session wrote.
        TContentChecksum expected;
        expected.update(content.constData(), size_t(content.size()));
        ASSERT_TRUE(job->LastCopyChecksum.has_value());
        EXPECT_EQ(job->LastCopyChecksum->size, size);
        EXPECT_EQ(TContentChecksum::toHex(job->LastCopyChecksum->digest), expected.hex()) << size;
        // An empty file never reports progress, so 0 is expected for it; every other size must end
        // at 100.
        EXPECT_EQ(job->CurrentFileOperationProgress.load(), size == 0 ? 0 : 100);
        // Seen from outside the session, a new file's time is in place once the session has settled.
        job->NetworkConnection->fileSystem()->finishDeferred();
        const struct stat onShare = statOf(local + '/' + name);
        EXPECT_EQ(onShare.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(onShare.st_mtim.tv_nsec / 1000000, 250);
        // 0200 is the owner write bit; it is cleared on the share only for the one-byte file.
        EXPECT_EQ((onShare.st_mode & 0200) == 0, size == 1) << "read-only travels as the attribute";

        const QString back = source + "/back-" + name;
        ASSERT_EQ(FetchFromStorage(*job, remote + '/' + name, back, 0, true), orSuccess);
        EXPECT_EQ(TestEnvironment::readFile(back), content);
        ASSERT_TRUE(job->LastCopyChecksum.has_value());
        EXPECT_EQ(TContentChecksum::toHex(job->LastCopyChecksum->digest), expected.hex()) << size;
        const struct stat restored = statOf(back);
        EXPECT_EQ(restored.st_mtim.tv_sec, 1600000000);
        // On the local copy all three write bits (0222) must be cleared for the read-only file.
        EXPECT_EQ((restored.st_mode & 0222) == 0, size == 1);
    }
    EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 0);
    // No dot-named entry may remain on the share, so no temporary file was left behind.
    for (const QString& name : entriesOf(local))
        EXPECT_FALSE(name.startsWith('.')) << name;

    // Overwriting a read-only file on the share: the server refuses writes to it, even for root, so
    // the attribute has to go first.
    job->LastJobResult.Log.clear();
    TestEnvironment::writeFile(source + "/newer", "newer");
    // f1.bin is the read-only file from the loop above.
    ASSERT_EQ(FileOperation(*job, kind, source + "/newer", remote + "/f1.bin", 0, true), orSuccess)
        << JoinedLog(*job);
    EXPECT_TRUE(LogTexts(*job).contains("Removing the read-only attribute: " + remote + "/f1.bin"));
    EXPECT_EQ(TestEnvironment::readFile(local + "/f1.bin"), QByteArray("newer"));
    // Neither a .part file on the share nor anything in the job's temp folder may be left behind
    // by either way of copying.
    EXPECT_EQ(entriesOf(local).filter(QStringLiteral(".part")), QStringList());
    EXPECT_TRUE(entriesOf(job->JobOptions.General.PathForTempFiles).isEmpty());
    DisconnectFromStorage(*job);
}

TEST_F(SmbStorage, FolderAndRenameOperations)
{
    QString remote, local;
    auto job = connectedJob(remote, local);
    // A single call creates the whole nested path.
    EXPECT_EQ(CreateStorageFolder(*job, remote + "/a/b/c", 0, true), orSuccess);
    EXPECT_TRUE(QFileInfo(local + "/a/b/c").isDir());
    TestEnvironment::writeFile(local + "/a/b/c/file.txt", "x");
    TestEnvironment::writeFile(local + "/a/top.txt", "y");
    ::chmod(QFile::encodeName(local + "/a/top.txt").constData(), 0444);

    // top.txt was made read-only just before, and renaming it must still succeed.
    EXPECT_EQ(RenameStorageFile(*job, remote + "/a/top.txt", remote + "/a/renamed.txt", 0, true), orSuccess);
    EXPECT_TRUE(QFile::exists(local + "/a/renamed.txt"));
    EXPECT_EQ(RenameStorageFolder(*job, remote + "/a", remote + "/moved", 0, true), orSuccess);
    EXPECT_TRUE(QFile::exists(local + "/moved/b/c/file.txt"));
    EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 0) << JoinedLog(*job);

    // Renames that must fail, and a folder move off the share.
    QDir().mkpath(local + "/other");
    const QString here = TestEnvironment::makeFolder("offshare");
    const struct
    {
        TFileOperationType kind;
        QString from, to;
    } failing[] = {
        {atRenameRemoteFile, remote + "/missing", remote + "/x"},
        {atRenameRemoteFile, remote + "/moved/renamed.txt", remote + "/moved/b/c/file.txt"},
        {atRenameRemoteFile, remote + "/moved/renamed.txt", remote + "/nofolder/x"},
        {atRenameRemoteFolder, remote + "/moved", remote + "/other"},
        {atRenameRemoteFolder, remote + "/moved", here + "/moved"},
    };
    for (const auto& c : failing) {
        // The counter is reset for each case, so every case is expected to add exactly two errors
        // with one retry.
        job->LastJobResult.ErrorsCount = 0;
        EXPECT_EQ(FileOperation(*job, c.kind, c.to, c.from, 1, true), orERROR_RemoteAccess)
            << c.from << " " << c.to;
        EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 2);
    }

    // renamed.txt is still read-only, so removing it logs the attribute being cleared first.
    EXPECT_EQ(RemoveStorageFile(*job, remote + "/moved/renamed.txt", 0, true), orSuccess);
    EXPECT_TRUE(
        LogTexts(*job).contains("Removing the read-only attribute: " + remote + "/moved/renamed.txt"));
    EXPECT_EQ(FileOperation(*job, atRemoveRemoteEmptyFolder, QString(), remote + "/moved", 0, true),
              orSuccess)
        << "the forced delete takes what the plain removal leaves";
    EXPECT_FALSE(QFileInfo::exists(local + "/moved"));
    TestEnvironment::writeFile(local + "/full/x/y/z.txt", "z");
    // A non-empty nested folder is removed in one call.
    EXPECT_EQ(RemoveStorageFolder(*job, remote + "/full", 0, true), orSuccess);
    EXPECT_FALSE(QFileInfo::exists(local + "/full"));
    DisconnectFromStorage(*job);
}

TEST_F(SmbStorage, ReadOnlyShareFailsEveryAttempt)
{
    TJob_FilesAndFolders job(QStringLiteral("Job"));
    job.DestinationType = dtNetwork;
    job.DestinationPath = server->readOnlyShareUrl();
    job.Destination_NetworkUsername = server->user();
    job.Destination_NetworkPassword = server->password();
    job.JobOptions.General.PathForTempFiles = TestEnvironment::makeFolder("temp");
    ASSERT_EQ(ConnectToStorage(job).folder, server->readOnlyShareUrl() + "/Job");
    const QString source = TestEnvironment::makeFolder("rosrc");
    TestEnvironment::writeFile(source + "/f", "data");
    // With two retries, the test expects three permission-denied errors, two retry lines with a
    // zero-second wait, and nothing written to the read-only folder.
    EXPECT_EQ(CopyToStorage(job, source + "/f", server->readOnlyShareUrl() + "/f", 2, true),
              orERROR_RemoteAccess);
    const QStringList log = LogTexts(job);
    EXPECT_EQ(CountStartingWith(log, "ERROR: System Error.  Code: 13.Permission denied"), 3)
        << log.join('\n');
    EXPECT_EQ(CountStartingWith(log, "Retry after 0 seconds."), 2);
    EXPECT_EQ(entriesOf(server->readOnlyFolder()), QStringList());
    DisconnectFromStorage(job);
}

TEST_F(SmbStorage, CancelDuringALargeCopyLeavesNoFile)
{
    QString remote, local;
    auto job = connectedJob(remote, local);
    job->JobStatus = jsRunning;
    const QString source = TestEnvironment::makeFolder("bigsrc");
    // The 64 MiB file is large enough that the copy is still running when the cancel lands.
    TestEnvironment::writeFile(source + "/big", QByteArray(64 << 20, 'q'));
    std::atomic<bool> done{false};
    std::thread window([&] {
        // Waits until progress moves, then cancels. The done flag ends the wait if the copy
        // finishes before any progress is seen.
        while (!done && job->CurrentFileOperationProgress.load() == 0)
            std::this_thread::yield();
        job->Cancel();
    });
    EXPECT_EQ(CopyToStorage(*job, source + "/big", remote + "/big", 3, true), orERROR_RemoteAccess);
    done = true;
    window.join();
    EXPECT_LT(job->CurrentFileOperationProgress.load(), 100);
    // Exactly one such error is expected even with three retries, and the empty listing below
    // shows that no partial file remains.
    EXPECT_EQ(CountStartingWith(LogTexts(*job), "ERROR: System Error.  Code: 125."), 1) << JoinedLog(*job);
    EXPECT_EQ(entriesOf(local), QStringList());
    DisconnectFromStorage(*job);
}

TEST_F(SmbStorage, ServerStoppedThenBack)
{
    QString remote, local;
    auto job = connectedJob(remote, local);
    const QString source = TestEnvironment::makeFolder("outage");
    TestEnvironment::writeFile(source + "/f", "survives the outage");

    // With the server down, the copy and its one retry, plus the folder creation, add three errors
    // in all.
    server->stop();
    EXPECT_EQ(CopyToStorage(*job, source + "/f", remote + "/f", 1, true), orERROR_RemoteAccess);
    EXPECT_EQ(CreateStorageFolder(*job, remote + "/d", 0, true), orERROR_RemoteAccess)
        << "an unreachable share is a missing volume";
    EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 3);

    // The retries go on while the server comes back.
    job->JobOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 1;
    // The server is started again only after the first one-second retry has been logged, so the
    // copy, allowed up to 60 retries, is already inside its retry loop when the share comes back.
    std::thread admin([&] {
        while (CountStartingWith(LogTexts(*job), "Retry after 1 seconds.") == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        server->start();
    });
    const TOperationResult result = CopyToStorage(*job, source + "/f", remote + "/f", 60, true);
    admin.join();
    EXPECT_EQ(result, orSuccess) << JoinedLog(*job);
    EXPECT_EQ(TestEnvironment::readFile(local + "/f"), QByteArray("survives the outage"));
    EXPECT_EQ(CreateStorageFolder(*job, remote + "/d", 0, true), orSuccess);
    DisconnectFromStorage(*job);
}

TEST_F(SmbStorage, DisconnectWaitsForOpenFilesThenLetsGo)
{
    const struct
    {
        const char* what;
        // In the first case the disconnect returns once its 2 ms bound has passed. In the second
        // case the 6000 ms unit makes the bound far too long, so only the closing of the file lets
        // the disconnect return during the test.
        int delayMs;          // the unit of the disconnect's longest wait
        bool closedMeanwhile; // another thread closes the file during the wait
    } cases[] = {
        // The file stays open: the wait ends at its bound and the session lives on for the file.
        {"file kept open", 2, false},
        // A bound of about ten minutes: only the close of the file lets the disconnect return in time.
        {"file closed meanwhile", 6000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TNetworkPathConnection::BusyRetryDelayMs = c.delayMs;
        TNetworkPathConnection connection;
        ASSERT_TRUE(connection.Connect(server->shareUrl(), server->user(), server->password()));
        TestEnvironment::writeFile(server->shareFolder() + "/open.txt", "still open");
        std::unique_ptr<TFileHandle> file;
        ASSERT_EQ(connection.fileSystem()->openRead(server->shareUrl() + "/open.txt", file, {}), 0);
        std::atomic<bool> closing{false};
        std::thread closer;
        if (c.closedMeanwhile) {
            // The closer sets closing before it closes the file. A disconnect that returns while
            // closing is still false did not wait for the file.
            closer = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                closing = true;
                file->close();
            });
        }
        connection.Disconnect(false);
        EXPECT_FALSE(connection.Connected());
        EXPECT_EQ(connection.fileSystem(), nullptr);
        if (c.closedMeanwhile) {
            EXPECT_TRUE(closing.load()) << "the disconnect did not wait for the open file";
            closer.join();
            continue;
        }
        // The session stays usable for the file that still holds it.
        char buffer[32];
        // "still open" is 10 bytes long, and the whole file is expected in a single read.
        EXPECT_EQ(file->read(buffer, sizeof buffer), 10);
        EXPECT_EQ(file->close(), 0);
    }
}

// The times of new files are set on a second session by the helper program while the next copies run.
// Whatever happens to the helper, every file ends with its time, or the failure is logged with its file.
TEST_F(SmbStorage, TimesSetLaterAreAllInPlaceOrReported)
{
    const QString source = TestEnvironment::makeFolder("latersrc");
    const QString slowHelper = source + "/slow-helper.sh";
    TestEnvironment::writeFile(slowHelper, "#!/bin/sh\nsleep 1\n");
    ::chmod(QFile::encodeName(slowHelper).constData(), 0755);
    const struct
    {
        const char* what;
        // An empty helper keeps the real one beside the program. The other cases use a path that
        // does not exist, or a script that sleeps one second and exits without a word.
        QString helper;          // empty: the real one beside the program
        bool removeBeforeSettle; // a file vanishes from the share before its time is set
    } cases[] = {
        {"real helper", QString(), false},
        {"helper missing", "/nonexistent/zorvan-smbhelper", false},
        {"helper ends without answering", slowHelper, false},
        {"file gone before its time is set", slowHelper, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString remote, local;
        auto job = connectedJob(remote, local);
        // setHelperProgram exists only on the SMB file system, so the cast must succeed.
        auto* smb = dynamic_cast<TSmbFileSystem*>(job->NetworkConnection->fileSystem());
        ASSERT_NE(smb, nullptr);
        if (!c.helper.isEmpty())
            smb->setHelperProgram(c.helper);
        // The first file's time is set at once; with a helper that never answers, only the second is
        // still being set when its file goes.
        const int count = c.removeBeforeSettle ? 2 : 12;
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("n%1.bin").arg(i);
            TestEnvironment::writeFile(source + '/' + name, randomBytes(100 + i));
            const timespec times[2] = {{0, UTIME_OMIT}, {1500000000 + i, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(source + '/' + name).constData(), times, 0);
            ASSERT_EQ(CopyToStorage(*job, source + '/' + name, remote + '/' + name, 0, true), orSuccess)
                << JoinedLog(*job);
        }
        const QString last = QStringLiteral("n%1.bin").arg(count - 1);
        // The file is deleted straight from the server's disk, behind the session's back.
        if (c.removeBeforeSettle)
            QFile::remove(local + '/' + last);
        // The disconnect is where every deferred time has to be settled; the times are checked
        // only afterwards.
        DisconnectFromStorage(*job);

        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("n%1.bin").arg(i);
            if (c.removeBeforeSettle && name == last)
                continue;
            // Each file must carry its own time, 1500000000 plus its index.
            EXPECT_EQ(statOf(local + '/' + name).st_mtim.tv_sec, 1500000000 + i) << name.toStdString();
        }
        const QStringList errors = LogTexts(*job).filter(QStringLiteral("ERROR:"));
        if (c.removeBeforeSettle) {
            // The removed file yields exactly one logged error, which ends with that file's remote
            // path, and exactly one counted error.
            ASSERT_EQ(errors.size(), 1) << JoinedLog(*job);
            EXPECT_TRUE(errors[0].endsWith(' ' + remote + '/' + last)) << errors[0].toStdString();
            EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 1);
        } else {
            EXPECT_TRUE(errors.isEmpty()) << JoinedLog(*job);
            EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 0);
        }
    }
}

// A second session that goes away in the middle of a large copy: the copy fails, leaves nothing, and
// the retry copies alone.
TEST_F(SmbStorage, LargeCopyOutlivesItsSecondSession)
{
    QString remote, local;
    auto job = connectedJob(remote, local);
    const QString source = TestEnvironment::makeFolder("bighelp");
    const QString quitter = source + "/quitter.sh";
    // The helper exits after 0.3 s, in the middle of a copy spanning three chunks plus 11 bytes.
    TestEnvironment::writeFile(quitter, "#!/bin/sh\nsleep 0.3\n");
    ::chmod(QFile::encodeName(quitter).constData(), 0755);
    auto* smb = dynamic_cast<TSmbFileSystem*>(job->NetworkConnection->fileSystem());
    ASSERT_NE(smb, nullptr);
    smb->setHelperProgram(quitter);
    const QByteArray content = randomBytes(3 * kCopyChunkSize + 11);
    TestEnvironment::writeFile(source + "/big", content);

    ASSERT_EQ(CopyToStorage(*job, source + "/big", remote + "/big", 1, true), orSuccess) << JoinedLog(*job);
    // Exactly one retry is expected, and only the finished file remains on the share.
    EXPECT_EQ(CountStartingWith(LogTexts(*job), "Retry after"), 1) << JoinedLog(*job);
    EXPECT_EQ(TestEnvironment::readFile(local + "/big"), content);
    EXPECT_EQ(entriesOf(local), QStringList{"big"});
    DisconnectFromStorage(*job);
}

// Two runs in one process, each with its own session on its own thread, work on the share at once.
TEST_F(SmbStorage, TwoSessionsOnTwoThreadsAtOnce)
{
    const QString source = TestEnvironment::makeFolder("twothreads");
    TestEnvironment::writeFile(source + "/f", randomBytes(3000));
    std::atomic<int> failures{0};
    // Each thread builds its own job and folder through connectedJob. It copies 150 files of 3000
    // bytes and stats each one on its own session. Any failure is added to the shared atomic
    // counter.
    auto work = [&](const QString& folder) {
        QString remote, local;
        auto job = connectedJob(remote, local);
        for (int i = 0; i < 150; ++i) {
            const QString name = remote + QStringLiteral("/f%1").arg(i);
            if (CopyToStorage(*job, source + "/f", name, 0, true) != orSuccess)
                ++failures;
            TFileStat st;
            if (job->NetworkConnection->fileSystem()->stat(name, st) != 0 || st.size != 3000)
                ++failures;
        }
        DisconnectFromStorage(*job);
        EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 0) << folder.toStdString() << JoinedLog(*job);
    };
    std::thread first(work, QStringLiteral("first"));
    std::thread second(work, QStringLiteral("second"));
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

// A copy worker's copy through its own helper session: the same file, time, read-only state and checksum
// as a copy on the job's session, an existing read-only target replaced, and a helper that is gone makes
// a failure of the storage (which the run makes again on its own thread) that leaves nothing behind.
TEST_F(SmbStorage, CopyWorkerCopiesThroughItsHelperSession)
{
    QString remote, local;
    auto job = connectedJob(remote, local);
    const QString source = TestEnvironment::makeFolder("workercopy");
    // Three of the helper protocol's longest blocks plus 17 bytes, so the copy needs more than one
    // block.
    const QByteArray content = randomBytes(3 * qsizetype(SmbHelperProtocol::kLongestBlock) + 17);
    TestEnvironment::writeFile(source + "/f", content);
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 250000000}};
    ::utimensat(AT_FDCWD, QFile::encodeName(source + "/f").constData(), times, 0);
    ::chmod(QFile::encodeName(source + "/f").constData(), 0444);
    // A read-only file already on the share, so only the copy onto "old" has to clear the
    // attribute first.
    TestEnvironment::writeFile(local + "/old", "old");
    ::chmod(QFile::encodeName(local + "/old").constData(), 0444);

    ASSERT_TRUE(TSmbHelperFileSystem::canStart());
    TSmbHelperFileSystem session(server->user(), server->password());
    for (const QString& name : {QStringLiteral("new"), QStringLiteral("old")}) {
        SCOPED_TRACE(name.toStdString());
        TBackupCopy copy;
        copy.source = source + "/f";
        copy.target = remote + '/' + name;
        copy.computeChecksum = true;
        RunBackupCopy(*job, copy, &session);
        ASSERT_EQ(copy.result, orSuccess);
        EXPECT_EQ(copy.size, content.size());
        TContentChecksum expected;
        expected.update(content.constData(), size_t(content.size()));
        ASSERT_TRUE(copy.checksum.has_value());
        EXPECT_EQ(TContentChecksum::toHex(copy.checksum->digest), expected.hex());
        EXPECT_EQ(TestEnvironment::readFile(local + '/' + name), content);
        const struct stat onShare = statOf(local + '/' + name);
        EXPECT_EQ(onShare.st_mtim.tv_sec, 1600000000);
        EXPECT_EQ(onShare.st_mode & 0222, 0u) << "read-only travels as the attribute";
        bool clearedReadOnly = false;
        for (const TBackupCopyLine& line : copy.lines)
            clearedReadOnly |= line.text == "Removing the read-only attribute: " + copy.target;
        EXPECT_EQ(clearedReadOnly, name == "old");
    }

    const QString quitter = source + "/quitter.sh";
    // This helper exits at once, so the session named gone has no live helper behind it.
    TestEnvironment::writeFile(quitter, "#!/bin/sh\nexit 0\n");
    ::chmod(QFile::encodeName(quitter).constData(), 0755);
    TSmbHelperFileSystem gone(server->user(), server->password(), quitter);
    TBackupCopy copy;
    copy.source = source + "/f";
    copy.target = remote + "/lost";
    RunBackupCopy(*job, copy, &gone);
    EXPECT_EQ(copy.result, orERROR_RemoteAccess);
    // The failed copy left no "lost" file; only the two earlier copies remain.
    EXPECT_EQ(entriesOf(local), (QStringList{"new", "old"}));
    DisconnectFromStorage(*job);
}
