/*
 * Tests FileOperation, which carries out one copy, removal, rename or folder creation for a job,
 * with a retry count and a flag for logging errors, and returns orSuccess, orERROR_LocalAccess or
 * orERROR_RemoteAccess. Each test builds a job with makeJob, lays out real files in a test folder,
 * calls FileOperation and checks the result, the log lines read back with LogTexts, the error
 * count and the fields the job publishes. Tests of pause and cancel put the operation or the
 * cancel on a second thread and poll job fields to time the interruption. Permission changes, a
 * lock held by a child process and dropped privileges make the real file system produce the
 * failures the tests expect.
 */
#include "storage/FileOperation.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "platform/fs/CopyFile.h"
#include "support/StorageTestUtil.h"
#include "support/TestEnvironment.h"
#include "support/WithoutPrivileges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds a files-and-folders job named "Job" whose retries do not wait, with its temporary folder
// made by TestEnvironment::makeFolder unless the test passes one. Tests that must inspect that
// folder afterwards pass their own.
std::unique_ptr<TJob> makeJob(const QString& tempFolder = QString())
{
    auto job = std::make_unique<TJob_FilesAndFolders>(QStringLiteral("Job"));
    // With a zero wait, retries run at once and the retry line always reads "Retry after 0
    // seconds.", which is the prefix the tests count.
    job->JobOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 0;
    job->JobOptions.General.PathForTempFiles =
        tempFolder.isEmpty() ? TestEnvironment::makeFolder("temp") : tempFolder;
    return job;
}

// Mode 0444 leaves the file readable by everyone and writable by no one, so FileOperation has to
// remove the read-only attribute before it can overwrite or delete the file.
void makeReadOnly(const QString& path)
{
    ::chmod(QFile::encodeName(path).constData(), 0444);
}

} // namespace

// The target's parent is a regular file, so every attempt fails with the same system error. A
// retry count of n gives n+1 attempts and n retry lines. For example, 2 gives 3 copy lines, 2
// retry lines and 3 errors. A negative count makes no attempt and logs nothing. With logError
// false, the attempts and retries are still logged, but no error line is written and no error is
// counted.
TEST(FileOperation, AttemptsFollowTheRetryCount)
{
    const QString folder = TestEnvironment::makeFolder("retry");
    TestEnvironment::writeFile(folder + "/src", "data");
    TestEnvironment::writeFile(folder + "/a-file", "x"); // a parent that is a file refuses even root
    const QString target = folder + "/a-file/dst";
    // The last three fields are the expected counts of copy lines, retry lines and error lines in
    // the log.
    const struct
    {
        qint32 retryCount;
        bool logError;
        int attempts, retryLines, errorLines;
    } cases[] = {
        {2, true, 3, 2, 3},
        {0, true, 1, 0, 1},
        {-1, true, 0, 0, 0},
        {2, false, 3, 2, 0},
    };
    for (const auto& c : cases) {
        auto job = makeJob();
        EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFile, folder + "/src", target, c.retryCount,
                                c.logError),
                  orERROR_RemoteAccess);
        const QStringList log = LogTexts(*job);
        EXPECT_EQ(CountStartingWith(log, "Copying the file: " + folder + "/src"), c.attempts) << c.retryCount;
        EXPECT_EQ(CountStartingWith(log, "Retry after 0 seconds."), c.retryLines) << c.retryCount;
        EXPECT_EQ(CountStartingWith(log, "ERROR: System Error.  Code: 20.Not a directory"), c.errorLines);
        // Every error line logged adds one to ErrorsCount, so the expected count of error lines
        // doubles as the expected error count.
        EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), c.errorLines);
        EXPECT_EQ(job->CurrentBackupSize.load(), 0) << "the program's own files are not counted";
        if (c.retryCount < 0) {
            EXPECT_TRUE(log.isEmpty());
        }
    }
}

