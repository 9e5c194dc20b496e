// Recovering a drive image job's volume: the command line the guidance shows for a live system, the
// recovery that runs at once for a volume the system does not use, and the targets it refuses.
#include "DriveImageTestSupport.h"

#include "driveimage/DriveImageRecovery.h"
#include "events/EventsLog.h"
#include "platform/fs/MountTable.h"
#include "support/LoopVolume.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSysInfo>

using namespace TestEnvironment;
using namespace DriveImageRecovery;

namespace {

class DriveImageRecoveryTest : public DriveImageTest
{
protected:
    // Reads the job's versions through the module under test. A failed read is recorded as a test
    // failure, and whatever was found is still returned.
    QList<TImageVersionInfo> versions()
    {
        QList<TImageVersionInfo> found;
        QString error;
        EXPECT_TRUE(ReadVersions(*job, found, error)) << error.toStdString();
        return found;
    }
};

TEST_F(DriveImageRecoveryTest, RecoverNowWritesTheChosenVersionBackByteForByte)
{
    // The volume is 5 MiB, the size the description check below expects.
    const QString volume = makeVolume("data volume.img", 5 << 20, 3);
    job->Settings.SourceDrivesList = {volume};
    runBackup();
    ASSERT_EQ(job->LastJobResult.ErrorsCount, 0) << logLines().join('\n').toStdString();
    // The content after the first backup, which a recovery of that version must give back.
    const QByteArray first = readFile(volume);
    scribble(volume, 1 << 20, 64 << 10, 7);
    runBackup();
    ASSERT_EQ(job->LastJobResult.ErrorsCount, 0) << logLines().join('\n').toStdString();

    const QList<TImageVersionInfo> listed = versions();
    ASSERT_EQ(listed.size(), 2);
    // listed[0] is the first backup's version: recovering it below brings back `first`.
    EXPECT_TRUE(listed[0].Volumes.startsWith(volume + " (")) << listed[0].Volumes.toStdString();
    EXPECT_NE(listed[0].Identifier, listed[1].Identifier);

    // The volume changes again; the second-newest version puts the first state back.
    scribble(volume, 0, 2 << 20, 11);
    // The mount table is read once and handed to every check, so all of them judge the same system
    // state.
    const TMountTable mounts = TMountTable::FromSystem();
    EXPECT_TRUE(CanRecoverNow(volume, mounts));
    EXPECT_EQ(TargetRefusal(*job, volume, mounts), QString());
    // The description is the path followed by the size in the system locale's format, for example
    // "… (5.00 MiB)" for 5 << 20 bytes.
    EXPECT_EQ(TargetDescription(volume), volume + " (" + QLocale::system().formattedDataSize(5 << 20) + ")");
    // Clearing the queue first leaves only this recovery's events to be counted.
    EventsQueue().takeAll();
    // The fields are the version, the volume it was taken from, and the target; here the target is
    // the volume file itself.
    ASSERT_TRUE(StartRecovery(*job, {listed[0].Identifier, volume, volume}));
    // The recovery runs in the background, so the job already shows a running restore when the
    // call returns.
    EXPECT_EQ(job->JobStatus.load(), jsRunning);
    EXPECT_EQ(job->JobOperation.load(), joRestore);
    EXPECT_FALSE(StartRecovery(*job, {listed[0].Identifier, volume, volume})) << "one run at a time";
    waitUntilIdle();
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0) << logLines().join('\n').toStdString();
    EXPECT_TRUE(readFile(volume) == first);
    EXPECT_FALSE(logLinesWith("completed successfully").isEmpty()) << logLines().join('\n').toStdString();
    EXPECT_TRUE(logLinesWith(", checked (").isEmpty()) << "progress goes to the row, not the log";
    const QStringList events = EventsQueue().takeAll();
    // Exactly two events: one for the start and one for the finish.
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(events[0].endsWith("Starting the \"Image job\" recovery of volume " + volume + " to " +
                                   volume + "."));
    EXPECT_TRUE(events[1].endsWith("\"Image job\" recovery is finished."));

    // A version that is not there: the tool's error ends up in the log and the count.
    ASSERT_TRUE(StartRecovery(*job, {"1999-01-01 00;00;00", volume, volume}));
    waitUntilIdle();
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1) << logLines().join('\n').toStdString();
    EXPECT_FALSE(logLinesWith("was not found").isEmpty());
    EXPECT_TRUE(readFile(volume) == first);
}

