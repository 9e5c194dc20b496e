// Restores from hand-built backup layouts: the chain of full and incremental points, deletions, the
// mirror, unfinished backups, the preparation's failures and the closing of a run.
#include "support/RestoreTestSupport.h"

#include "base/Clock.h"
#include "engine/RestoreRun.h"
#include "events/EventsLog.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobFiles.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/process/JobRunLock.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <thread>

#include <sys/stat.h>

using namespace TestEnvironment;

namespace {
// Folder names of the four points on the storage, oldest first. Each uses ';' where the chooser's
// label shows ':', and labelsOf makes that swap.
const QString F1 = "2024-06-30 21;05;00 (Full)";
const QString I1 = "2024-06-30 21;06;00 (Incremental)";
const QString I2 = "2024-06-30 21;07;00 (Incremental)";
const QString F2 = "2024-06-30 21;08;00 (Full)";

// The real local file system, except that no folder can be made (as without permission).
class FolderCreationFails final : public TLocalFileSystem
{
public:
    // Returning an errno value instead of zero is how this file system reports that a folder could
    // not be made. Every other call falls through to the real local file system.
    int makeFolder(const QString&) override { return EACCES; }
};

// Gives the permission bits of a path, including the setuid, setgid and sticky bits. If stat fails
// it gives 0, so two missing paths compare equal.
unsigned modeOf(const QString& path)
{
    struct stat st
    {
    };
    // Masking with 07777 drops the file-type bits of st_mode, so a file and its restored copy
    // compare on permissions only.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Turns point folder names into the labels the chooser is expected to show, for example
// "2024-06-30 21;05;00 (Full)" becomes "2024-06-30 21:05:00 (Full)".
QStringList labelsOf(const QStringList& entries)
{
    QStringList labels;
    // The entry is taken by value so replace() edits a copy and leaves the caller's list
    // unchanged.
    for (QString entry : entries)
        labels.append(entry.replace(';', ':'));
    return labels;
}

// Each chain test runs twice, once with the backup on a local folder and once on an SMB share.
class ChainTest : public RestoreTest, public ::testing::WithParamInterface<RestoreDestination>
{
protected:
    void SetUp() override
    {
        RestoreTest::SetUp();
        // The Local run always goes on. The Smb run is skipped unless useSmbDestination() reports
        // that a share could be set up.
        ZORVAN_SKIP_UNLESS(GetParam() != RestoreDestination::Smb || useSmbDestination(),
                           "smbd cannot run here (needs root and samba)");
        // F1: Docs/a.txt, Docs/sub/b.txt; I1: a.txt changed, c.txt new in a new folder;
        // I2: b.txt and its folder gone; F2: only a.txt.
        writePoint({F1, {{"Docs/a.txt", "alpha"}, {"Docs/sub/b.txt", "beta"}}, {"Docs", "Docs/sub"}, {}, {}});
        // The point fields are, in order: folder name, files with their contents, folders, removed
        // files and removed folders. I2 below records only removals.
        writePoint({I1, {{"Docs/a.txt", "alpha 2"}, {"Docs/new/c.txt", "gamma"}}, {"Docs/new"}, {}, {}});
        writePoint({I2, {}, {}, {"Docs/sub/b.txt"}, {"Docs/sub"}});
        writePoint({F2, {{"Docs/a.txt", "alpha 3"}}, {"Docs"}, {}, {}});
        // The first entry is the backup-type marker and the rest is the point list in the order
        // the chooser offers it.
        writeRemoteJobFile({"Incremental)", F1, I1, I2, F2});
    }
};

TEST_P(ChainTest, IncrementalPointReplaysTheFullBackupThenEachIncrementUpToIt)
{
    // Index 1 picks I1. The restore must replay F1 and then I1 and stop there, so I2's removal of
    // b.txt and F2's content never show.
    ui.point = 1;
    restore();
    EXPECT_EQ(ui.folderAsked, 1);
    EXPECT_EQ(ui.loadingShown, 1);
    EXPECT_EQ(ui.loadingClosed, 1);
    // The chooser offers every point, including the ones newer than the one picked.
    EXPECT_EQ(ui.labels, labelsOf({F1, I1, I2, F2}));
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join('\n').toStdString();
    const QString out = ui.outputFolder;
    EXPECT_EQ(treeOf(out), QStringList({"Docs/", "Docs/a.txt", "Docs/new/", "Docs/new/c.txt", "Docs/sub/",
                                        "Docs/sub/b.txt"}));
    EXPECT_EQ(readFile(out + "/Docs/a.txt"), "alpha 2");
    EXPECT_EQ(readFile(out + "/Docs/sub/b.txt"), "beta");

    // Two folders applied, in list order.
    const QStringList lines = logLines();
    // Collects the applied folders from the log in the order they were written, so the test checks
    // both which folders ran and their order.
    QStringList applied;
    for (const QString& line : lines) {
        if (line.contains("Restoring the directory: "))
            applied.append(line.section("Restoring the directory: ", 1));
    }
    EXPECT_EQ(applied, QStringList({job->DestinationPath + "/Docs job/" + F1,
                                    job->DestinationPath + "/Docs job/" + I1}));
    EXPECT_TRUE(logHas("Chosen restore point: " + labelsOf({I1}).first()));
    EXPECT_TRUE(logHas("Starting the \"Docs job\" restore to directory: " + out));
    // Each applied folder writes one separator line and the run writes one more.
    EXPECT_EQ(logCount("-----------------------------------------------"),
              2 + 1); // two folders, one run line
    EXPECT_EQ(logCount(": Removing the temporary files."), 1);
    EXPECT_TRUE(logHas(": Restore job \"Docs job\" is finished."));

    EXPECT_FALSE(job->LastJobResult.Cancelled);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0);
    EXPECT_NE(job->LastJobResult.EndTime.load(), 0.0);
    EXPECT_EQ(job->JobOperation, joRestore);
    // A run adds exactly two history entries: its start and its end.
    EXPECT_EQ(job->BackupHistory.size(), 2);
    EXPECT_TRUE(job->BackupHistory.at(0).endsWith(": Starting the restore to directory: " + out));
    EXPECT_TRUE(job->BackupHistory.at(1).endsWith(": Restore job is finished."));
    const QStringList events = EventsQueue().takeAll();
    ASSERT_EQ(events.size(), 2) << events.join('\n').toStdString();
    EXPECT_TRUE(events[0].endsWith(": Starting the \"Docs job\" restore to directory: " + out));
    EXPECT_TRUE(events[1].endsWith(": Restore job \"Docs job\" is finished."));
    // Exactly one log file is saved, and LogList holds the same name without its extension.
    EXPECT_EQ(savedLogs(), QStringList({"2024-07-01 10;00;00.txt"}));
    EXPECT_EQ(job->LogList.snapshot(), QStringList({"2024-07-01 10;00;00"}));
    // The temporary folder and the job file copied from the storage are both removed at the end of
    // the run.
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(GlobalOptions.General.PathForTempFiles + "/Docs job")));
    EXPECT_FALSE(QFileInfo::exists(GlobalOptions.General.PathForTempFiles + "/Docs job.kxj"));
    // The job file was saved at the end.
    TJob_FilesAndFolders saved("Docs job");
    // Loading the job file again from disk shows that the history was written to the file, not
    // only kept in memory.
    ASSERT_TRUE(saved.LoadLocalJobFile(LocalJobFilePath("Docs job")));
    EXPECT_EQ(saved.BackupHistory.size(), 2);
}