// A missing source makes a single attempt even with a retry count of 3: no retry line,
// orERROR_LocalAccess, one counted error. The published path is still the source.
TEST(FileOperation, VanishedSourceIsALocalFailureNeverRetried)
{
    const QString folder = TestEnvironment::makeFolder("vanished");
    auto job = makeJob();
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFile, folder + "/gone", folder + "/dst", 3, true),
              orERROR_LocalAccess);
    EXPECT_EQ(LogTexts(*job), QStringList({"Copying the file: " + folder + "/gone",
                                           "ERROR: The file does not exist. " + folder + "/gone"}));
    EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 1);
    EXPECT_EQ(job->CurrentFileOperationPath.get(), folder + "/gone");
}

// With DontLogCopyingInternalFiles on, the names a.kxj and _rf.obl produce no copy or removal
// lines. a.KXJ is logged, so the match depends on case. With the option off, every name is logged.
TEST(FileOperation, InternalFilesAreNotLoggedWhenTheOptionIsOn)
{
    const QString folder = TestEnvironment::makeFolder("internal");
    const struct
    {
        QString name;
        bool option;
        bool logged;
    } cases[] = {
        {"a.kxj", true, false}, {"_rf.obl", true, false}, {"a.KXJ", true, true},
        {"b.txt", true, true},  {"a.kxj", false, true},
    };
    for (const auto& c : cases) {
        auto job = makeJob();
        job->JobOptions.Logging.DontLogCopyingInternalFiles = c.option;
        TestEnvironment::writeFile(folder + "/" + c.name, "x");
        // In both directions the third argument is the local path and the fourth the remote one.
        // The first pass copies local to copy-<name>. The rename then moves the local file aside,
        // so the second pass recreates it from copy-<name>.
        for (TFileOperationType kind : {atCopyFromLocalToRemoteFile, atCopyFromRemoteToLocalFile}) {
            const QString other = folder + "/copy-" + c.name;
            const QString local = folder + "/" + c.name;
            if (kind == atCopyFromRemoteToLocalFile)
                QFile::rename(local, other);
            const TOperationResult result = kind == atCopyFromLocalToRemoteFile
                                                ? FileOperation(*job, kind, local, other, 0, true)
                                                : FileOperation(*job, kind, local, other, 0, true);
            EXPECT_EQ(result, orSuccess);
        }
        // Two copies were made, so a logged name gives two copy lines.
        EXPECT_EQ(CountStartingWith(LogTexts(*job), "Copying the file:"), c.logged ? 2 : 0)
            << c.name << c.option;
        // Removing follows the same rule.
        job->LastJobResult.Log.clear();
        // The local name exists again after the round trip. Removing it is logged as "Removing the
        // file:" under the same option.
        EXPECT_EQ(FileOperation(*job, atRemoveRemoteFile, QString(), folder + "/" + c.name, 0, true),
                  orSuccess);
        EXPECT_EQ(CountStartingWith(LogTexts(*job), "Removing the file:"), c.logged ? 1 : 0) << c.name;
        // The copy is deleted so that the next case starts without it.
        QFile::remove(folder + "/copy-" + c.name);
    }
}

// An empty file leaves progress at 0, while a non-empty copy ends at 100. The published path is
// the copy's source: the local file when copying out, and the remote one (f2) when copying back
// into f3.
TEST(FileOperation, ProgressAndPublishedFields)
{
    const QString folder = TestEnvironment::makeFolder("progress");
    TestEnvironment::writeFile(folder + "/empty", "");
    TestEnvironment::writeFile(folder + "/full", QByteArray(100000, 'z'));
    auto job = makeJob();
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFile, folder + "/empty", folder + "/e2", 0, true),
              orSuccess);
    EXPECT_EQ(job->CurrentFileOperationProgress.load(), 0);
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFile, folder + "/full", folder + "/f2", 0, true),
              orSuccess);
    EXPECT_EQ(job->CurrentFileOperationProgress.load(), 100);
    EXPECT_EQ(job->CurrentFileOperationPath.get(), folder + "/full");
    EXPECT_EQ(job->CurrentFileOperationType.load(), atCopyFromLocalToRemoteFile);
    EXPECT_EQ(job->CurrentBackupSize.load(), 0); // the program's own files are not the run's size
    EXPECT_EQ(FileOperation(*job, atCopyFromRemoteToLocalFile, folder + "/f3", folder + "/f2", 0, true),
              orSuccess);
    EXPECT_EQ(job->CurrentFileOperationPath.get(), folder + "/f2");
    EXPECT_EQ(TestEnvironment::readFile(folder + "/f3"), QByteArray(100000, 'z'));
    // A 300-character name fails to be removed. With logError false, nothing is logged for the
    // failure, and the published path is cut to its first 256 characters.
    const QString longPath = folder + "/" + QString(300, 'n');
    EXPECT_EQ(FileOperation(*job, atRemoveRemoteFile, QString(), longPath, 0, false), orERROR_RemoteAccess);
    EXPECT_EQ(job->CurrentFileOperationPath.get(), longPath.left(256));
    // atNone with empty paths succeeds.
    EXPECT_EQ(FileOperation(*job, atNone, QString(), QString(), 0, true), orSuccess);
}

