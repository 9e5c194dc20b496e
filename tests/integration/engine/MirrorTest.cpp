// Mirror runs: the storage follows the sources, deletes exactly what the previous run recorded, and a
// changed backup type starts the backup over; also removing a job's backups.
#include "support/EngineTestSupport.h"

#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace TestEnvironment;

namespace {
// Bytes put in front of the hand-made start flag below, the same bytes a run's checksums file is
// checked to start with elsewhere in these tests.
const QByteArray kMark("\xEF\xBB\xBF");

// Each test runs once against a local folder and once against a share.
class MirrorTest : public EngineTest, public ::testing::WithParamInterface<Destination>
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The base SetUp runs first so the fixture exists either way; only the Smb case can be
        // skipped, when no share can be served here.
        ZORVAN_SKIP_UNLESS(GetParam() != Destination::Smb || useSmbDestination(),
                           "smbd cannot run here (needs root and samba)");
        // One wildcard folder and one single file, so the tests can take away a subtree and a
        // whole source separately.
        ConfigureJob(*job, btSync, {sourceRoot + "/Docs/*", sourceRoot + "/single.txt"});
    }
};

TEST_P(MirrorTest, FollowsTheSourcesAndDeletesOnlyWhatItRecorded)
{
    writeSource("Docs/a.txt", "alpha");
    writeSource("Docs/sub/b.txt", "beta");
    writeSource("Docs/sub/deeper/c.txt", "gamma");
    writeSource("single.txt", "single");
    runBackup();
    // Four copies plus the checksums file the mirror keeps next to them at the root.
    EXPECT_EQ(treeOf(backupRoot()),
              QStringList({"Docs/", "Docs/a.txt", "Docs/sub/", "Docs/sub/b.txt", "Docs/sub/deeper/",
                           "Docs/sub/deeper/c.txt", "_checksums.obl", "single.txt"}));
    // A mirror's run list holds this one entry, however many runs follow.
    EXPECT_EQ(storedBookkeeping().MainBackupList, QStringList({"Syncronization)"}));
    EXPECT_FALSE(logHas("Target:"));
    EXPECT_TRUE(job->BackupHistory.at(0).endsWith(": Starting the backup.")); // a mirror has no target line
    EXPECT_TRUE(logHas("Backup job \"Docs job\" is finished. Files copied: 4."));

    // Things put into the mirror by hand are not the program's: they stay.
    writeFile(storedPath("Docs/mine.txt"), "by hand");
    writeSource("Docs/a.txt", "alpha 2");
    // Removing deeper/ and c.txt, which the first run recorded, makes the next run delete their
    // stored copies.
    QDir(sourceRoot + "/Docs/sub/deeper").removeRecursively();
    // A source that is not there (an unplugged drive) is unknown, not deleted: its copy stays.
    QFile::remove(sourceRoot + "/single.txt");
    // a.txt is recopied (one file copied), deeper/ goes, mine.txt stays because no run recorded
    // it, and single.txt stays because its source is unknown.
    runBackup();
    EXPECT_EQ(treeOf(backupRoot()), QStringList({"Docs/", "Docs/a.txt", "Docs/mine.txt", "Docs/sub/",
                                                 "Docs/sub/b.txt", "_checksums.obl", "single.txt"}));
    EXPECT_EQ(readFile(storedPath("Docs/a.txt")), "alpha 2");
    EXPECT_TRUE(logHas("WARNING: The source does not exist: " + sourceRoot + "/single.txt"));
    EXPECT_TRUE(logHas("Files copied: 1."));
    // After a finished run the start flag is gone.
    EXPECT_FALSE(QFile::exists(storedPath("_startflag.obl")));

    // A copy deleted from the mirror by hand whose source is gone too: nothing left to delete.
    QFile::remove(storedPath("Docs/sub/b.txt"));
    QFile::remove(sourceRoot + "/Docs/sub/b.txt");
    // Deleting a copy that is already gone counts as neither an error nor a cancel; the emptied
    // sub/ folder itself stays.
    runBackup();
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0);
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    EXPECT_EQ(treeOf(backupRoot()), QStringList({"Docs/", "Docs/a.txt", "Docs/mine.txt", "Docs/sub/",
                                                 "_checksums.obl", "single.txt"}));
}

TEST_P(MirrorTest, ChangingTheTypeRemovesTheEarlierBackups)
{
    ConfigureJob(*job, btFull, {sourceRoot + "/Docs/*"});
    writeSource("Docs/a.txt");
    // Two full runs leave backups of another type under the root.
    runBackup();
    runBackup();
    ConfigureJob(*job, btSync, {sourceRoot + "/Docs/*"});
    // The switch to a mirror removes them before copying; that removal is the warning that makes
    // the closing line end "with warnings".
    runBackup();
    EXPECT_TRUE(
        logHas("WARNING: Backup type has been changed in the settings. Going to remove existing backup "
               "before to run this job."));
    EXPECT_TRUE(logHas("Backup job \"Docs job\" is finished with warnings. Files copied: 1."));
    // No trace of the full runs is left, only the mirror's copy and its checksums file.
    EXPECT_EQ(treeOf(backupRoot()), QStringList({"Docs/", "Docs/a.txt", "_checksums.obl"}));
    EXPECT_EQ(storedBookkeeping().MainBackupList, QStringList({"Syncronization)"}));
}

TEST_P(MirrorTest, RemoveDeletesTheJobFileAndTheWholeBackup)
{
    writeSource("Docs/a.txt");
    runBackup();
    // The job file lies beside the backup folder, named after it with .kxj; Remove has to take
    // both.
    ASSERT_TRUE(QFile::exists(backupRoot() + ".kxj"));
    EXPECT_TRUE(job->Remove());
    // JobOperation still reads joRemove after the call, while isIdle shows the job is done.
    EXPECT_EQ(job->JobOperation, joRemove);
    EXPECT_FALSE(QFileInfo::exists(backupRoot()));
    EXPECT_FALSE(QFileInfo::exists(backupRoot() + ".kxj"));
    EXPECT_TRUE(job->isIdle());
}

// Turns the parameter into the suffix of each test's name.
INSTANTIATE_TEST_SUITE_P(Destinations, MirrorTest, ::testing::Values(Destination::Local, Destination::Smb),
                         [](const auto& info) { return info.param == Destination::Local ? "Local" : "Smb"; });

TEST_F(EngineTest, RemoveAlsoClearsABackupWhoseFirstRunNeverFinished)
{
    ConfigureJob(*job, btFull, {sourceRoot + "/Docs/*"});
    // A start flag naming "partial" and a "partial" folder stand for a first run that never
    // finished; Remove must still clear the whole root.
    writeFile(backupRoot() + "/_startflag.obl", kMark + "partial\r\n");
    writeFile(backupRoot() + "/partial/Docs/a.txt", "x");
    EXPECT_TRUE(job->Remove());
    EXPECT_FALSE(QFileInfo::exists(backupRoot()));
}

TEST_F(EngineTest, RemoveFailsWhenTheStorageIsMissing)
{
    // The destination folder does not exist, so there is nothing Remove can reach and it reports
    // failure.
    job->DestinationPath = destinationFolder + "/unplugged";
    EXPECT_FALSE(job->Remove());
}
} // namespace