TEST_P(ChainTest, ADeletionShowsOnlyFromThePointThatRecordedItOn)
{
    // Each case gives a point index, the tree it should produce and the content a.txt should have
    // there.
    const struct
    {
        qint32 point;
        QStringList tree;
        QByteArray a;
    } cases[] = {
        {0, {"Docs/", "Docs/a.txt", "Docs/sub/", "Docs/sub/b.txt"}, "alpha"},
        {1, {"Docs/", "Docs/a.txt", "Docs/new/", "Docs/new/c.txt", "Docs/sub/", "Docs/sub/b.txt"}, "alpha 2"},
        {2, {"Docs/", "Docs/a.txt", "Docs/new/", "Docs/new/c.txt"}, "alpha 2"},
        {3, {"Docs/", "Docs/a.txt"}, "alpha 3"},
    };
    // Every case restores into a new empty folder so that files from an earlier case cannot hide a
    // missing one.
    for (const auto& c : cases) {
        ui.outputFolder = freshOutput();
        ui.point = c.point;
        restore();
        EXPECT_EQ(treeOf(ui.outputFolder), c.tree) << c.point;
        EXPECT_EQ(readFile(ui.outputFolder + "/Docs/a.txt"), c.a) << c.point;
        EXPECT_EQ(job->LastJobResult.ErrorsCount, 0) << c.point;
        // Point n of the incremental chain replays F1 through n, so it applies n + 1 folders.
        // Point 3 is the full backup F2, which stands alone with 1.
        EXPECT_EQ(logCount("Restoring the directory: "), c.point == 3 ? 1 : c.point + 1) << c.point;
    }
}