// A read-only target is made writable before it is replaced, and the log names it with "Removing
// the read-only attribute:". This holds for a copy out, a restore and a removal.
TEST(FileOperation, ReadOnlyTargetsAreClearedFirst)
{
    const QString folder = TestEnvironment::makeFolder("readonly");
    TestEnvironment::writeFile(folder + "/src", "fresh");
    TestEnvironment::writeFile(folder + "/dst", "stale");
    makeReadOnly(folder + "/dst");
    auto job = makeJob();
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFile, folder + "/src", folder + "/dst", 0, true),
              orSuccess);
    EXPECT_EQ(TestEnvironment::readFile(folder + "/dst"), QByteArray("fresh"));
    EXPECT_TRUE(LogTexts(*job).contains("Removing the read-only attribute: " + folder + "/dst"));

    // Restore onto a read-only local file.
    job->LastJobResult.Log.clear();
    // In the restore, "restored" is the local destination and "src" serves as the remote source.
    TestEnvironment::writeFile(folder + "/restored", "old");
    makeReadOnly(folder + "/restored");
    EXPECT_EQ(
        FileOperation(*job, atCopyFromRemoteToLocalFile, folder + "/restored", folder + "/src", 0, true),
        orSuccess);
    EXPECT_EQ(TestEnvironment::readFile(folder + "/restored"), QByteArray("fresh"));
    EXPECT_TRUE(LogTexts(*job).contains("Removing the read-only attribute: " + folder + "/restored"));

    // Removing a read-only file.
    job->LastJobResult.Log.clear();
    makeReadOnly(folder + "/dst");
    // For a removal, the attribute line comes first and the removal line second.
    EXPECT_EQ(FileOperation(*job, atRemoveRemoteFile, QString(), folder + "/dst", 0, true), orSuccess);
    EXPECT_EQ(LogTexts(*job), QStringList({"Removing the read-only attribute: " + folder + "/dst",
                                           "Removing the file: " + folder + "/dst"}));
    EXPECT_FALSE(QFile::exists(folder + "/dst"));
}

