// Drive image runs end to end: the job starts the real image tool on file-backed volumes, reads its
// output, cleans up versions, stops it on cancel, and writes its logs and files.
#include "DriveImageTestSupport.h"

#include "events/EventsLog.h"
#include "jobs/JobPaths.h"
#include "platform/fs/FileSystemIdentity.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/mount.h>
#include <unistd.h>

using namespace TestEnvironment;

namespace {

// The built tool's full path; the elevated commands the job starts are expected to name this same
// path.
const QString kTool = QStringLiteral(ZORVAN_BIN_DIR "/zorvan-imagetool");

// Lets other users pass through the test's private folders down to `folder`.
void openFoldersDownTo(const QString& folder)
{
    // Walks from the folder up through its parents while they stay inside the test work folder,
    // adding execute-for-others to each one. For top/a/b that is b and then a; top itself is not
    // changed. A folder that does not exist has an empty canonical path, so nothing is changed.
    const QString top = QDir(ZORVAN_TEST_WORK_DIR).canonicalPath();
    for (QString at = QDir(folder).canonicalPath(); at.startsWith(top + '/'); at = QFileInfo(at).path())
        QFile::setPermissions(at, QFile::permissions(at) | QFile::ExeOther);
}

QStringList errorLines(const QStringList& log)
{
    // Case-sensitive match anywhere in the line.
    return log.filter("ERROR");
}

} // namespace

TEST_F(DriveImageTest, TwoBackupsKeepTheNewestVersionWhichRecoversByteForByte)
{
    // Two volumes of 6 MiB and 3 MiB; the second has a blank in its name, so paths with spaces
    // reach the tool too.
    const QString first = makeVolume("first.img", 6 << 20, 1);
    const QString second = makeVolume("second volume.img", 3 << 20, 2);
    job->Settings.SourceDrivesList = {first, second};
    job->Settings.AutocleanOldBackups = true;
    // Keep only the newest version after each backup.
    job->Settings.NumberOfBackupVersionsToKeep = "1";
    // Clears earlier events so the count below covers this run alone.
    EventsQueue().takeAll();

    runBackup();
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0) << logLines().join('\n').toStdString();
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    const QStringList firstVersions = versionsOn(drive);
    ASSERT_EQ(firstVersions.size(), 1) << logLines().join(QChar(10)).toStdString();
    // The clean-up went through the elevation command, with the variant that ran the backup.
    const QString deleteCommand = kTool + " delete backup -backuptarget:" + drive + " -keepversions:1 -quiet";
    // The clean-up is started in the background, so the test waits for it to show up.
    ASSERT_TRUE(waitFor([&] { return !elevatedCommands().filter(deleteCommand).isEmpty(); }));
    EXPECT_TRUE(elevatedCommands().first().endsWith(deleteCommand));
    // The run's own files: the remote job file beside the backups, the log file, the history.
    EXPECT_TRUE(QFileInfo::exists(drive + "/Backups/Image job.kxj"));
    const QStringList logFiles = QDir(JobLogFolder(*job)).entryList({"*.txt"});
    ASSERT_EQ(logFiles.size(), 1);
    // The log list holds the log file's name without ".txt".
    EXPECT_EQ(job->LogList.snapshot(), QStringList{logFiles.first().chopped(4)});
    EXPECT_TRUE(QFileInfo::exists(LocalJobFilePath("Image job")));
    EXPECT_TRUE(job->BackupHistory.last().endsWith("Starting the backup."));
    const QStringList events = EventsQueue().takeAll();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events.first().endsWith("Starting the \"Image job\" backup."));
    // The log: separator, the tool's status lines as they stand, no banner, no progress, an empty closing
    // line.
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains("-----------------------------"));
    EXPECT_TRUE(log.filter("Copyright").isEmpty());
    EXPECT_TRUE(log.filter(", copied (").isEmpty());
    EXPECT_TRUE(log.contains("The backup operation successfully completed."));
    // An empty line in the log stands for the closing line.
    EXPECT_TRUE(log.contains(QString()));
    EXPECT_TRUE(errorLines(log).isEmpty());

    scribble(first, 1 << 20, 4096, 9); // into the hole: the second version differs
    runBackup();
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0) << logLines().join('\n').toStdString();
    // The second clean-up removes the older version and brings the count back to one.
    ASSERT_TRUE(waitFor([&] { return elevatedCommands().size() == 2 && versionsOn(drive).size() == 1; }))
        << versionsOn(drive).join(", ").toStdString();
    const QString newest = versionsOn(drive).first();
    // The newer version's name compares greater, as a string, than the first one.
    EXPECT_GT(newest, firstVersions.first());

    // Each volume is recovered from the newest version and compared with its current content,
    // which includes the write made before the second run.
    for (const QString& volume : {first, second}) {
        SCOPED_TRACE(volume.toStdString());
        const QString recovered = volumes + "/recovered.img";
        // The target from the previous volume is removed, so each recovery writes a fresh file.
        QFile::remove(recovered);
        const ToolResult recovery =
            runTool({"start", "recovery", "-version:" + newest, "-items:" + volume, "-backupTarget:" + drive,
                     "-recoveryTarget:" + recovered, "-quiet"});
        ASSERT_EQ(recovery.exitCode, 0) << recovery.output.toStdString();
        EXPECT_TRUE(readFile(recovered) == readFile(volume));
    }
}