INSTANTIATE_TEST_SUITE_P(Destinations, ChainTest,
                         ::testing::Values(RestoreDestination::Local, RestoreDestination::Smb),
                         [](const auto& info) {
                             // These names become the suffix of each test's name.
                             return info.param == RestoreDestination::Local ? "Local" : "Smb";
                         });

TEST_F(RestoreTest, AFileToRemoveThatIsAlreadyGoneIsNoError)
{
    // The increment records the removal of a file that the full backup never had.
    writePoint({F1, {{"Docs/a.txt", "alpha"}}, {"Docs"}, {}, {}});
    // The removal of Docs/b.txt refers to a file that was never restored, so removing it finds
    // nothing to delete.
    writePoint({I1, {{"Docs/c.txt", "gamma"}}, {}, {"Docs/b.txt"}, {}});
    writeRemoteJobFile({"Incremental)", F1, I1});
    ui.point = 1;
    restore();
    EXPECT_FALSE(job->LastJobResult.Cancelled) << logLines().join('\n').toStdString();
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0);
    EXPECT_EQ(readFile(ui.outputFolder + "/Docs/c.txt"), "gamma");
    // Both files count as restored: a.txt from F1 and c.txt from I1. The removal of the missing
    // file is not counted as an error.
    EXPECT_TRUE(logHas(": Restored 2 of 2 files, 0 errors."));
    EXPECT_TRUE(logHas(": Restore job \"Docs job\" is finished."));
    EXPECT_TRUE(job->BackupHistory.last().endsWith(": Restore job is finished."));
    EXPECT_EQ(savedLogs().size(), 1);
}

TEST_F(RestoreTest, ReadOnlyFileIsMadeWritableBeforeALaterPointDeletesIt)
{
    writePoint({F1, {{"Docs/locked.txt", "keep out"}, {"Docs/a.txt", "alpha"}}, {"Docs"}, {}, {}});
    writePoint({I1, {}, {}, {"Docs/locked.txt"}, {}});
    writeRemoteJobFile({"Incremental)", F1, I1});
    // Making the stored copy read-only makes the restored copy read-only too. I1's removal then
    // has to clear that attribute before it can delete the file.
    ASSERT_TRUE(QFile::setPermissions(stored(F1 + "/Docs/locked.txt"), QFile::ReadOwner | QFile::ReadGroup));
    ui.point = 1;
    restore();
    const QString path = ui.outputFolder + "/Docs/locked.txt";
    EXPECT_TRUE(logHas(": Removing the read-only attribute: " + path));
    EXPECT_TRUE(logHas(": Removing the file: " + path));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(treeOf(ui.outputFolder), QStringList({"Docs/", "Docs/a.txt"}));
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 0);
}

