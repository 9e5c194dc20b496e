// zorvanbackup-cli remove --with-backups on a drive image job: the job's own removal hands the deletion
// of every version to the image tool; a removal that cannot happen is reported as the files job's is.
#include "DriveImageTestSupport.h"

#include "base/Clock.h"
#include "cli/CliApp.h"
#include "jobs/JobCatalogue.h"
#include "platform/desktop/StandardFolders.h"
#include "platform/process/JobRunLock.h"
#include "support/CliRunner.h"

#include <QDir>
#include <QFileInfo>

namespace {

class CliImageRemoveTest : public DriveImageTest
{
protected:
    void SetUp() override
    {
        DriveImageTest::SetUp();
        // When the base fixture skipped or failed, no volume is made and the test body ends at its
        // own first failing step.
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir(StandardFolders::applicationDataFolder()).removeRecursively();
        QDir().mkpath(StandardFolders::applicationDataFolder());
        // Each test gets a fresh 2 MiB volume and an empty application data folder.
        volume = makeVolume("cli.img", 2 << 20, 31);
    }
    // Creates the job from the command line and backs it up `runs` times.
    void createAndBackUp(const QString& name, const QStringList& extra, int runs)
    {
        // Any extra options, such as --keep-versions, are appended after the options every image
        // job needs.
        const CliRun created = RunCli(QStringList{"create", name, "--kind", "image", "--dest",
                                                  job->DestinationPath, "--volume", volume} +
                                      extra);
        ASSERT_EQ(created.code, CliApp::kOk) << created.err.toStdString();
        for (int run = 0; run < runs; ++run) {
            const CliRun backup = RunCli({"backup", name});
            ASSERT_EQ(backup.code, CliApp::kOk) << backup.out.toStdString() << backup.err.toStdString();
            // Each backup is followed by one minute on the test clock, so successive runs are a
            // minute apart.
            Clock::advanceTestTime(60 * 1000);
        }
    }
    static bool inCatalogue(const QString& name)
    {
        // A catalogue loaded anew from the files shows what the removal saved, not any state held
        // in memory.
        TJobCatalogue jobs;
        jobs.LoadJobsListAndJobs();
        return jobs.indexOfName(name) >= 0;
    }

    QString volume;
};

TEST_F(CliImageRemoveTest, WithBackupsTheToolDeletesEveryVersion)
{
    // Two runs with "keep 3" leave both versions in place and start two clean-up commands.
    createAndBackUp("Nightly image", {"--keep-versions", "3"}, 2);
    ASSERT_EQ(versionsOn(drive).size(), 2);
    // The clean-up commands of the two runs (keep 3) have been started.
    ASSERT_TRUE(waitFor([&] { return elevatedCommands().size() == 2; }));

    // The name is given in lower case and still matches "Nightly image".
    const CliRun removed = RunCli({"remove", "nightly image", "--with-backups"});
    EXPECT_EQ(removed.code, CliApp::kOk) << removed.err.toStdString();
    EXPECT_TRUE(
        removed.out.contains("The backup folder has been removed successfully on the storage device."))
        << removed.out.toStdString();
    EXPECT_TRUE(removed.out.contains("Job is removed."));
    EXPECT_FALSE(QFileInfo::exists(job->DestinationPath + "/Nightly image.kxj"));
    EXPECT_FALSE(QFileInfo::exists(LocalJobFilePath("Nightly image")));
    EXPECT_FALSE(inCatalogue("Nightly image"));
    EXPECT_TRUE(waitFor([&] { return versionsOn(drive).isEmpty(); }));
    // The removal's own command asks the tool to keep 0 versions, which deletes all of them.
    EXPECT_TRUE(elevatedCommands().last().endsWith(" delete backup -backuptarget:" + drive +
                                                   " -keepversions:0 -quiet"))
        << elevatedCommands().join('\n').toStdString();
}

TEST_F(CliImageRemoveTest, RemovalThatCannotDeleteTheVersionsIsAnErrorAndTheJobStillGoes)
{
    // The start of the message shown when the versions cannot be deleted on removal.
    const QString failed = "Unable to remove the backup folder.\n\n"
                           "Make sure the storage device is connected. Then remove it manually";
    // Without a number of versions to keep, the job's removal leaves the versions alone.
    createAndBackUp("Kept", {}, 1);
    CliRun removed = RunCli({"remove", "Kept", "--with-backups"});
    // The run ends with errors, but the job is still gone from the catalogue and from its local
    // file.
    EXPECT_EQ(removed.code, CliApp::kFinishedWithErrors);
    EXPECT_TRUE(removed.err.contains(failed)) << removed.err.toStdString();
    EXPECT_TRUE(removed.err.contains("its image versions are left on the storage"));
    EXPECT_FALSE(inCatalogue("Kept"));
    EXPECT_FALSE(QFileInfo::exists(LocalJobFilePath("Kept")));

    // A storage folder that is gone: nothing is handed to the tool.
    createAndBackUp("Unplugged", {"--keep-versions", "2"}, 1);
    ASSERT_TRUE(waitFor([&] { return elevatedCommands().size() == 1; }));
    // The destination folder is deleted, but the versions are read from the drive itself: "Kept"
    // left one and "Unplugged" left one, which is the two counted below.
    ASSERT_TRUE(QDir(job->DestinationPath).removeRecursively());
    removed = RunCli({"remove", "Unplugged", "--with-backups"});
    EXPECT_EQ(removed.code, CliApp::kFinishedWithErrors);
    EXPECT_TRUE(removed.err.contains(failed)) << removed.err.toStdString();
    EXPECT_FALSE(removed.err.contains("left on the storage"));
    EXPECT_FALSE(inCatalogue("Unplugged"));
    // The count stays at the one clean-up command from the backup, so the removal started no
    // delete command.
    EXPECT_EQ(elevatedCommands().size(), 1);
    EXPECT_EQ(versionsOn(drive).size(), 2);
}

TEST_F(CliImageRemoveTest, RunningJobIsNeitherRemovedNorCleaned)
{
    createAndBackUp("Busy", {"--keep-versions", "2"}, 1);
    // Holding the run lock stands for a run of the job elsewhere. The removal is cancelled and
    // leaves the job, its remote job file and its single version as they were.
    TJobRunLock run(FoldJobName("Busy"));
    ASSERT_TRUE(run.tryLock());
    const CliRun removed = RunCli({"remove", "Busy", "--with-backups"});
    EXPECT_EQ(removed.code, CliApp::kCancelled);
    EXPECT_TRUE(removed.err.contains("Busy: Job is currently running.")) << removed.err.toStdString();
    EXPECT_TRUE(inCatalogue("Busy"));
    EXPECT_TRUE(QFileInfo::exists(job->DestinationPath + "/Busy.kxj"));
    EXPECT_EQ(versionsOn(drive).size(), 1);
}

} // namespace