// Each case works on its own folder, f1 to f3. The log line depends only on the operation kind:
// the third case logs "empty directory" even though its folder held files. The single expected
// line shows that the nested read-only file is removed without an attribute line.
TEST(FileOperation, RemovingFilesAndFolders)
{
    const QString folder = TestEnvironment::makeFolder("remove");
    auto fill = [](const QString& root) {
        TestEnvironment::writeFile(root + "/a.txt", "a");
        TestEnvironment::writeFile(root + "/sub/deeper/b.txt", "b");
        makeReadOnly(root + "/sub/deeper/b.txt");
    };
    const struct
    {
        TFileOperationType kind;
        bool withContent;
        QString line;
    } cases[] = {
        {atRemoveRemoteEmptyFolder, false, "Removing the empty directory: "},
        {atRemoveRemoteNotEmptyFolder, true, "Removing the full directory: "},
        // The plain removal cannot delete a folder that still holds files: the forced delete does.
        {atRemoveRemoteEmptyFolder, true, "Removing the empty directory: "},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The pre-increment numbers the folders from f1.
        const QString target = folder + "/f" + QString::number(++n);
        QDir().mkpath(target);
        if (c.withContent)
            fill(target);
        auto job = makeJob();
        EXPECT_EQ(FileOperation(*job, c.kind, QString(), target, 0, true), orSuccess);
        EXPECT_EQ(LogTexts(*job), QStringList(c.line + target));
        EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 0);
        EXPECT_FALSE(QFileInfo::exists(target));
    }

    auto job = makeJob();
    // Removing a missing file with a retry count of 1 fails twice with the same system error and
    // returns orERROR_RemoteAccess.
    EXPECT_EQ(FileOperation(*job, atRemoveRemoteFile, QString(), folder + "/missing", 1, true),
              orERROR_RemoteAccess);
    EXPECT_EQ(CountStartingWith(LogTexts(*job), "ERROR: System Error.  Code: 2.No such file or directory"),
              2);
    // A folder that is already gone counts as removed.
    EXPECT_EQ(FileOperation(*job, atRemoveRemoteNotEmptyFolder, QString(), folder + "/missing", 0, true),
              orSuccess);
}

// One call creates all the missing intermediate folders and logs a single line for the deepest
// path.
TEST(FileOperation, CreatingFolders)
{
    const QString folder = TestEnvironment::makeFolder("create");
    auto job = makeJob();
    EXPECT_EQ(FileOperation(*job, atCreateRemoteFolder, QString(), folder + "/a/b/c", 0, true), orSuccess);
    EXPECT_TRUE(QFileInfo(folder + "/a/b/c").isDir());
    EXPECT_EQ(LogTexts(*job), QStringList("Creating the directory: " + folder + "/a/b/c"));
    // Not created for another reason than a missing volume: left to the next operation inside it.
    TestEnvironment::writeFile(folder + "/file", "x");
    // Here the parent is a file, yet the call returns orSuccess and no error is counted.
    EXPECT_EQ(FileOperation(*job, atCreateRemoteFolder, QString(), folder + "/file/sub", 0, true), orSuccess);
    EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 0);
    // A relative path names no volume: refused, never created below the working folder.
    EXPECT_EQ(FileOperation(*job, atCreateRemoteFolder, QString(), "relative/path", 0, true),
              orERROR_RemoteAccess);
    // Checks that nothing was created under the process's working folder.
    EXPECT_FALSE(QFileInfo::exists("relative"));
}

// Each case uses a retry count of 1, so the expected system error code must appear on exactly two
// error lines, and the result must be orERROR_RemoteAccess. The codes are those the file system
// returns for each layout.
TEST(FileOperation, RenamesThatMustFail)
{
    const QString folder = TestEnvironment::makeFolder("rename");
    TestEnvironment::writeFile(folder + "/file", "content");
    TestEnvironment::writeFile(folder + "/taken", "other");
    TestEnvironment::writeFile(folder + "/dir/inner", "i");
    QDir().mkpath(folder + "/taken-dir");
    const struct
    {
        TFileOperationType kind;
        QString from, to;
        int code;
    } cases[] = {
        {atRenameRemoteFile, "/missing", "/new", 2},         {atRenameRemoteFile, "/file", "/taken", 17},
        {atRenameRemoteFile, "/file", "/no-folder/new", 2},  {atRenameRemoteFile, "/dir", "/new", 21},
        {atRenameRemoteFolder, "/missing", "/new", 2},       {atRenameRemoteFolder, "/dir", "/taken-dir", 17},
        {atRenameRemoteFolder, "/dir", "/taken", 17},        {atRenameRemoteFolder, "/file", "/new", 20},
        {atRenameRemoteFolder, "/dir", "/no-folder/new", 2},
    };
    for (const auto& c : cases) {
        auto job = makeJob();
        // For renames, the new path comes before the existing one.
        EXPECT_EQ(FileOperation(*job, c.kind, folder + c.to, folder + c.from, 1, true), orERROR_RemoteAccess)
            << c.from << " -> " << c.to;
        const QStringList log = LogTexts(*job);
        EXPECT_EQ(CountStartingWith(log, QStringLiteral("ERROR: System Error.  Code: %1.").arg(c.code)), 2)
            << c.from << " -> " << c.to << "\n"
            << log.join('\n');
    }
    // The failed renames must leave both files' contents untouched.
    EXPECT_EQ(TestEnvironment::readFile(folder + "/file"), QByteArray("content"));
    EXPECT_EQ(TestEnvironment::readFile(folder + "/taken"), QByteArray("other"));

    auto job = makeJob();
    EXPECT_EQ(FileOperation(*job, atRenameRemoteFile, folder + "/moved", folder + "/file", 0, true),
              orSuccess);
    EXPECT_EQ(FileOperation(*job, atRenameRemoteFolder, folder + "/dir2", folder + "/dir", 0, true),
              orSuccess);
    // A successful rename logs the old path, not the new one.
    EXPECT_EQ(LogTexts(*job), QStringList({"Renaming the file: " + folder + "/file",
                                           "Renaming the directory: " + folder + "/dir"}));
    EXPECT_EQ(TestEnvironment::readFile(folder + "/moved"), QByteArray("content"));
    EXPECT_EQ(TestEnvironment::readFile(folder + "/dir2/inner"), QByteArray("i"));
}

