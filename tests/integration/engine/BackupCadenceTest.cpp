// Full and incremental runs: the first full copy, the full-every cadence, the catalogs of each backup
// and the retention of old backups; the main path also through an SMB share.
#include "support/EngineTestSupport.h"
#include "support/RestoreTestSupport.h"

#include "options/uOptions.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace TestEnvironment;

namespace {
// Prefix every catalog file starts with; an empty catalog is exactly this prefix, so expected
// contents are built as kMark plus lines that each end in "\r\n".
const QByteArray kMark("\xEF\xBB\xBF");

// Runs the cadence scenario once for each Destination value; the Smb case is skipped wherever
// useSmbDestination() reports that no share can be used.
class CadenceTest : public EngineTest, public ::testing::WithParamInterface<Destination>
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Skips only after the base SetUp has run, so the fixture's job exists in both cases; only
        // the Smb parameter depends on the share.
        ZORVAN_SKIP_UNLESS(GetParam() != Destination::Smb || useSmbDestination(),
                           "smbd cannot run here (needs root and samba)");
        // An incremental job over everything below Docs. With full-every set to 2, the fourth run
        // of the test must become a full copy after two increments.
        ConfigureJob(*job, btInc, {sourceRoot + "/Docs/*"});
        job->Settings.Backup.PerformFullBackup_EveryCopies = 2;
    }
};