TEST_F(RestoreTest, PathThatTurnedFromFileToFolderAndBackIsRestoredAtEveryPoint)
{
    writePoint({F1, {{"Docs/x", "file x"}, {"Docs/y/inner.txt", "in y"}}, {"Docs", "Docs/y"}, {}, {}});
    // In I1, x turns from a file into a folder and y turns from a folder into a file. A folder x
    // cannot be created while the file x is still there, so the recorded removals must clear the
    // old entries before the new ones are written.
    writePoint({I1,
                {{"Docs/x/inner.txt", "in x"}, {"Docs/y", "file y"}},
                {"Docs/x"},
                {"Docs/x", "Docs/y/inner.txt"},
                {"Docs/y"}});
    writeRemoteJobFile({"Incremental)", F1, I1});
    ui.point = 1;
    restore();
    EXPECT_FALSE(job->LastJobResult.Cancelled) << logLines().join('\n').toStdString();
    EXPECT_EQ(treeOf(ui.outputFolder), QStringList({"Docs/", "Docs/x/", "Docs/x/inner.txt", "Docs/y"}));
    EXPECT_EQ(readFile(ui.outputFolder + "/Docs/y"), "file y");
}

TEST_F(RestoreTest, MirrorWithAStartFlagIsNotRestored)
{
    // With the job set to mirror, the start flag left on the storage marks the last backup as
    // unfinished.
    job->Settings.Backup.BackupType = btSync;
    writeFile(stored("Docs/a.txt"), "alpha");
    // For a mirror the call takes the marker, then the recorded files, then the recorded folders.
    writeRemoteJobFile({"Syncronization)"}, {"Docs/a.txt"}, {"Docs"});
    // An empty list means no point is named, which suits a mirror.
    writeStartFlag({});
    restore();
    const QString text = "Last backup job was cancelled, so Zorvan Backup is not able to restore your files. "
                         "Please copy the backup folder \"Docs job\" from the storage manually.";
    EXPECT_EQ(ui.errors, QStringList({text}));
    EXPECT_FALSE(ui.chooserShown);
    EXPECT_TRUE(logHas(": ERROR: " + text));
    EXPECT_TRUE(logHas(": Restore is cancelled."));
    EXPECT_TRUE(job->LastJobResult.Cancelled);
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_TRUE(job->BackupHistory.last().endsWith(": Restore is cancelled."));
    EXPECT_TRUE(treeOf(ui.outputFolder).isEmpty());
    // The refusal happens before the run starts, so no log file is written even though errors are
    // logged.
    EXPECT_TRUE(savedLogs().isEmpty()) << "a restore that never ran writes no log file";
    EXPECT_TRUE(eventQueued("\"Docs job\" restore is cancelled."));
}

TEST_F(RestoreTest, UnfinishedFullBackupIsNotOfferedAndTheRestoreGoesOn)
{
    // This name is not in the remote job file. Only the start flag names it, as a full backup that
    // was never finished.
    const QString unfinished = "2024-06-30 21;06;00 (Full)";
    writePoint({F1, {{"Docs/a.txt", "alpha"}}, {"Docs"}, {}, {}});
    writePoint({unfinished, {{"Docs/a.txt", "half"}}, {"Docs"}, {}, {}});
    writeRemoteJobFile({"Full)", F1});
    writeStartFlag({unfinished});
    // kLatest picks the newest point offered. With the unfinished one left out, that is F1, whose
    // a.txt is "alpha" rather than "half".
    ui.point = ScriptedRestoreUi::kLatest;
    restore();
    EXPECT_EQ(ui.labels, labelsOf({F1}));
    EXPECT_EQ(readFile(ui.outputFolder + "/Docs/a.txt"), "alpha");
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    EXPECT_TRUE(ui.errors.isEmpty());
}