// Copies of the ThroughTempFolder kind, checked with a missing target folder, a plain copy, a
// read-only stored copy and a missing source.
TEST(FileOperation, CopyIntoPlace)
{
    const QString folder = TestEnvironment::makeFolder("through");
    const QString temp = TestEnvironment::makeFolder("temp");
    TestEnvironment::writeFile(folder + "/src.dat", "payload");
    auto job = makeJob(temp);
    // Every error line names the target path, and each retry starts again with a fresh copy line.
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFileThroughTempFolder, folder + "/src.dat",
                            folder + "/out/dst.dat", 1, true),
              orERROR_RemoteAccess); // the target folder does not exist: both attempts fail
    // Every attempt copies from the source; the job's temporary folder is not used.
    EXPECT_EQ(
        LogTexts(*job),
        QStringList({"Copying the file: " + folder + "/src.dat",
                     "ERROR: System Error.  Code: 2.No such file or directory " + folder + "/out/dst.dat",
                     "Retry after 0 seconds.", "Copying the file: " + folder + "/src.dat",
                     "ERROR: System Error.  Code: 2.No such file or directory " + folder + "/out/dst.dat"}));
    EXPECT_FALSE(QFile::exists(temp + "/Job"));

    QDir().mkpath(folder + "/out");
    job->LastJobResult.Log.clear();
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFileThroughTempFolder, folder + "/src.dat",
                            folder + "/out/dst.dat", 0, true),
              orSuccess);
    EXPECT_EQ(LogTexts(*job), QStringList("Copying the file: " + folder + "/src.dat"));
    EXPECT_EQ(TestEnvironment::readFile(folder + "/out/dst.dat"), QByteArray("payload"));
    // When the Job folder does not exist, entryList returns an empty list, so this checks that no
    // entries are left in the temporary folder.
    EXPECT_EQ(QDir(temp + "/Job").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    // A newer source over a read-only stored copy: replaced whole, with the source's time and bits.
    TestEnvironment::writeFile(folder + "/src.dat", "newer payload");
    // The source gets mode 0640 and a modification time with nanoseconds. UTIME_OMIT leaves its
    // access time unchanged. The stored copy is made read-only.
    const QByteArray sourcePath = QFile::encodeName(folder + "/src.dat");
    ::chmod(sourcePath.constData(), 0640);
    const timespec times[2] = {{0, UTIME_OMIT}, {1400000000, 500000000}};
    ::utimensat(AT_FDCWD, sourcePath.constData(), times, 0);
    ::chmod(QFile::encodeName(folder + "/out/dst.dat").constData(), 0444);
    job->LastJobResult.Log.clear();
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFileThroughTempFolder, folder + "/src.dat",
                            folder + "/out/dst.dat", 0, true),
              orSuccess);
    // Here the attribute line follows the copy line, unlike a removal, where it comes first.
    EXPECT_EQ(LogTexts(*job), QStringList({"Copying the file: " + folder + "/src.dat",
                                           "Removing the read-only attribute: " + folder + "/out/dst.dat"}));
    EXPECT_EQ(TestEnvironment::readFile(folder + "/out/dst.dat"), QByteArray("newer payload"));
    struct stat stored
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/out/dst.dat").constData(), &stored), 0);
    // The 07777 mask keeps only the permission bits and the setuid, setgid and sticky bits, so the
    // file-type bits do not affect the comparison.
    EXPECT_EQ(stored.st_mode & 07777, 0640u);
    EXPECT_EQ(stored.st_mtim.tv_sec, 1400000000);
    EXPECT_EQ(stored.st_mtim.tv_nsec, 500000000);
    EXPECT_EQ(job->CurrentFileOperationProgress.load(), 100);
    EXPECT_EQ(QDir(temp + "/Job").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());

    job->LastJobResult.Log.clear();
    // A missing source is a local failure: one attempt only, despite a retry count of 3.
    EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFileThroughTempFolder, folder + "/gone",
                            folder + "/out/x", 3, true),
              orERROR_LocalAccess);
    EXPECT_EQ(LogTexts(*job), QStringList({"Copying the file: " + folder + "/gone",
                                           "ERROR: The file does not exist. " + folder + "/gone"}));
}