TEST_P(CadenceTest, IncrementalJobStartsWithAFullCopyThenCopiesOnlyChanges)
{
    writeSource("Docs/a.txt", "alpha");
    writeSource("Docs/sub/b.txt", "beta");

    runBackup(); // 21:05, no remote job file: a full copy
    const QString full = subfolder(5, "Full");
    // The first run writes the files plus five catalogs. _rf lists copied files and _rd their
    // folders; _rrf and _rrd list removed files and folders, as the third run shows, and they are
    // empty on a first copy.
    EXPECT_EQ(treeOf(backupRoot()),
              QStringList({full + "/", full + "/Docs/", full + "/Docs/a.txt", full + "/Docs/sub/",
                           full + "/Docs/sub/b.txt", full + "/_checksums.obl", full + "/_rd.obl",
                           full + "/_rf.obl", full + "/_rrd.obl", full + "/_rrf.obl"}));
    EXPECT_EQ(readFile(storedPath(full + "/Docs/sub/b.txt")), "beta");
    EXPECT_EQ(readFile(storedPath(full + "/_rd.obl")), kMark + "Docs\r\nDocs/sub\r\n");
    EXPECT_EQ(catalog(storedPath(full + "/_rf.obl")), QStringList({"Docs/a.txt", "Docs/sub/b.txt"}));
    EXPECT_EQ(readFile(storedPath(full + "/_rrf.obl")), kMark);
    EXPECT_EQ(readFile(storedPath(full + "/_rrd.obl")), kMark);
    // The start flag is gone after a run that finishes; the cancelled run below shows it stays
    // otherwise.
    EXPECT_FALSE(QFile::exists(storedPath("_startflag.obl")));
    TRemoteBookkeeping stored = storedBookkeeping();
    // The list begins with the type marker "Incremental)", followed by the subfolders in run
    // order.
    EXPECT_EQ(stored.MainBackupList, QStringList({"Incremental)", full}));
    EXPECT_EQ(stored.PreviousLocalDirsList, QStringList({"Docs", "Docs/sub"}));
    EXPECT_EQ(stored.PreviousLocalFilesTimeList.size(), 2);
    // The times list runs parallel to PreviousLocalFilesList, so b.txt's time is found through its
    // index in that list.
    EXPECT_EQ(stored.PreviousLocalFilesTimeList[stored.PreviousLocalFilesList.indexOf("Docs/sub/b.txt")],
              "2020-01-01 08:00:02:002");
    EXPECT_TRUE(logHas("Target: full copy of the source. Subdirectory: " + full));
    EXPECT_TRUE(logLineWith("Backup job \"Docs job\" is finished. Files copied: 2. Total size of the files: ")
                    .endsWith(" KB"));
    EXPECT_TRUE(job->BackupHistory.at(0).endsWith("Starting the backup. Target: full copy of the source."));
    EXPECT_TRUE(job->BackupHistory.at(1).endsWith("Backup job is finished."));
    EXPECT_FALSE(job->LastJobResult.Cancelled);

    runBackup(); // 21:06, nothing changed: an incremental copy with only its catalogs
    const QString inc1 = subfolder(6, "Incremental");
    // With no changes, the increment holds only its five catalogs, and each of them is just kMark.
    EXPECT_EQ(treeOf(storedPath(inc1)),
              QStringList({"_checksums.obl", "_rd.obl", "_rf.obl", "_rrd.obl", "_rrf.obl"}));
    for (const char* name : {"_rd.obl", "_rf.obl", "_rrd.obl", "_rrf.obl"})
        EXPECT_EQ(readFile(storedPath(inc1 + '/' + name)), kMark) << name;
    EXPECT_TRUE(logHas("Backup job \"Docs job\" is finished. Files copied: 0."));
    // The total-size part of the finish line is left out when no file was copied.
    EXPECT_FALSE(logHas("Total size of the files:"));

    // 21:07: one changed, one new, one removed file and a new folder.
    writeSource("Docs/a.txt", "alpha 2");
    writeSource("Docs/new/c.txt", "gamma");
    // The file and then its folder are removed, so both show up in the removal catalogs of the
    // next increment.
    QFile::remove(sourceRoot + "/Docs/sub/b.txt");
    QDir(sourceRoot + "/Docs/sub").removeRecursively();
    runBackup();
    const QString inc2 = subfolder(7, "Incremental");
    EXPECT_EQ(treeOf(storedPath(inc2)),
              QStringList({"Docs/", "Docs/a.txt", "Docs/new/", "Docs/new/c.txt", "_checksums.obl", "_rd.obl",
                           "_rf.obl", "_rrd.obl", "_rrf.obl"}));
    EXPECT_EQ(readFile(storedPath(inc2 + "/Docs/a.txt")), "alpha 2");
    // Only the changed a.txt and the new c.txt are copied. Docs/new is the only new folder, while
    // the unchanged Docs is not listed again.
    EXPECT_EQ(catalog(storedPath(inc2 + "/_rf.obl")), QStringList({"Docs/a.txt", "Docs/new/c.txt"}));
    EXPECT_EQ(readFile(storedPath(inc2 + "/_rd.obl")), kMark + "Docs/new\r\n");
    EXPECT_EQ(readFile(storedPath(inc2 + "/_rrf.obl")), kMark + "Docs/sub/b.txt\r\n");
    EXPECT_EQ(readFile(storedPath(inc2 + "/_rrd.obl")), kMark + "Docs/sub\r\n");

    // Since the full copy there are two increments (inc1, inc2); 2 reaches the setting of 2, so
    // this run is a full copy at minute 8.
    runBackup(); // 21:08: two increments since the full copy reach PerformFullBackup_EveryCopies
    EXPECT_TRUE(logHas("The number of incremental copies (2) has reached the specified value (2). We need to "
                       "perform a full backup."));
    stored = storedBookkeeping();
    EXPECT_EQ(stored.MainBackupList, QStringList({"Incremental)", full, inc1, inc2, subfolder(8, "Full")}));
    // A full copy resets the increment size to 0 and records its own size.
    EXPECT_EQ(stored.SizeOfAllIncrementsOrLastDifferentialCopy, 0);
    EXPECT_GT(stored.SizeOfLastFullBackup, 0);
    // One log file per run: four runs leave four files.
    EXPECT_EQ(QDir(GlobalOptions.Logging.PathForLogFiles + "/Docs job").entryList(QDir::Files).size(), 4);
}

// With 0, the first run is full anyway because there is no earlier copy, so it gives no message.
// Later runs get one because a count of 0 already reaches 0.
TEST_F(EngineTest, FullEveryZeroMakesEveryRunAFullCopy)
{
    ConfigureJob(*job, btInc, {sourceRoot + "/Docs/*"});
    job->Settings.Backup.PerformFullBackup_EveryCopies = 0;
    writeSource("Docs/a.txt");
    runBackup();
    EXPECT_FALSE(logHas("The number of incremental copies"));
    runBackup();
    runBackup();
    EXPECT_TRUE(logHas("The number of incremental copies (0) has reached the specified value (0). We need to "
                       "perform a full backup."));
    EXPECT_EQ(storedBookkeeping().MainBackupList, QStringList({"Incremental)", subfolder(5, "Full"),
                                                               subfolder(6, "Full"), subfolder(7, "Full")}));
    // A full copy copies everything again and records nothing as removed.
    EXPECT_EQ(readFile(storedPath(subfolder(7, "Full") + "/_rf.obl")), kMark + "Docs/a.txt\r\n");
    EXPECT_EQ(readFile(storedPath(subfolder(7, "Full") + "/_rrf.obl")), kMark);
}