TEST_F(DriveImageRecoveryTest, GuidanceCommandLineRecoversTheNewestVersionOnALiveSystem)
{
    const QString volume = makeVolume("system disk.img", 3 << 20, 5);
    job->Settings.SourceDrivesList = {volume};
    runBackup();
    const QList<TImageVersionInfo> listed = versions();
    ASSERT_EQ(listed.size(), 1);
    const QString restored = volumes + "/restored here.img";
    // The item is the original volume and the target is a new file in the volumes folder.
    const QString line = GuidanceCommandLine(*job, {listed[0].Identifier, volume, restored});
    // Values with blanks or semicolons are quoted for the shell.
    EXPECT_TRUE(line.startsWith("sudo zorvan-imagetool start recovery -version:\"" + listed[0].Identifier +
                                "\" -items:\"" + volume + "\" -backupTarget:"))
        << line.toStdString();
    EXPECT_TRUE(
        line.endsWith(" -recoveryTarget:\"" + restored + "\" -machine:" + QSysInfo::machineHostName()))
        << line.toStdString();

    // As a user types it (the tool from here instead of the installed one), answering the question.
    QString shellLine = line;
    // The installed tool's name is replaced with the built tool's path, which also drops sudo.
    shellLine.replace("sudo zorvan-imagetool", toolPath());
    QProcess shell;
    // Merged output lets one readAll show everything if the run fails.
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start("/bin/sh", {"-c", shellLine});
    // Answers the tool's question with "y", then closes its input so it cannot wait for more.
    shell.write("y\n");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(120000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAll().toStdString();
    EXPECT_TRUE(readFile(restored) == readFile(volume));

    // -machine: names the computer whose versions are read, whatever the running system is called.
    const ToolResult other =
        runTool({"get", "versions", "-backupTarget:" + drive, "-machine:another-computer"});
    EXPECT_EQ(other.exitCode, 0);
    EXPECT_TRUE(other.output.contains("There are no backup versions")) << other.output.toStdString();
    const ToolResult ours =
        runTool({"get", "versions", "-backupTarget:" + drive, "-machine:" + QSysInfo::machineHostName()});
    EXPECT_TRUE(ours.output.contains("Version identifier: " + listed[0].Identifier))
        << ours.output.toStdString();
}

TEST_F(DriveImageRecoveryTest, TargetsInUseAreRefused)
{
    const QString storageImage = volumes + "/storage.img";
    // The storage volume is a real mounted loop device; without one the test is skipped.
    LoopVolume storage(storageImage, makeFolder("storage"), "STORAGE");
    ZORVAN_SKIP_UNLESS(storage.mounted(), storage.errorText().toStdString().c_str());
    LoopVolume other(volumes + "/other.img", makeFolder("other"), "OTHER");
    ASSERT_TRUE(other.mounted()) << other.errorText().toStdString();
    // The backups live on the storage volume, so that volume's device counts as holding the backup
    // storage.
    job->DestinationPath = storage.mountPoint() + "/Backups";
    const TMountTable mounts = TMountTable::FromSystem();
    writeFile(volumes + "/plain.img", QByteArray(4096, 'x'));

    struct TCase
    {
        QString Target;
        QString Refusal; // a part of the message; empty: accepted
    };
    // Refused targets: the device that holds the storage, a mounted device, the backing file of a
    // mounted loop, a folder, a file in a folder that does not exist, and no target at all. An
    // existing plain file and a new file in an existing folder are accepted.
    const TCase cases[] = {
        {storage.device(), storage.device() + " holds the backup storage " + storage.mountPoint()},
        {other.device(), other.device() + " cannot be overwritten: it is mounted at " + other.mountPoint()},
        {volumes + "/other.img", "it is the backing file of " + other.device()},
        {volumes, "is neither a drive nor a volume file"},
        {volumes + "/missing/new.img", "The folder of " + volumes + "/missing/new.img does not exist."},
        {"", "Choose the drive or the volume file to recover onto."},
        {volumes + "/plain.img", ""},
        {volumes + "/new.img", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        const QString refusal = TargetRefusal(*job, c.Target, mounts);
        // An accepted target must give an exactly empty refusal; a refused one only needs to
        // contain the expected part.
        if (c.Refusal.isEmpty())
            EXPECT_EQ(refusal, QString());
        else
            EXPECT_TRUE(refusal.contains(c.Refusal)) << refusal.toStdString();
    }
    // The root, a mount point and a mounted device cannot be recovered while the system runs; an
    // unmounted plain file can.
    EXPECT_FALSE(CanRecoverNow("/", mounts));
    EXPECT_FALSE(CanRecoverNow(other.mountPoint(), mounts));
    EXPECT_FALSE(CanRecoverNow(other.device(), mounts));
    EXPECT_TRUE(CanRecoverNow(volumes + "/plain.img", mounts));
    // A mount point resolves to its device, while a plain file stays as it is.
    EXPECT_EQ(VolumeLocation(other.mountPoint(), mounts), other.device());
    EXPECT_EQ(VolumeLocation(volumes + "/plain.img", mounts), volumes + "/plain.img");
}

} // namespace