// While a copy runs, only a temporary name beside its target holds it, whether or not the storage is
// on the temporary folder's volume (/dev/shm, when it is another volume here): the target's name gets
// the complete file, and a cancel leaves nothing, in the storage folder or the temporary folder.
TEST(FileOperation, ACopyIsMadeBesideItsTargetOnEveryVolume)
{
    // The pass over /dev/shm runs only if the QTemporaryDir there could be created; otherwise only
    // the test folder's storage is checked.
    const QString folder = TestEnvironment::makeFolder("beside");
    const QByteArray content(3 * 1024 * 1024 + 5, 'p');
    TestEnvironment::writeFile(folder + "/src.dat", content);
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/zorvan-test-XXXXXX"));
    QStringList storages{TestEnvironment::makeFolder("storage")};
    if (otherVolume.isValid())
        storages.append(otherVolume.path());
    const auto entries = [](const QString& path) {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    for (const QString& storage : std::as_const(storages)) {
        for (const bool cancel : {false, true}) {
            const QString temp = TestEnvironment::makeFolder("temp");
            auto job = makeJob(temp);
            job->JobStatus = jsRunning;
            job->Pause(); // the copy stops at its first progress report, its target open
            TOperationResult result = orSuccess;
            std::thread run([&] {
                result = FileOperation(*job, atCopyFromLocalToRemoteFileThroughTempFolder,
                                       folder + "/src.dat", storage + "/dst.dat", 2, true);
            });
            // Polls until the copy thread reports that it is waiting while paused. From that point
            // the storage holds the partly written file.
            while (!job->WaitingWhilePaused.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const QStringList during = entries(storage);
            // Exactly one entry may exist, and IsTemporaryNameBeside must accept its name.
            EXPECT_TRUE(during.size() == 1 && IsTemporaryNameBeside(during.value(0)))
                << during.join(", ").toStdString();
            EXPECT_EQ(entries(temp), QStringList());
            // Cancel ends the paused copy. SetStatus(jsRunning) lets it resume and finish.
            if (cancel)
                job->Cancel();
            else
                job->SetStatus(jsRunning);
            run.join();
            // A copy cancelled while paused returns orERROR_LocalAccess and leaves the storage
            // empty.
            EXPECT_EQ(result, cancel ? orERROR_LocalAccess : orSuccess) << storage.toStdString();
            EXPECT_EQ(entries(storage), cancel ? QStringList() : QStringList("dst.dat"));
            EXPECT_EQ(entries(temp), QStringList());
            if (!cancel) {
                EXPECT_EQ(TestEnvironment::readFile(storage + "/dst.dat"), content);
                // This kind of copy adds the file's size to CurrentBackupSize, unlike the plain
                // copies above, where it stays 0.
                EXPECT_EQ(job->CurrentBackupSize.load(), content.size());
                // The file is removed so that the cancel pass starts with an empty storage.
                QFile::remove(storage + "/dst.dat");
            }
        }
    }
}

// Beside its target the temporary copy is written by the storage: a folder there that refuses new
// files is the storage's failure (retried, then orERROR_RemoteAccess, so the caller's refusal rule
// applies), while a source that cannot be read stays a local one. Root writes and reads anything: the
// copies run without privileges.
TEST(FileOperation, ACopyBesideItsTargetFailsOnTheSideThatRefused)
{
    // The folder "readonly" (mode 0555) refuses new files. The file secret.dat (mode 0) cannot be
    // read by an ordinary user.
    const QString folder = TestEnvironment::makeFolder("refused");
    const QString temp = TestEnvironment::makeFolder("temp");
    TestEnvironment::writeFile(folder + "/src.dat", "payload");
    TestEnvironment::writeFile(folder + "/secret.dat", "unreadable");
    QDir().mkpath(folder + "/readonly");
    QDir().mkpath(folder + "/open");
    ::chmod(QFile::encodeName(folder + "/readonly").constData(), 0555);
    ::chmod(QFile::encodeName(folder + "/secret.dat").constData(), 0);
    const struct
    {
        const char *source, *target;
        TOperationResult result;
        QStringList log;
    } cases[] = {
        {"/src.dat",
         "/readonly/dst.dat",
         orERROR_RemoteAccess,
         {"Copying the file: " + folder + "/src.dat",
          "ERROR: System Error.  Code: 13.Permission denied " + folder + "/readonly/dst.dat",
          "Retry after 0 seconds.", "Copying the file: " + folder + "/src.dat",
          "ERROR: System Error.  Code: 13.Permission denied " + folder + "/readonly/dst.dat"}},
        {"/secret.dat",
         "/open/dst.dat",
         orERROR_LocalAccess,
         {"Copying the file: " + folder + "/secret.dat",
          "ERROR: System Error.  Code: 13.Permission denied " + folder + "/secret.dat"}},
    };
    for (const auto& c : cases) {
        auto job = makeJob(temp);
        TOperationResult result = orSuccess;
        {
            // Privileges are dropped only for the scope of this call.
            TWithoutPrivileges ordinaryUser;
            result = FileOperation(*job, atCopyFromLocalToRemoteFileThroughTempFolder, folder + c.source,
                                   folder + c.target, 1, true);
        }
        EXPECT_EQ(result, c.result) << c.source;
        EXPECT_EQ(LogTexts(*job), c.log) << c.source;
    }
    ::chmod(QFile::encodeName(folder + "/readonly").constData(), 0755);
    // After either failure, no temporary copy is left in the target folders.
    EXPECT_EQ(QDir(folder + "/readonly").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(QDir(folder + "/open").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST(FileOperation, LockedSourceThroughTheTemporaryFolder)
{
    const QString folder = TestEnvironment::makeFolder("lockedsrc");
    TestEnvironment::writeFile(folder + "/src", "busy");
    // "ready" carries the child's report that it holds the lock. "hold" keeps the child alive
    // until the parent closes its write end.
    int ready[2], hold[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(hold), 0);
    const QByteArray native = QFile::encodeName(folder + "/src");
    const pid_t pid = ::fork();
    // The child takes an exclusive flock on the source. It writes 1 if the lock succeeded and 0 if
    // not, then blocks reading "hold". The parent's close gives it end of file, and it exits.
    if (pid == 0) {
        ::close(hold[1]);
        ::close(ready[0]);
        const int fd = ::open(native.constData(), O_RDWR);
        char byte = ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(hold[0], &byte, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char byte = 0;
    // Blocks until the child has reported, so the lock is held before any copy starts.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    // Either way the result is orERROR_LocalAccess after one attempt, despite a retry count of 2.
    // With SkipLockedFiles on, only the copy line is logged and no error is counted. With it off,
    // one error line is logged and counted.
    for (bool skipLocked : {true, false}) {
        auto job = makeJob();
        job->JobOptions.Processing.SkipLockedFiles = skipLocked;
        EXPECT_EQ(FileOperation(*job, atCopyFromLocalToRemoteFileThroughTempFolder, folder + "/src",
                                folder + "/dst", 2, true),
                  orERROR_LocalAccess);
        QStringList expected{"Copying the file: " + folder + "/src"};
        if (!skipLocked)
            expected.append("ERROR: System Error.  Code: 11.Resource temporarily unavailable " + folder +
                            "/src");
        EXPECT_EQ(LogTexts(*job), expected);
        EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), skipLocked ? 0 : 1);
    }
    ::close(hold[1]);
    ::close(ready[0]);
    ::waitpid(pid, nullptr, 0);
    // Neither run may create the target.
    EXPECT_FALSE(QFile::exists(folder + "/dst"));
}

// The source is 256 blocks of 1 MiB each, so the copy reports progress before it completes. The
// test is run with buffering on and off.
TEST(FileOperation, CancelDuringALargeCopy)
{
    const QString folder = TestEnvironment::makeFolder("cancelop");
    QFile big(folder + "/big");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    const QByteArray block(1 << 20, 'b');
    for (int i = 0; i < 256; ++i)
        big.write(block);
    big.close();
    for (bool unbuffered : {false, true}) {
        auto job = makeJob();
        job->JobStatus = jsRunning;
        job->JobOptions.Processing.DontUseBufferingForCopyOperations = unbuffered;
        std::atomic<bool> done{false};
        // The thread spins until the first progress report, then cancels. "done" stops the spin
        // and leads to the cancel if the copy ends first.
        std::thread window([&] {
            while (!done && job->CurrentFileOperationProgress.load() == 0)
                std::this_thread::yield();
            job->Cancel();
        });
        const TOperationResult result =
            FileOperation(*job, atCopyFromLocalToRemoteFile, folder + "/big", folder + "/copy", 5, true);
        done = true;
        window.join();
        EXPECT_EQ(result, orERROR_RemoteAccess);
        // A cancel leaves the job in jsCancelling, resets CancelCurrentFileOperation to 0 and logs
        // one "Operation canceled" error without a retry, despite a retry count of 5. Only "big"
        // remains, so the partial copy was removed.
        EXPECT_EQ(job->JobStatus.load(), jsCancelling);
        EXPECT_EQ(job->CancelCurrentFileOperation.load(), 0);
        EXPECT_LT(job->CurrentFileOperationProgress.load(), 100);
        const QStringList log = LogTexts(*job);
        EXPECT_EQ(CountStartingWith(log, "ERROR: System Error.  Code: 125.Operation canceled"), 1)
            << log.join('\n');
        EXPECT_EQ(CountStartingWith(log, "Retry after"), 0);
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList("big"));
    }
}

TEST(FileOperation, CancelEndsTheWaitBeforeARetry)
{
    const QString folder = TestEnvironment::makeFolder("cancelwait");
    TestEnvironment::writeFile(folder + "/a-file", "x");
    auto job = makeJob();
    job->JobStatus = jsRunning;
    // A 600-second wait would stall the test unless the cancel cuts it short.
    job->JobOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 600;
    // The cancel waits until the log holds the first error and the retry line, so it lands during
    // the wait.
    std::thread window([&] {
        while (job->LastJobResult.Log.size() < 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        job->Cancel();
    });
    EXPECT_EQ(FileOperation(*job, atRemoveRemoteFile, QString(), folder + "/missing", 10, true),
              orERROR_RemoteAccess);
    window.join();
    // The interrupted wait is followed by one more attempt, then the loop stops.
    const QString missing = "ERROR: System Error.  Code: 2.No such file or directory " + folder + "/missing";
    EXPECT_EQ(LogTexts(*job), QStringList({missing, "Retry after 600 seconds.", missing}));
}
