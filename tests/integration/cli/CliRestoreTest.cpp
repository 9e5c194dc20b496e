// zorvanbackup-cli points, restore and import, run in this process with their output in buffers, and
// once as the real program.
#include "support/RestoreTestSupport.h"

#include "cli/CliApp.h"
#include "jobs/JobCatalogue.h"
#include "platform/desktop/StandardFolders.h"
#include "platform/process/JobRunLock.h"
#include "support/TestEnvironment.h"

#include "support/CliRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace TestEnvironment;

namespace {
// Point labels in folder form, with semicolons where the times have colons; the points command
// prints them with colons, as "2024-06-30 21:05:00 (Full)".
const QString F1 = "2024-06-30 21;05;00 (Full)";
const QString I1 = "2024-06-30 21;06;00 (Incremental)";

// Runs the command line inside this process and returns its exit code together with what it wrote
// to out and err, which the tests check.
CliRun runCli(const QStringList& args)
{
    return RunCli(args);
}

class CliRestoreTest : public RestoreTest
{
protected:
    // Each test starts with a job that has two points: a full one holding "alpha" and an
    // incremental one holding "alpha 2" for the same file.
    void SetUp() override
    {
        RestoreTest::SetUp();
        // Emptying the application data folder first keeps jobs and job lists left by an earlier
        // test out of the catalogue that the command line loads.
        QDir(StandardFolders::applicationDataFolder()).removeRecursively();
        QDir().mkpath(StandardFolders::applicationDataFolder());
        // Because the two points differ, a restore of the latest point must give "alpha 2", and a
        // restore of index 0 must give "alpha".
        writePoint({F1, {{"Docs/a.txt", "alpha"}}, {"Docs"}, {}, {}});
        writePoint({I1, {{"Docs/a.txt", "alpha 2"}}, {}, {}, {}});
        writeRemoteJobFile({"Incremental)", F1, I1});
        saveJob();
    }

