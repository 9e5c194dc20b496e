/*
 * Tests CopyFileWithProgress between two paths of the local file system. It checks content,
 * checksum, progress reports, mode and modification time in buffered and unbuffered modes, and the
 * overwrite rule. It also checks the error codes for bad sources and targets, which must leave no
 * file behind, as well as cancellation mid-copy and a source locked by another process.
 * randomBytes gives repeatable content and strayEntries finds leftovers. TLockHolder forks a child
 * that keeps a lock until the holder is destroyed.
 */
#include "platform/fs/CopyFile.h"
#include "platform/fs/FileSystemLocal.h"
#include "support/StorageTestUtil.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixed seed 42 gives the same bytes on every run. Only the low byte of each generated value
// is kept.
QByteArray randomBytes(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char(generator.generate() & 0xff);
    return data;
}

// The same instance serves as both source and target file system.
TCopyResult copyLocal(const QString& source, const QString& target, const TCopyOptions& options = {})
{
    TLocalFileSystem& fs = TLocalFileSystem::instance();
    return CopyFileWithProgress(fs, source, fs, target, options);
}

// Names in the folder that are not the given ones: partial copies left behind.
QStringList strayEntries(const QString& folder, const QStringList& expected)
{
    QStringList stray;
    // Hidden is included so that dot-named partial files also count as stray.
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!expected.contains(name))
            stray.append(name);
    return stray;
}

// Zero-initialised, so a failed stat returns zeros and the later checks fail rather than read
// garbage.
struct stat statOf(const QString& path)
{
    struct stat st
    {
    };
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A child process that holds a lock on the file until the returned pipe is closed.
struct TLockHolder
{
    pid_t pid = -1;
    int release = -1;

    // Two pipes are used. "ready" carries one byte telling the parent whether the lock was taken.
    // "hold" keeps the child blocked in read until the parent closes its write end.
    TLockHolder(const QString& path, bool posixLock)
    {
        int ready[2], hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0)
            return;
        const QByteArray native = QFile::encodeName(path);
        pid = ::fork();
        if (pid == 0) {
            ::close(hold[1]);
            ::close(ready[0]);
            const int fd = ::open(native.constData(), O_RDWR);
            bool locked = false;
            if (posixLock) {
                // Zeroed l_start and l_len make the lock cover the whole file.
                struct flock lock
                {
                };
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                // F_SETLK does not wait; it fails at once if the lock cannot be taken.
                locked = ::fcntl(fd, F_SETLK, &lock) == 0;
            } else {
                locked = ::flock(fd, LOCK_EX) == 0;
            }
            // Reports the lock result, then blocks until the parent closes hold[1] and the read
            // returns.
            char byte = locked ? 1 : 0;
            (void)!::write(ready[1], &byte, 1);
            (void)!::read(hold[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        char byte = 0;
        // pid becomes -1 if the child reported no lock or the pipe gave no byte. The test's
        // ASSERT_GT(holder.pid, 0) catches this.
        if (::read(ready[0], &byte, 1) != 1 || byte != 1)
            pid = -1;
        ::close(ready[0]);
        // Keeping hold[1] open is what keeps the child, and so the lock, alive.
        release = hold[1];
    }
    ~TLockHolder()
    {
        // Closing comes before waitpid: the child only exits once its read returns, so the reverse
        // order would wait forever.
        if (release >= 0)
            ::close(release);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
};

} // namespace

TEST(CopyFile, CopiesContentTimeAndPermissionsInEveryMode)
{
    const QString folder = TestEnvironment::makeFolder("copy");
    // Sizes around the chunk and the O_DIRECT block: empty, tiny, unaligned tail, more than a chunk.
    const qsizetype sizes[] = {0, 1, 4096, 4097, kCopyChunkSize + 123};
    for (bool unbuffered : {false, true}) {
        for (qsizetype size : sizes) {
            const QString source = folder + QStringLiteral("/src-%1").arg(size);
            const QString target = folder + QStringLiteral("/dst-%1-%2").arg(size).arg(unbuffered);
            const QByteArray content = randomBytes(size);
            TestEnvironment::writeFile(source, content);
            ::chmod(QFile::encodeName(source).constData(), 0640);
            // UTIME_OMIT leaves the access time as it is. The nanoseconds check that the copy
            // keeps sub-second precision.
            const timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 123456789}};
            ::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0);

            TCopyOptions options;
            options.unbuffered = unbuffered;
            TContentChecksum checksum, expected;
            options.checksum = &checksum;
            expected.update(content.constData(), size_t(content.size()));
            // last starts at -1 so a first report of 0 passes the non-decreasing check.
            qint64 last = -1, reportedTotal = -1;
            options.progress = [&](qint64 total, qint64 transferred) {
                EXPECT_GE(transferred, last);
                last = transferred;
                reportedTotal = total;
            };
            ASSERT_TRUE(copyLocal(source, target, options).ok()) << size << " " << unbuffered;
            EXPECT_EQ(TestEnvironment::readFile(target), content) << size;
            EXPECT_EQ(checksum.hex(), expected.hex()) << size << " " << unbuffered;
            EXPECT_EQ(checksum.size(), size);
            // The final report equals the full size, including 0 for the empty file.
            EXPECT_EQ(last, size);
            EXPECT_EQ(reportedTotal, size);
            const struct stat st = statOf(target);
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
            EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
        }
    }
    // Only non-file entries can be stray here, so the next loop checks the files themselves for
    // dot-named leftovers.
    EXPECT_TRUE(strayEntries(folder, QDir(folder).entryList(QDir::Files)).isEmpty());
    for (const QString& name : QDir(folder).entryList(QDir::Hidden | QDir::Files))
        EXPECT_FALSE(name.startsWith('.')) << name;
}