// A second run that starts in the same second must not reuse the first run's folder; it gets its
// own name, given literally below.
TEST_F(EngineTest, TwoRunsInOneSecondGetTwoSubfolders)
{
    ConfigureJob(*job, btFull, {sourceRoot + "/Docs/*"});
    writeSource("Docs/a.txt");
    startBackup();
    waitUntilIdle();
    runBackup(); // the clock has not moved: same start second
    EXPECT_EQ(storedBookkeeping().MainBackupList,
              QStringList({"Full)", subfolder(5, "Full"), "2024-06-30 21;05;01 (Full)"}));
    EXPECT_EQ(readFile(storedPath("2024-06-30 21;05;01 (Full)/_rf.obl")), kMark + "Docs/a.txt\r\n");
}

class RetentionTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ConfigureJob(*job, btInc, {sourceRoot + "/Docs/*"});
        // Every second run is a full copy, and at most two full copies, each with its increments,
        // are kept.
        job->Settings.Backup.PerformFullBackup_EveryCopies = 1;
        job->Settings.Backup.NumberFullCopiesToKeep = 2;
        writeSource("Docs/a.txt");
        // Run 0 makes F1 because there is no earlier copy, run 1 makes I1, run 2 makes F2 because
        // one increment reaches 1, and run 3 makes I2. Each run stores its own number as a.txt's
        // content, which restoredA later reads back.
        for (int run = 0; run < 4; ++run) { // F1 I1 F2 I2
            writeSource("Docs/a.txt", QByteArray::number(run));
            runBackup();
        }
        EXPECT_EQ(storedBookkeeping().MainBackupList, QStringList({"Incremental)", F1, I1, F2, I2}));
    }
    // Named by the minute of runs 5 to 9; F3 is what the fifth run creates.
    const QString F1 = subfolder(5, "Full"), I1 = subfolder(6, "Incremental"), F2 = subfolder(7, "Full"),
                  I2 = subfolder(8, "Incremental"), F3 = subfolder(9, "Full");
};

TEST_F(RetentionTest, OldBackupsGoAfterTheNewFullCopy)
{
    // The fifth run makes F3. With three full copies and two to keep, F1 and its increment I1 are
    // deleted.
    runBackup();
    EXPECT_EQ(storedBookkeeping().MainBackupList, QStringList({"Incremental)", F2, I2, F3}));
    EXPECT_EQ(treeOf(backupRoot()).filter(QRegularExpression("^[^/]+/$")),
              QStringList({F2 + "/", I2 + "/", F3 + "/"}));
    const QStringList log = logLines();
    // Old backups are removed only after the new copy's catalogs are written, so a failure while
    // copying leaves them in place.
    const qsizetype catalogsAt = log.indexOf(QRegularExpression(".*: Copying the database files\\."));
    const qsizetype removalAt = log.indexOf(QRegularExpression(".*: Removing the old backups\\."));
    EXPECT_GT(catalogsAt, 0);
    EXPECT_GT(removalAt, catalogsAt);
    EXPECT_TRUE(logHas("Backup job \"Docs job\" is finished. Files copied: 1.")); // a full copy copies all
}

TEST_F(RetentionTest, RemovingBeforeTheRunLeavesOnlyTheKeptBackupsWhenTheRunFails)
{
    job->Settings.Backup.RemoveOldBackupsBeforeStartingNewBackup = true;
    writeSource("Docs/a.txt", "changed");
    // A file where the run's folder "Docs" must go: the storage refuses the copy into it.
    writeFile(storedPath(F3 + "/Docs"), "in the way");
    runBackup();
    // The removal comes before the failure, so F1 and I1 are already gone; F2 and I2 stay, which
    // means the unfinished run counted as one of the two kept copies.
    EXPECT_TRUE(job->LastJobResult.Cancelled);
    EXPECT_TRUE(logHas("The job will be cancelled because destination is not accepting the file."));
    EXPECT_FALSE(QFileInfo::exists(storedPath(F1)));
    EXPECT_FALSE(QFileInfo::exists(storedPath(I1)));
    EXPECT_TRUE(QFileInfo::exists(storedPath(F2)));
    EXPECT_TRUE(QFileInfo::exists(storedPath(I2)));
    // A cancelled run leaves its start flag behind.
    EXPECT_TRUE(QFileInfo::exists(storedPath("_startflag.obl")));
    const QStringList log = logLines();
    // Confirms the order: the removal is logged before any file copy.
    EXPECT_LT(log.indexOf(QRegularExpression(".*: Removing the old backups\\.")),
              log.indexOf(QRegularExpression(".*Copying the file: .*a\\.txt")));
}