TEST_F(DriveImageTest, CancelInTheMiddleStopsTheToolAndLeavesNoVersion)
{
    // Large enough that the tool is still at work when the run is cancelled.
    const QString volume = volumes + "/large.img";
    {
        QFile file(volume);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    scribble(volume, 0, 512 << 20, 3);
    job->Settings.SourceDrivesList = {volume};
    job->Settings.AutocleanOldBackups = true;
    EventsQueue().takeAll();

    // Backup() only starts the run; the wait makes sure the cancel lands while the tool reports
    // progress strictly between 0 and 100.
    ASSERT_TRUE(job->Backup());
    ASSERT_TRUE(waitFor([&] {
        const int progress = job->CurrentFileOperationProgress;
        return progress > 0 && progress < 100;
    })) << logLines().join('\n').toStdString();
    EXPECT_EQ(job->CurrentFileOperationPath.get(), "Creating a backup of volume " + volume);
    job->Cancel();
    waitUntilIdle();

    EXPECT_TRUE(job->LastJobResult.Cancelled);
    const QStringList commands = elevatedCommands();
    // The only elevated command is the stop; with the run cancelled, no delete is sent.
    ASSERT_EQ(commands.size(), 1);
    EXPECT_TRUE(commands.first().endsWith(kTool + " stop job -quiet"));
    // The run waited for the tool: the unfinished version is gone, and nothing was cleaned up.
    EXPECT_TRUE(versionsOn(drive).isEmpty());
    EXPECT_TRUE(partialVersionsOn(drive).isEmpty());
    // A cancelled run writes no remote job file beside the backups.
    EXPECT_FALSE(QFileInfo::exists(drive + "/Backups/Image job.kxj"));
    EXPECT_EQ(logLinesWith("Backup is cancelled.").size(), 1);
    EXPECT_TRUE(job->BackupHistory.last().endsWith("Backup is cancelled."));
    EXPECT_FALSE(EventsQueue().takeAll().filter("\"Image job\" backup is cancelled.").isEmpty());
    // The cancelled run still leaves one log file.
    EXPECT_EQ(QDir(JobLogFolder(*job)).entryList({"*.txt"}).size(), 1);
}

TEST_F(DriveImageTest, RunCancelledBeforeTheToolStartsSendsNoStopCommand)
{
    job->Settings.SourceDrivesList = {makeVolume("a.img", 1 << 20, 4)};
    // The options are prepared by hand, and the status is set to cancelling before BackupInThread.
    // That call returns only when the run is over, so the job is idle right after it.
    job->OptionsToJobOptions();
    job->JobStatus = jsCancelling;
    job->BackupInThread();

    EXPECT_TRUE(job->isIdle());
    EXPECT_TRUE(job->LastJobResult.Cancelled);
    EXPECT_TRUE(elevatedCommands().isEmpty());
    EXPECT_TRUE(versionsOn(drive).isEmpty());
    EXPECT_EQ(QDir(JobLogFolder(*job)).entryList({"*.txt"}).size(), 1);
}

TEST_F(DriveImageTest, TargetTooSmallIsOneCountedErrorAndNoCleanUp)
{
    const QString small = mountDrive("small drive", 1);
    // An empty path means the small drive could not be mounted.
    ASSERT_FALSE(small.isEmpty());
    job->DestinationPath = small;
    const QString volume = volumes + "/random.img";
    {
        QFile file(volume);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    scribble(volume, 0, 3 << 20, 5);
    job->Settings.SourceDrivesList = {volume};
    job->Settings.AutocleanOldBackups = true;

    runBackup();
    // Lack of space counts as exactly one error and is not treated as a cancel.
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    const QStringList errors = errorLines(logLines());
    ASSERT_EQ(errors.size(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(
        errors.first().contains(": ERROR:There is not enough free space on the backup storage location"));
    EXPECT_TRUE(elevatedCommands().isEmpty()); // an error holds the clean-up back
    EXPECT_TRUE(versionsOn(small).isEmpty());
    EXPECT_TRUE(partialVersionsOn(small).isEmpty());
}

TEST_F(DriveImageTest, UnreadableVolumeGivesExactlyOneErrorLine)
{
    const QString volume = makeVolume("secret.img", 1 << 20, 6);
    QFile::setPermissions(volume, QFile::ReadOwner | QFile::WriteOwner);
    // Root can read the owner-only file, so a wrapper found first in PATH runs the real tool under
    // another user and group, with no extra groups.
    if (::geteuid() == 0) {
        // Root reads every file: the tool found first in PATH runs it without rights.
        openFoldersDownTo(drive);
        openFoldersDownTo(volumes);
        const QString wrapperFolder = makeFolder("unprivileged tool");
        const QString wrapper = wrapperFolder + "/zorvan-imagetool";
        writeFile(wrapper, "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                               kTool.toUtf8() + "' \"$@\"\n");
        QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::ExeOwner);
        qputenv("PATH", (wrapperFolder + ':' + qEnvironmentVariable("PATH")).toUtf8());
    }
    job->Settings.SourceDrivesList = {volume};

    runBackup();
    if (::geteuid() == 0)
        qputenv("PATH", qEnvironmentVariable("PATH").section(':', 1).toUtf8());
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    const QStringList errors = errorLines(logLines());
    ASSERT_EQ(errors.size(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(errors.first().endsWith(": ERROR: For system backup you must run the application as admin."))
        << logLines().join(QChar(10)).toStdString();
    // Only the one rewritten error reaches the log, not the tool's "Access denied" text.
    EXPECT_TRUE(logLines().filter("Access denied").isEmpty());
    EXPECT_TRUE(versionsOn(drive).isEmpty());
}

TEST_F(DriveImageTest, RemoveHandsTheDeletionOfEveryVersionToTheTool)
{
    job->Settings.SourceDrivesList = {makeVolume("a.img", 1 << 20, 7)};
    job->Settings.AutocleanOldBackups = true;
    // Keeping 5 versions means the two runs keep both versions while each still starts a clean-up
    // command.
    job->Settings.NumberOfBackupVersionsToKeep = "5";
    runBackup();
    runBackup();
    ASSERT_EQ(versionsOn(drive).size(), 2);
    ASSERT_TRUE(waitFor([&] { return elevatedCommands().size() == 2; }));

    // Remove() returns once the deletion is handed over; the versions vanish later, so the test
    // waits for that.
    EXPECT_TRUE(job->Remove());
    EXPECT_EQ(job->JobOperation.load(), joRemove);
    EXPECT_FALSE(QFileInfo::exists(drive + "/Backups/Image job.kxj"));
    EXPECT_TRUE(waitFor([&] { return versionsOn(drive).isEmpty(); }));
    EXPECT_TRUE(elevatedCommands().last().endsWith(kTool + " delete backup -backuptarget:" + drive +
                                                   " -keepversions:0 -quiet"));
}

TEST_F(DriveImageTest, UnreachableStorageEndsTheRunAsCancelledWithoutStartingTheTool)
{
    // A destination folder that does not exist ends the run as cancelled before the tool is
    // started.
    job->DestinationPath = drive + "/missing folder";
    job->Settings.SourceDrivesList = {makeVolume("a.img", 1 << 20, 8)};
    EventsQueue().takeAll();
    runBackup();

    EXPECT_TRUE(job->LastJobResult.Cancelled);
    EXPECT_TRUE(versionsOn(drive).isEmpty());
    EXPECT_TRUE(
        job->BackupHistory.last().contains("Backup is cancelled. ERROR: The directory does not exist:"));
    EXPECT_FALSE(EventsQueue().takeAll().filter("\"Image job\" backup is cancelled: ERROR:").isEmpty());
    // The cancelled run still writes one log file.
    EXPECT_EQ(QDir(JobLogFolder(*job)).entryList({"*.txt"}).size(), 1);
}

// Another drive mounted where the drive of the earlier versions was: the tool is not started on it
// until the new drive is accepted on purpose.
TEST_F(DriveImageTest, AnotherDriveAtTheMountPointIsRefusedUntilAccepted)
{
    job->Settings.SourceDrivesList = {makeVolume("a.img", 1 << 20, 9)};
    runBackup();
    ASSERT_EQ(versionsOn(drive).size(), 1) << logLines().join('\n').toStdString();
    const qsizetype commands = elevatedCommands().size();
    ::umount2(QFile::encodeName(drive).constData(), MNT_DETACH);
    TmpfsMount other(drive, "zorvan-other-drive", 64);
    ASSERT_TRUE(other.mounted());
    int error = 0;
    // The refusal depends on telling one file system from another; where the kernel gives no
    // identifier, the test is skipped.
    ZORVAN_SKIP_UNLESS(
        !FileSystemIdentityOf(drive, error).FileSystemId.isEmpty(),
        "this kernel tells one RAM disk from the next only by a device number it hands out again");
    // The destination folder is made again on the new drive, so the refusal can only come from the
    // drive's identity and not from a missing folder.
    QDir().mkpath(job->DestinationPath);

    runBackup();
    EXPECT_TRUE(job->LastJobResult.Cancelled);
    const QStringList errors = errorLines(logLines());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains("Found: zorvan-other-drive (tmpfs")) << errors.first().toStdString();
    // No new elevated command was started, so the tool never ran on the unaccepted drive.
    EXPECT_EQ(elevatedCommands().size(), commands);
    EXPECT_TRUE(versionsOn(drive).isEmpty());

    // Once the new drive is accepted, the same run creates a version on it.
    job->AcceptNewDestination = true;
    runBackup();
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    EXPECT_EQ(versionsOn(drive).size(), 1) << logLines().join('\n').toStdString();
}

TEST_F(DriveImageTest, ToolThatFailsIsAnErrorWhetherOrNotItSaysSo)
{
    // Stand-ins found first in PATH for the two ways a tool can fail: with its error line as the very
    // last thing it writes, and by being killed without a word.
    struct Case
    {
        const char* name;
        QByteArray script;
        const char* errorLine;
    };
    // One script writes its error as its last line and exits with 1; the other kills itself with
    // SIGKILL without a word, which the job reports as signal 9.
    const Case cases[] = {
        {"last line",
         "echo 'Retrieving volume information...'\necho 'ERROR The volume cannot be read.'\nexit 1\n",
         ": ERROR: The volume cannot be read."},
        {"killed", "echo 'Retrieving volume information...'\nkill -KILL $$\n",
         ": ERROR: The backup tool ended without completing the backup (exit code signal 9)."},
    };
    // The original PATH is kept so it can be restored right after each run.
    const QString path = qEnvironmentVariable("PATH");
    job->Settings.SourceDrivesList = {makeVolume("a.img", 1 << 20, 9)};
    job->Settings.AutocleanOldBackups = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = makeFolder("failing tool");
        writeFile(folder + "/zorvan-imagetool", "#!/bin/sh\n" + c.script);
        QFile::setPermissions(folder + "/zorvan-imagetool", QFile::ReadOwner | QFile::ExeOwner);
        // Puts the failing script in front of the real tool in PATH for this run only.
        qputenv("PATH", (folder + ':' + path).toUtf8());
        runBackup();
        qputenv("PATH", path.toUtf8());

        // Each failure counts as one error and is not treated as a cancel.
        EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
        EXPECT_FALSE(job->LastJobResult.Cancelled);
        const QStringList errors = errorLines(logLines());
        ASSERT_EQ(errors.size(), 1) << logLines().join('\n').toStdString();
        EXPECT_TRUE(errors.first().endsWith(c.errorLine)) << errors.first().toStdString();
        // The script's line before the failure reaches the log unchanged.
        EXPECT_TRUE(logLines().contains("Retrieving volume information..."));
        EXPECT_TRUE(elevatedCommands().isEmpty()); // no clean-up after a failed run
    }
}
