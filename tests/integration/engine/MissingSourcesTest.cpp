// Sources that are missing, come and go, or cannot be read: what is unknown is never treated as
// deleted, and the closing messages count what happened.
#include "support/EngineTestSupport.h"

#include "options/uOptions.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

using namespace TestEnvironment;

namespace {
// A bookkeeping file whose whole content is these bytes holds no entries.
const QByteArray kMark("\xEF\xBB\xBF");

TEST_F(EngineTest, ClosingMessagesForMissingAndNoSources)
{
    // A wildcard folder and a single file, neither there: each gets its own warning.
    ConfigureJob(*job, btSync, {sourceRoot + "/Gone/*", sourceRoot + "/gone.txt"});
    runBackup();
    EXPECT_TRUE(logHas("WARNING: The source does not exist: " + sourceRoot + "/Gone"));
    EXPECT_TRUE(logHas("WARNING: The source does not exist: " + sourceRoot + "/gone.txt"));
    // Not one source there: nothing was backed up, which is an error, not a success with warnings.
    EXPECT_TRUE(logHas("ERROR: None of the sources exists, so nothing is backed up and the backups stay as "
                       "they are."));
    EXPECT_TRUE(logLineWith("is finished")
                    .endsWith(": Backup job \"Docs job\" is finished with errors. "
                              "Files copied: 0."));
    // Two warnings, one per missing source, plus the one error; the error is what makes the
    // closing line say "with errors".
    EXPECT_EQ(job->LastJobResult.WarningsCount, 2);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);

    // With no sources at all nothing is missing, so the run ends without warnings or errors.
    ConfigureJob(*job, btSync, {});
    runBackup();
    EXPECT_TRUE(
        logLineWith("is finished").endsWith(": Backup job \"Docs job\" is finished. Files copied: 0."));

    // writeSource returns the path it wrote, which becomes the only source; the change from mirror
    // to full is the warning expected in the closing line.
    ConfigureJob(*job, btFull, {writeSource("one.bin", QByteArray(500, 'x'))});
    runBackup();
    const QString closing = logLineWith("is finished");
    EXPECT_TRUE(
        closing.contains(QRegularExpression(": Backup job \"Docs job\" is finished with warnings\\. Files "
                                            "copied: 1\\. Total size of the files: [0-9]+(\\.[0-9]+)? KB$")))
        << closing.toStdString(); // the warning: the type changed from mirror to full
}

// Runs the same scenario as a mirror and as an incremental backup.
class ComingAndGoingTest : public EngineTest, public ::testing::WithParamInterface<TBackupType>
{
};

TEST_P(ComingAndGoingTest, ASourceAwayForOneRunKeepsItsBackupAndIsNotCopiedAgain)
{
    ConfigureJob(*job, GetParam(), {sourceRoot + "/Docs/*", sourceRoot + "/Pics/*"});
    // A full backup only every 10 copies keeps the second and third runs incremental, so the
    // increment folder below is the second run's.
    job->Settings.Backup.PerformFullBackup_EveryCopies = 10;
    writeSource("Docs/a.txt");
    writeSource("Pics/p1.jpg");
    writeSource("Pics/album/p2.jpg");
    runBackup();
    const QStringList filesBefore = storedBookkeeping().PreviousLocalFilesList;
    const QStringList stampsBefore = storedBookkeeping().PreviousLocalFilesTimeList;

    // Renaming instead of deleting stands for an unplugged drive and lets the same files, with
    // their times, come back later.
    ASSERT_TRUE(QDir().rename(sourceRoot + "/Pics", sourceRoot + "/Pics-unplugged"));
    runBackup();
    EXPECT_TRUE(logHas("WARNING: The source does not exist: " + sourceRoot + "/Pics"));
    EXPECT_TRUE(logHas("is finished with warnings. Files copied: 0."));
    // The absent source's files, folders and times stay recorded, so they are neither deleted nor
    // seen as new; the file lists are compared as sets, not in order.
    TRemoteBookkeeping stored = storedBookkeeping();
    EXPECT_EQ(QSet<QString>(stored.PreviousLocalFilesList.begin(), stored.PreviousLocalFilesList.end()),
              QSet<QString>(filesBefore.begin(), filesBefore.end()));
    EXPECT_TRUE(stored.PreviousLocalDirsList.contains("Pics/album"));
    EXPECT_EQ(stored.PreviousLocalFilesTimeList[stored.PreviousLocalFilesList.indexOf("Pics/album/p2.jpg")],
              stampsBefore[filesBefore.indexOf("Pics/album/p2.jpg")]);
    if (GetParam() == btSync) {
        EXPECT_TRUE(QFile::exists(storedPath("Pics/album/p2.jpg")));
    } else {
        const QString increment = subfolder(6, "Incremental");
        // Both removal records of the increment hold only the mark: nothing was recorded as
        // removed.
        EXPECT_EQ(readFile(storedPath(increment + "/_rrf.obl")), kMark);
        EXPECT_EQ(readFile(storedPath(increment + "/_rrd.obl")), kMark);
    }

    ASSERT_TRUE(QDir().rename(sourceRoot + "/Pics-unplugged", sourceRoot + "/Pics"));
    // The files come back unchanged, so nothing is copied and no warning is left.
    runBackup();
    EXPECT_TRUE(logHas("Backup job \"Docs job\" is finished. Files copied: 0."));
    if (GetParam() == btSync) {
        EXPECT_TRUE(QFile::exists(storedPath("Pics/album/p2.jpg")));
    }
}

INSTANTIATE_TEST_SUITE_P(Types, ComingAndGoingTest, ::testing::Values(btSync, btInc),
                         [](const auto& info) { return info.param == btSync ? "Mirror" : "Incremental"; });

TEST_F(EngineTest, AFileThatCannotBeReadKeepsItsStoredCopyAndIsCopiedLater)
{
    ConfigureJob(*job, btSync, {sourceRoot + "/Docs/*"});
    // With SkipLockedFiles a file that cannot be read is skipped instead of ending the run with an
    // error.
    GlobalOptions.Processing.SkipLockedFiles = true;
    const QString path = writeSource("Docs/a.txt", "old");
    writeSource("Docs/b.txt", "b");
    runBackup();
    // The time recorded for a.txt, found by its index in the parallel list of paths.
    const QString oldStamp =
        storedBookkeeping()
            .PreviousLocalFilesTimeList[storedBookkeeping().PreviousLocalFilesList.indexOf("Docs/a.txt")];

    writeSource("Docs/a.txt", "new");
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // While the exclusive lock is held the run cannot read a.txt and must skip it; the lock is
    // released only after the run.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0); // another program holds the file
    runBackup();
    ::close(fd);
    EXPECT_EQ(readFile(storedPath("Docs/a.txt")), "old");
    EXPECT_TRUE(logHas("Backup job \"Docs job\" is finished. Files copied: 0."));
    TRemoteBookkeeping stored = storedBookkeeping();
    // The old time stays recorded, so the next run still sees a.txt as changed.
    EXPECT_EQ(stored.PreviousLocalFilesTimeList[stored.PreviousLocalFilesList.indexOf("Docs/a.txt")],
              oldStamp);

    // With the lock gone, a.txt is copied: one file, new content.
    runBackup();
    EXPECT_TRUE(logHas("Files copied: 1."));
    EXPECT_EQ(readFile(storedPath("Docs/a.txt")), "new");
}
} // namespace