TEST_F(RestoreTest, MirrorListsNoPointsAndRestoresItsRecordedFilesAtOnce)
{
    // The job's own setting says full; the marker on the storage decides, and the setting follows it.
    job->Settings.Backup.BackupType = btFull;
    writeFile(stored("Docs/a.txt"), "alpha");
    writeFile(stored("Docs/deep/b.txt"), "beta");
    // stray.txt is on the storage but in neither recorded list, so it must not be restored.
    // Docs/empty is recorded as a folder, so it is created even though it holds nothing.
    writeFile(stored("stray.txt"), "never recorded");
    QDir().mkpath(stored("Docs/empty"));
    writeRemoteJobFile({"Syncronization)"}, {"Docs/a.txt", "Docs/deep/b.txt"},
                       {"Docs", "Docs/deep", "Docs/empty"});
    restore();
    EXPECT_FALSE(ui.chooserShown);
    EXPECT_EQ(treeOf(ui.outputFolder),
              QStringList({"Docs/", "Docs/a.txt", "Docs/deep/", "Docs/deep/b.txt", "Docs/empty/"}));
    // A mirror is restored from the backup folder itself in one pass, with no point subfolders.
    EXPECT_EQ(logCount("Restoring the directory: " + job->DestinationPath + "/Docs job"), 1);
    EXPECT_EQ(job->Settings.Backup.BackupType, btSync);
    EXPECT_FALSE(job->NewSubfolderIsCreatedForEachBackup);
    TJob_FilesAndFolders saved("Docs job");
    ASSERT_TRUE(saved.LoadLocalJobFile(LocalJobFilePath("Docs job")));
    EXPECT_EQ(saved.Settings.Backup.BackupType, btSync);
}

TEST_F(RestoreTest, UnknownMarkerLeavesTheJobsTypeAlone)
{
    job->Settings.Backup.BackupType = btFull;
    // An empty folder list is enough here because a.txt sits at the top of the point.
    writePoint({F1, {{"a.txt", "alpha"}}, {}, {}, {}});
    // The marker names no type the restore recognises, so the job's own setting of full is kept
    // and the point still restores.
    writeRemoteJobFile({"Differential)", F1});
    ui.point = 0;
    restore();
    EXPECT_EQ(job->Settings.Backup.BackupType, btFull);
    EXPECT_EQ(readFile(ui.outputFolder + "/a.txt"), "alpha");
}

TEST_F(RestoreTest, RestoringOverAFolderOverwritesSamePathsAndLeavesOthersAlone)
{
    writePoint({F1, {{"Docs/a.txt", "alpha"}, {"Docs/sub/b.txt", "beta"}}, {"Docs", "Docs/sub"}, {}, {}});
    writePoint({I1, {}, {}, {"Docs/sub/b.txt"}, {"Docs/sub"}});
    writeRemoteJobFile({"Incremental)", F1, I1});
    const QString out = ui.outputFolder;
    // Files already in the output folder: a.txt shares a path with the backup and is overwritten.
    // The others share no path with it and must survive.
    writeFile(out + "/Docs/a.txt", "mine, older");
    writeFile(out + "/Docs/notes.txt", "mine");
    writeFile(out + "/Docs/sub/mine.txt", "mine too");
    writeFile(out + "/other.txt", "mine");
    ui.point = 1;
    restore();
    EXPECT_EQ(readFile(out + "/Docs/a.txt"), "alpha");
    EXPECT_EQ(readFile(out + "/Docs/notes.txt"), "mine");
    EXPECT_EQ(readFile(out + "/other.txt"), "mine");
    // The folder the point removes still holds a file the backup never had: it stays, with a warning.
    EXPECT_EQ(readFile(out + "/Docs/sub/mine.txt"), "mine too");
    EXPECT_FALSE(QFileInfo::exists(out + "/Docs/sub/b.txt"));
    EXPECT_TRUE(logHas(": WARNING: The directory is not empty and is left in place: " + out + "/Docs/sub"));
    // The folder left in place counts as a warning, not an error, so the run ends "with warnings".
    EXPECT_EQ(job->LastJobResult.WarningsCount, 1);
    EXPECT_TRUE(logHas(": Restore job \"Docs job\" is finished with warnings."));
}