    // Writes the local job file and a jobs list that names only this job, so the next command-line
    // run finds it. Tests call this again after they change the job, so the run sees the change.
    void saveJob()
    {
        ASSERT_TRUE(job->SaveLocalJobFile(LocalJobFilePath(job->stJobName)));
        writeFile(JobsListFilePath(), "\xEF\xBB\xBF" + job->stJobName.toUtf8() + "\r\n");
    }
};

TEST_F(CliRestoreTest, PointsListsTheLabelsWithTheIndexRestoreTakes)
{
    // The name differs from "Docs job" only in letter case and still matches.
    const CliRun run = runCli({"points", "docs JOB"});
    EXPECT_EQ(run.code, CliApp::kOk) << run.err.toStdString();
    EXPECT_EQ(run.out, "0  2024-06-30 21:05:00 (Full)\n1  2024-06-30 21:06:00 (Incremental)\n");
    // Listing the points leaves no copy of the job file behind in the cache's temporary folder.
    EXPECT_FALSE(QFileInfo::exists(StandardFolders::cacheFolder() + "/ZorvanBackupTmp/Docs job.kxj"));

    // A job name that is not in the catalogue is a usage error, and so is a missing name.
    EXPECT_EQ(runCli({"points", "Nobody"}).code, CliApp::kUsage);
    EXPECT_EQ(runCli({"points"}).code, CliApp::kUsage);

    // When the job and the remote job file are switched to mirror, points still ends with kOk and
    // only says that the backup has no points.
    job->Settings.Backup.BackupType = btSync;
    writeRemoteJobFile({"Syncronization)"}, {}, {});
    const CliRun mirror = runCli({"points", "Docs job"});
    EXPECT_EQ(mirror.code, CliApp::kOk);
    EXPECT_TRUE(mirror.out.startsWith("The backup is a mirror: it has no restore points."))
        << mirror.out.toStdString();

    // With the job file gone from the backup, points cannot read the backup and ends as cancelled,
    // not as a usage error.
    QFile::remove(backupRoot() + ".kxj");
    const CliRun missing = runCli({"points", "Docs job"});
    EXPECT_EQ(missing.code, CliApp::kCancelled);
    EXPECT_TRUE(
        missing.err.contains("Unable to copy the job file \"Docs job.kxj\" from the backup directory."));
}

TEST_F(CliRestoreTest, RestoreTakesTheLatestPointOrTheOneAskedFor)
{
    const QString latest = root() + "/restored/latest"; // made when missing
    // No --point option means the latest point, so the incremental point's "alpha 2" comes back.
    CliRun run = runCli({"restore", "Docs job", "--to", latest});
    EXPECT_EQ(run.code, CliApp::kOk) << run.err.toStdString() << run.out.toStdString();
    EXPECT_EQ(readFile(latest + "/Docs/a.txt"), "alpha 2");
    EXPECT_TRUE(run.out.contains("Restore job \"Docs job\" is finished.")) << run.out.toStdString();

    const QString first = freshOutput();
    // Index 0 is the index that points printed for the full point.
    run = runCli({"restore", "Docs job", "--to", first, "--point", "0"});
    EXPECT_EQ(run.code, CliApp::kOk);
    EXPECT_EQ(readFile(first + "/Docs/a.txt"), "alpha");
    // The job's history and log list were saved by the run.
    TJob_FilesAndFolders saved("Docs job");
    ASSERT_TRUE(saved.LoadLocalJobFile(LocalJobFilePath("Docs job")));
    // The two restore runs above leave two entries in the log list.
    EXPECT_EQ(saved.LogList.size(), 2);
}

TEST_F(CliRestoreTest, ExitCodesOfTheRestore)
{
    const QString out = freshOutput();
    // Only indexes 0 and 1 exist, so index 7 is refused as a usage error before anything is
    // restored.
    CliRun run = runCli({"restore", "Docs job", "--to", out, "--point", "7"});
    EXPECT_EQ(run.code, CliApp::kUsage);
    EXPECT_TRUE(run.err.contains("no restore point 7")) << run.err.toStdString();
    // Missing --to, a --point that is not a number, and --point given together with --latest are
    // each usage errors.
    EXPECT_EQ(runCli({"restore", "Docs job"}).code, CliApp::kUsage);
    EXPECT_EQ(runCli({"restore", "Docs job", "--to", out, "--point", "x"}).code, CliApp::kUsage);
    EXPECT_EQ(runCli({"restore", "Docs job", "--to", out, "--point", "0", "--latest"}).code, CliApp::kUsage);
    EXPECT_EQ(runCli({"restore", "Nobody", "--to", out}).code, CliApp::kUsage);

    // A refused hostile entry: finished with errors.
    ASSERT_TRUE(WriteCatalogFileFor(I1, "_rf.obl", {"Docs/a.txt", "../evil.txt"}));
    // The newest point's catalogue now holds an entry that climbs out of the target with "..". The
    // run still finishes, but the result is "finished with errors" rather than "cancelled".
    EXPECT_EQ(runCli({"restore", "Docs job", "--to", out}).code, CliApp::kFinishedWithErrors);

    // The job runs elsewhere.
    {
        // The lock is taken under the folded name, the same one the command line folds "Docs job"
        // to. Both restore and points are refused while it is held.
        TJobRunLock other(FoldJobName("Docs job"));
        ASSERT_TRUE(other.tryLock());
        run = runCli({"restore", "Docs job", "--to", out});
        EXPECT_EQ(run.code, CliApp::kCancelled);
        EXPECT_TRUE(run.err.contains("Docs job: Job is currently running.")) << run.err.toStdString();
        EXPECT_EQ(runCli({"points", "Docs job"}).code, CliApp::kCancelled);
    }

    // The storage is gone.
    job->DestinationPath = destinationFolder + "/unplugged";
    saveJob();
    run = runCli({"restore", "Docs job", "--to", out});
    EXPECT_EQ(run.code, CliApp::kCancelled);
    EXPECT_TRUE(run.err.contains("Unable to connect to the backup storage.")) << run.err.toStdString();

    // A mirror job takes no point.
    job->Settings.Backup.BackupType = btSync;
    saveJob();
    // The storage is still unreachable from the step above, yet the answer is a usage error. So a
    // --point given for a mirror is refused before any connection is tried.
    EXPECT_EQ(runCli({"restore", "Docs job", "--to", out, "--point", "0"}).code, CliApp::kUsage);
}

TEST_F(CliRestoreTest, ImportAddsTheJobOnce)
{
    // The job inside the file is called "x", but the import names it after the file: "Weekly".
    TJob_FilesAndFolders other("x");
    other.DestinationPath = destinationFolder;
    other.Settings.Sources.List = {"/srv/data/*"};
    other.SaveRemoteJobFile(destinationFolder + "/Weekly.kxj", TRemoteBookkeeping());

    CliRun run = runCli({"import", destinationFolder + "/Weekly.kxj"});
    EXPECT_EQ(run.code, CliApp::kOk) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Job \"Weekly\" is imported")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("Job is open: \"Weekly\".")) << run.err.toStdString();
    // The imported job shows up in the catalogue that a separate list run loads.
    EXPECT_TRUE(runCli({"list"}).out.contains("Weekly"));

    // Importing the same file a second time clashes with the job the first import added.
    run = runCli({"import", destinationFolder + "/Weekly.kxj"});
    EXPECT_EQ(run.code, CliApp::kUsage);
    EXPECT_TRUE(run.err.contains("Job \"Weekly\" already exists. Please specify another name."));
    // A file with the wrong extension is a usage error, while a missing file with the right
    // extension ends as finished with errors.
    EXPECT_EQ(runCli({"import", destinationFolder + "/Weekly.obd"}).code, CliApp::kUsage);
    EXPECT_EQ(runCli({"import", destinationFolder + "/Missing.kxj"}).code, CliApp::kFinishedWithErrors);
}

TEST_F(CliRestoreTest, TheProgramRestoresAndReportsThroughItsExitCode)
{
    const QString out = freshOutput();
    // Starts the built program as its own process, so the exit code passes through the operating
    // system instead of a buffer.
    QProcess cli;
    cli.start(QStringLiteral(ZORVAN_BIN_DIR) + "/zorvanbackup-cli",
              {"restore", "Docs job", "--to", out, "--point", "0"});
    // The run gets up to 60 seconds to finish.
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(readFile(out + "/Docs/a.txt"), "alpha");
}

} // namespace