// Parameter: whether old backups are removed before or after the run.
class MissingSourceRetentionTest : public RetentionTest, public ::testing::WithParamInterface<bool>
{
protected:
    // Restores the backup at position `point` (0 = F1, 3 = I2) and returns a.txt. A restore with
    // errors fails the test, not just a missing file.
    QByteArray restoredA(int point)
    {
        ScriptedRestoreUi ui;
        ui.outputFolder = makeFolder("restored");
        ui.point = point;
        EXPECT_TRUE(job->Restore(ui));
        waitUntilIdle();
        EXPECT_EQ(job->LastJobResult.ErrorsCount.load(), 0);
        return readFile(ui.outputFolder + "/Docs/a.txt");
    }
};

// The source gone for more runs than full copies are kept (an unplugged drive, a renamed folder): every
// good backup stays and can be restored; retention starts again once the source is back.
TEST_P(MissingSourceRetentionTest, AMissingSourceNeverCostsAGoodBackup)
{
    job->Settings.Backup.RemoveOldBackupsBeforeStartingNewBackup = GetParam();
    const QStringList good = {"Incremental)", F1, I1, F2, I2};
    // Renaming the only source away makes every later run find no source at all.
    ASSERT_TRUE(QDir().rename(sourceRoot + "/Docs", sourceRoot + "/Docs-unplugged"));
    // Three failing runs, more than the two kept full copies; each must leave the list untouched
    // whether removal comes before or after the run.
    for (int run = 0; run < 3; ++run) {
        runBackup();
        EXPECT_TRUE(logHas("ERROR: None of the sources exists, so nothing is backed up and the backups stay "
                           "as they are."))
            << logLines().join('\n').toStdString();
        EXPECT_TRUE(logHas("Backup job \"Docs job\" is finished with errors. Files copied: 0."));
        EXPECT_EQ(storedBookkeeping().MainBackupList, good);
    }
    // No subfolder is created for the failed runs.
    EXPECT_EQ(treeOf(backupRoot()).filter(QRegularExpression("^[^/]+/$")),
              QStringList({F1 + "/", I1 + "/", F2 + "/", I2 + "/"}));
    EXPECT_EQ(restoredA(0), "0");
    EXPECT_EQ(restoredA(3), "3");

    // Another source is there, this one is not: the run is a restore point, and the old ones stay.
    writeSource("Pics/p.jpg", "picture");
    job->Settings.Sources.List.append(sourceRoot + "/Pics/*");
    // Pics exists but Docs does not, so this run makes a full copy at minute 12. Runs 9 to 11 were
    // the failed ones.
    runBackup();
    EXPECT_TRUE(logHas("The old backups are kept because some sources are missing."));
    // Shadows the fixture's F3, which names minute 9, a minute used by a failed run.
    const QString F3 = subfolder(12, "Full");
    EXPECT_EQ(storedBookkeeping().MainBackupList, QStringList({"Incremental)", F1, I1, F2, I2, F3}));
    EXPECT_TRUE(QFileInfo::exists(storedPath(F1 + "/Docs/a.txt")));
    EXPECT_EQ(restoredA(3), "3") << "the missing source's last files are still a restore away";

    // Everything back: the retention keeps two full copies again.
    ASSERT_TRUE(QDir().rename(sourceRoot + "/Docs-unplugged", sourceRoot + "/Docs"));
    // With Docs back and no increment since F3, this run is an increment at minute 13. Retention
    // now counts three full copies, so F1 and I1 go.
    runBackup();
    EXPECT_EQ(storedBookkeeping().MainBackupList,
              QStringList({"Incremental)", F2, I2, F3, subfolder(13, "Incremental")}));
    EXPECT_FALSE(QFileInfo::exists(storedPath(F1)));
}

// Names each instance by when old backups are removed.
INSTANTIATE_TEST_SUITE_P(RemovalTime, MissingSourceRetentionTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "BeforeTheRun" : "AfterTheRun"; });

// Names each instance by its destination.
INSTANTIATE_TEST_SUITE_P(Destinations, CadenceTest, ::testing::Values(Destination::Local, Destination::Smb),
                         [](const auto& info) { return info.param == Destination::Local ? "Local" : "Smb"; });
} // namespace