TEST(CopyFile, OverwritesOrRefusesAnExistingTarget)
{
    const QString folder = TestEnvironment::makeFolder("overwrite");
    TestEnvironment::writeFile(folder + "/src", "new content");
    TestEnvironment::writeFile(folder + "/dst", "old content that is longer");
    // The shorter new content replaces the longer old one with nothing left over.
    ASSERT_TRUE(copyLocal(folder + "/src", folder + "/dst").ok());
    EXPECT_EQ(TestEnvironment::readFile(folder + "/dst"), QByteArray("new content"));

    TestEnvironment::writeFile(folder + "/kept", "kept");
    TCopyOptions noOverwrite;
    noOverwrite.overwrite = false;
    // With overwrite off the copy fails with EEXIST and leaves the target untouched.
    EXPECT_EQ(copyLocal(folder + "/src", folder + "/kept", noOverwrite).error, EEXIST);
    EXPECT_EQ(TestEnvironment::readFile(folder + "/kept"), QByteArray("kept"));
}

TEST(CopyFile, FailuresLeaveNoFileBehind)
{
    const QString folder = TestEnvironment::makeFolder("fail");
    TestEnvironment::writeFile(folder + "/src", randomBytes(3 * kCopyChunkSize));
    TestEnvironment::writeFile(folder + "/a-file", "x");
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo").constData(), 0600), 0);

    // Set to -1 before the copy starts, so that case fails with ECANCELED before any chunk
    // arrives.
    std::atomic<qint32> cancel{-1};
    TCopyOptions cancelled;
    cancelled.cancel = &cancel;
    const struct
    {
        QString source, target;
        TCopyOptions options;
        int error;
    } cases[] = {
        {folder + "/missing", folder + "/out1", {}, ENOENT},
        {folder, folder + "/out2", {}, EISDIR},
        {folder + "/fifo", folder + "/out3", {}, EINVAL}, // never opened: a FIFO would block
        {folder + "/src", folder + "/a-file/out4", {}, ENOTDIR},
        {folder + "/src", folder + "/no-folder/out5", {}, ENOENT},
        {folder + "/src", folder + "/out6", cancelled, ECANCELED},
    };
    // Each case is expected to fail with its own errno.
    for (const auto& c : cases)
        EXPECT_EQ(copyLocal(c.source, c.target, c.options).error, c.error) << c.source << " -> " << c.target;
    // Only the three entries made before the cases may remain.
    EXPECT_EQ(strayEntries(folder, {"src", "a-file", "fifo"}), QStringList());
}

TEST(CopyFile, CancelBetweenChunksStopsTheCopy)
{
    const QString folder = TestEnvironment::makeFolder("cancel");
    TestEnvironment::writeFile(folder + "/src", randomBytes(4 * kCopyChunkSize));
    for (bool unbuffered : {false, true}) {
        // 0 lets the copy go on; the progress callback stores -1 to stop it.
        std::atomic<qint32> cancel{0};
        TCopyOptions options;
        options.unbuffered = unbuffered;
        options.cancel = &cancel;
        qint64 copied = 0;
        options.progress = [&](qint64, qint64 transferred) {
            copied = transferred;
            // The first report after a chunk has arrived asks to stop, so exactly one chunk is
            // counted before the copy ends.
            if (transferred > 0)
                cancel = -1; // as the window thread does while a chunk is on its way
        };
        EXPECT_EQ(copyLocal(folder + "/src", folder + "/dst", options).error, ECANCELED);
        EXPECT_EQ(copied, kCopyChunkSize) << "aborted within one chunk";
        EXPECT_EQ(strayEntries(folder, {"src"}), QStringList());

        // An existing target keeps its old content until a complete copy replaces it.
        TestEnvironment::writeFile(folder + "/old", "previous backup");
        // Reset, since the previous copy left it at -1.
        cancel = 0;
        EXPECT_EQ(copyLocal(folder + "/src", folder + "/old", options).error, ECANCELED);
        EXPECT_EQ(TestEnvironment::readFile(folder + "/old"), QByteArray("previous backup"));
        // No partial replacement file is left beside the kept target.
        EXPECT_EQ(strayEntries(folder, {"src", "old"}), QStringList());
        // Removed so the next mode starts without a target.
        QFile::remove(folder + "/old");
    }
}

TEST(CopyFile, SourceLockedByAnotherProcess)
{
    const QString folder = TestEnvironment::makeFolder("locked");
    TestEnvironment::writeFile(folder + "/src", "locked data");
    // Both flock and fcntl record locks must be detected.
    for (bool posixLock : {false, true}) {
        {
            TLockHolder holder(folder + "/src", posixLock);
            // Above zero only when the child reported holding the lock.
            ASSERT_GT(holder.pid, 0);
            const TCopyResult result = copyLocal(folder + "/src", folder + "/dst");
            EXPECT_TRUE(result.sourceLocked) << posixLock;
            // A locked source fails with EWOULDBLOCK and sets sourceLocked.
            EXPECT_EQ(result.error, EWOULDBLOCK);
            EXPECT_FALSE(QFile::exists(folder + "/dst"));
        }
        // Released: the copy goes through.
        EXPECT_TRUE(copyLocal(folder + "/src", folder + "/dst").ok());
        // Removed so the next lock kind starts without a target.
        QFile::remove(folder + "/dst");
    }
}