TEST_F(RestoreTest, RestoredFilesKeepTheirLastWriteTimeAndPermissionBits)
{
    writePoint({F1, {{"a.sh", "#!/bin/sh\n"}, {"private.txt", "p"}, {"ro.txt", "r"}}, {}, {}, {}});
    writeRemoteJobFile({"Full)", F1});
    // For each file: the permission bits and the last-write time to set on its stored copy. The
    // times carry milliseconds so the test shows they are kept at that precision.
    const struct
    {
        const char* name;
        QFile::Permissions permissions;
        QDateTime mtime;
    } files[] = {
        {"a.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup,
         QDateTime(QDate(2019, 3, 4), QTime(5, 6, 7, 891))},
        {"private.txt", QFile::ReadOwner | QFile::WriteOwner,
         QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 2))},
        {"ro.txt", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther,
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999))},
    };
    for (const auto& f : files) {
        QFile file(stored(F1 + '/' + f.name));
        // The file is opened read-write and stamped before its permissions are set. Once ro.txt is
        // read-only, it could no longer be opened for writing.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(f.mtime, QFileDevice::FileModificationTime));
        file.close();
        ASSERT_TRUE(QFile::setPermissions(file.fileName(), f.permissions));
    }
    ui.point = 0;
    restore();
    for (const auto& f : files) {
        const QFileInfo info(ui.outputFolder + '/' + f.name);
        EXPECT_EQ(info.lastModified(), f.mtime) << f.name;
        // The mode is compared with what the stored file actually has, not with the table, because
        // setPermissions turns the Qt flags into bits on its own terms.
        EXPECT_EQ(modeOf(info.filePath()), modeOf(stored(F1 + '/' + f.name))) << f.name;
    }
}

TEST_F(RestoreTest, PreparationFailuresEndWithTheJobIdleAndNoLogFile)
{
    // The folder chooser cancelled: nothing at all happens.
    ui.outputFolder.clear();
    restore();
    EXPECT_EQ(ui.loadingShown, 0);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(job->BackupHistory.isEmpty());

    // No remote job file on the storage yet.
    ui.outputFolder = freshOutput();
    restore();
    EXPECT_EQ(ui.errors,
              QStringList({"Unable to copy the job file \"Docs job.kxj\" from the backup directory."}));
    EXPECT_FALSE(ui.chooserShown);
    EXPECT_TRUE(job->BackupHistory.isEmpty());

    // The storage cannot be reached.
    ui.errors.clear();
    // This path does not exist, so the connection check fails. The message then carries the cause
    // after a CRLF.
    job->DestinationPath = destinationFolder + "/unplugged";
    restore();
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(
        "Unable to connect to the backup storage.\r\nERROR: The directory does not exist: "))
        << ui.errors[0].toStdString();
    // Any loading window that was opened is closed again, however the preparation failed.
    EXPECT_EQ(ui.loadingClosed, ui.loadingShown);
    EXPECT_TRUE(job->BackupHistory.isEmpty());
    EXPECT_TRUE(savedLogs().isEmpty());
    EXPECT_EQ(job->JobStatus, jsNone);
}

// Backing out of the choice before anything ran changes nothing: the job keeps its last result.
TEST_F(RestoreTest, BackingOutOfTheChoiceLeavesTheJobAsItWas)
{
    writePoint({F1, {{"a.txt", "alpha"}}, {}, {}, {}});
    writeRemoteJobFile({"Full)", F1});
    // The last result and its log are seeded so the test can show that backing out leaves them
    // untouched.
    job->LastJobResult.WarningsCount = 2;
    job->LastJobResult.Log.assign({"the last backup's log"});
    // kCancel makes the scripted chooser back out after it was shown.
    ui.point = ScriptedRestoreUi::kCancel;
    restore();
    EXPECT_TRUE(ui.chooserShown);
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    EXPECT_EQ(job->LastJobResult.WarningsCount, 2);
    EXPECT_EQ(job->LastJobResult.Log.snapshot(), QStringList({"the last backup's log"}));
    EXPECT_TRUE(job->BackupHistory.isEmpty());
    EXPECT_TRUE(EventsQueue().takeAll().filter("cancelled").isEmpty());
    EXPECT_TRUE(treeOf(ui.outputFolder).isEmpty());
    EXPECT_TRUE(savedLogs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(GlobalOptions.General.PathForTempFiles + "/Docs job.kxj"));
    EXPECT_EQ(job->JobStatus, jsNone);

    // With only the marker on the storage the list is empty and only Cancel ends it.
    writeRemoteJobFile({"Full)"});
    // A marker with no points gives an empty list, so kLatest has nothing to pick and the chooser
    // can only be cancelled.
    ui.point = ScriptedRestoreUi::kLatest;
    restore();
    EXPECT_TRUE(ui.labels.isEmpty());
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    EXPECT_EQ(job->JobStatus, jsNone);
}

TEST_F(RestoreTest, AMissingCatalogIsOneErrorAndTheRestGoesOn)
{
    writePoint({F1, {{"a.txt", "alpha"}}, {}, {}, {}});
    writePoint({I1, {{"b.txt", "beta"}}, {}, {}, {}});
    writeRemoteJobFile({"Incremental)", F1, I1});
    // Removing I1's catalog of removed folders makes that one list unreadable. The other catalogs
    // of I1 and all of F1 still apply.
    ASSERT_TRUE(QFile::remove(stored(I1 + "/_rrd.obl")));
    ui.point = 1;
    restore();
    EXPECT_FALSE(job->LastJobResult.Cancelled);
    EXPECT_EQ(readFile(ui.outputFolder + "/a.txt"), "alpha");
    EXPECT_EQ(readFile(ui.outputFolder + "/b.txt"), "beta");
    const QStringList errors = logLines().filter(": ERROR: ");
    ASSERT_EQ(errors.size(), 1) << logLines().join('\n').toStdString();
    EXPECT_TRUE(errors[0].endsWith("so they may be left in place: " + stored(I1 + "/_rrd.obl")))
        << errors[0].toStdString();
    EXPECT_TRUE(logHas(": Restore job \"Docs job\" is finished with errors."));
    EXPECT_EQ(savedLogs().size(), 1);
}

TEST_F(RestoreTest, AJobThatRunsElsewhereIsNotRestored)
{
    writePoint({F1, {{"a.txt", "alpha"}}, {}, {}, {}});
    writeRemoteJobFile({"Full)", F1});
    // The lock is taken under FoldJobName of the upper-case name. Restore is expected to refuse,
    // so the folded name must match the one the job locks.
    TJobRunLock other(FoldJobName("DOCS JOB"));
    ASSERT_TRUE(other.tryLock());
    // Restore returns false before the folder chooser is asked, and the job stays idle.
    EXPECT_FALSE(job->Restore(ui));
    EXPECT_EQ(ui.folderAsked, 0);
    EXPECT_EQ(job->JobStatus, jsNone);
    // Once the other lock is released, the same job restores normally.
    other.unlock();
    ui.point = 0;
    restore();
    EXPECT_EQ(readFile(ui.outputFolder + "/a.txt"), "alpha");
}

TEST_F(RestoreTest, RunThatCannotConnectOrIsCancelledEndsCancelledWithItsLog)
{
    writePoint({F1, {{"a.txt", "alpha"}}, {}, {}, {}});
    writeRemoteJobFile({"Full)", F1});
    // RestoreInThread skips the preparation, so the job's options are filled in here first, as the
    // preparation would have done.
    job->OptionsToJobOptions();

    // The storage went away between the preparation and the run.
    job->DestinationPath = destinationFolder + "/unplugged";
    // The arguments are the output folder, an empty string and point index 0.
    job->RestoreInThread(ui.outputFolder, QString(), 0);
    EXPECT_TRUE(job->LastJobResult.Cancelled);
    EXPECT_EQ(job->JobStatus, jsNone);
    EXPECT_TRUE(logHas(": Restore is cancelled."));
    EXPECT_EQ(savedLogs().size(), 1);
    EXPECT_TRUE(eventQueued("\"Docs job\" restore is cancelled."));

    // Cancelled before it applied anything: the folder's lists are passed over.
    Clock::advanceTestTime(60 * 1000);
    job->DestinationPath = destinationFolder;
    job->LastJobResult.Log.clear();
    // Setting jsCancelling before the run starts makes the run stop before it applies any folder,
    // so the output stays empty.
    job->JobStatus = jsCancelling;
    job->RestoreInThread(ui.outputFolder, QString(), 0);
    EXPECT_TRUE(job->LastJobResult.Cancelled);
    EXPECT_TRUE(treeOf(ui.outputFolder).isEmpty());
    EXPECT_TRUE(logHas(": Restore is cancelled."));
    EXPECT_EQ(job->JobStatus, jsNone);
    EXPECT_EQ(savedLogs().size(), 2);
}

TEST_F(RestoreTest, PausedRunWaitsUntilResumed)
{
    writePoint({F1, {{"a.txt", "alpha"}}, {}, {}, {}});
    writeRemoteJobFile({"Full)", F1});
    ui.point = 0;
    job->OptionsToJobOptions();
    // The run reads the remote job file that the preparation leaves in the temporary folder.
    QDir().mkpath(GlobalOptions.General.PathForTempFiles);
    ASSERT_TRUE(QFile::copy(backupRoot() + ".kxj", GlobalOptions.General.PathForTempFiles + "/Docs job.kxj"));
    // The status is set to paused before the worker starts, so the run reaches its pause point.
    job->JobStatus = jsPaused;
    std::thread worker([this] { job->RestoreInThread(ui.outputFolder, QString(), 0); });
    // Once the worker sits in its pause it stays there until the status changes: whatever it had done
    // by then is all it does while paused, however long that lasts.
    const bool paused = waitFor([this] { return job->WaitingWhilePaused.load(); });
    EXPECT_TRUE(paused) << "the run never reached its pause";
    EXPECT_EQ(job->JobStatus, jsPaused);
    EXPECT_FALSE(QFileInfo::exists(ui.outputFolder + "/a.txt")) << "nothing is restored while paused";
    EXPECT_FALSE(logHas("Restoring the directory:"));
    // Changing the status to running releases the pause. join() then waits for the whole run to
    // finish.
    job->JobStatus = jsRunning;
    worker.join();
    // The flag is cleared again once the run leaves its pause.
    EXPECT_FALSE(job->WaitingWhilePaused);
    EXPECT_EQ(readFile(ui.outputFolder + "/a.txt"), "alpha");
    EXPECT_FALSE(job->LastJobResult.Cancelled);
}

TEST_F(RestoreTest, OutputFileSystemFailureIsReportedNotTakenForSuccess)
{
    writePoint({F1, {{"Docs/a.txt", "alpha"}}, {"Docs"}, {}, {}});
    writeRemoteJobFile({"Full)", F1});
    job->OptionsToJobOptions();
    // The run reads the remote job file that the preparation leaves in the temporary folder.
    QDir().mkpath(GlobalOptions.General.PathForTempFiles);
    ASSERT_TRUE(QFile::copy(backupRoot() + ".kxj", GlobalOptions.General.PathForTempFiles + "/Docs job.kxj"));
    FolderCreationFails failing;
    // TRestoreRun is built directly so it can use the failing file system instead of the real one.
    // The arguments are the job, the output folder, point index 0 and the file system.
    TRestoreRun run(*job, ui.outputFolder, 0, failing);
    run.Run();

    EXPECT_FALSE(job->LastJobResult.Cancelled);
    // The one failed folder counts as one error. a.txt inside it is not attempted, yet it still
    // counts as one of the 1 files in the summary.
    EXPECT_EQ(job->LastJobResult.ErrorsCount, 1);
    EXPECT_TRUE(logHas(": Creating the directory: " + ui.outputFolder + "/Docs"));
    EXPECT_TRUE(logHas(": ERROR: The directory cannot be created, so nothing in it is restored: " +
                       ui.outputFolder + "/Docs ("))
        << logLines().join('\n').toStdString();
    EXPECT_TRUE(logHas(": Restored 0 of 1 files, 1 errors."));
    const QStringList events = EventsQueue().takeAll();
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last().endsWith(": Restore job \"Docs job\" is finished with errors."))
        << events.last().toStdString();
    EXPECT_TRUE(job->BackupHistory.snapshot().last().endsWith(": Restore job is finished with errors."));
    EXPECT_TRUE(treeOf(ui.outputFolder).isEmpty());
    EXPECT_EQ(job->JobStatus, jsNone);
}

} // namespace
