/*
 * Drives the job commands of the main window (naming of new jobs, rename, remove and import) on a
 * full program instance from JobCommandsFixture. The jobs are made, removed, renamed and backed up
 * by the command-line program. Each test queues message box answers, input answers or dialog steps
 * before it triggers the action, since the action's modal boxes take them as they appear. It then
 * checks the texts shown, the files under the destination and the data folders, the events log and
 * the job list, often again after stop() and start(). The tests on a network share or on an
 * elevated instance depend on smbd or on a script posing as the elevation command.
 */
#include "base/AppState.h"
#include "JobCommandsFixture.h"
#include "jobs/JobCatalogue.h"
#include "options/uOptions.h"
#include "support/CliRunner.h"
#include "support/MissingFacility.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/TfrmOpenJobDialog.h"
#include "ui/widgets/FileChooser.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace ModalSteps;

namespace {

// The empty subclass only gives the TEST_F tests below their suite name.
class JobCommandsTest : public JobCommandsFixture
{
};

TEST_F(JobCommandsTest, NamesAreCheckedAsTyped)
{
    createFilesJob("Docs", {{"a.txt", 10}});
    createFilesJob("Work", {{"b.txt", 10}});
    start();
    // The expected text holds the nine symbols that are not allowed and the CRLF pairs the box
    // shows.
    const QString forbidden = "The following symbols are not allowed in the title:\r\n\r\n<>:\"/\\|?*";
    struct Case
    {
        QString typed;
        QString shown; // empty: no message
        QString nameAfter;
    } cases[] = {
        {"Do<cs", forbidden, "Docs"},
        {"a/b", forbidden, "Docs"},
        {"   ", "", "Docs"},
        {" work ", "Job \" work \" already exists. Please specify another name.", "Docs"},
        // Its own name in other letters is taken too; the same name with a blank changes nothing.
        {"DOCS", "Job \"DOCS\" already exists. Please specify another name.", "Docs"},
        {"Docs ", "", "Docs"},
        // Blanks at the ends are dropped from the name.
        {"  Papers ", "", "Papers"},
    };
    for (const Case& c : cases) {
        MessageDialogHook::clearShown();
        // Every case renames the first job, "Docs" until the last case. A refused or unchanged
        // name must leave it as it was for the next case.
        TJob* job = program->jobs().at(0);
        // The typed name is queued before the action, so the input box returns it at once.
        answerQueryInput(c.typed);
        onJob(job->stJobName, "ActionRename");
        // Trace: "Do<cs" and "a/b" hold forbidden symbols. "   " is blank and ignored. " work " is
        // taken by "Work"; the message quotes it as typed. "DOCS" is taken by the job's own name
        // in other letters. "Docs " is trimmed to the current name, so nothing happens. "  Papers
        // " becomes "Papers".
        EXPECT_EQ(shownTexts(), c.shown.isEmpty() ? QStringList{} : QStringList{c.shown})
            << c.typed.toStdString();
        EXPECT_EQ(job->stJobName, c.nameAfter) << c.typed.toStdString();
    }
    // A job that never ran: only its job file is renamed.
    EXPECT_TRUE(QFileInfo::exists(jobFile("Papers")));
    EXPECT_FALSE(QFileInfo::exists(jobFile("Docs")));
    // takeEvents returns the events logged since the last call, so this finds the one rename line
    // from the cases above.
    EXPECT_TRUE(takeEvents().contains("Job \"Docs\" is renamed to \"Papers\"."));
    EXPECT_EQ(program->jobs().at(0)->stJobName, "Papers");

    // "New Job" checks the same way before any wizard shows.
    for (const auto& [typed, shown] :
         {std::pair<QString, QString>{"x:y", forbidden},
          {"papers", "Job \"papers\" already exists. Please specify another name."}}) {
        MessageDialogHook::clearShown();
        // The handler runs when "New Job" shows its dialog: it types the name and presses OK, and
        // the name check answers before any wizard appears.
        whenShown("frmNewBackupJob", [typed](QWidget& dialog) {
            setText(dialog, "edJobName", typed);
            click(dialog, "btOK");
        });
        trigger("ActionNewJob");
        // "papers" is refused because of the job renamed "Papers" above; letter case does not
        // matter.
        EXPECT_EQ(shownTexts(), QStringList{shown});
        EXPECT_EQ(MessageDialogHook::shown().at(0).Kind, mtError);
    }
    // Both refusals leave the count at two: no job was added.
    EXPECT_EQ(program->jobs().count(), 2);
}

TEST_F(JobCommandsTest, RenameTakesTheBackupsAndLogsAlong)
{
    createFilesJob("Docs", {{"a.txt", 100}});
    // The command-line backup creates the Docs folder and the Docs.kxj copy of the job file in the
    // destination, which the rename must move along.
    runBackup("Docs");
    ASSERT_TRUE(QFileInfo(destination + "/Docs").isDir());
    ASSERT_TRUE(QFileInfo::exists(destination + "/Docs.kxj"));
    start();
    ASSERT_TRUE(QFileInfo(logFolder("Docs")).isDir());
    answerQueryInput("Papers");
    onJob("Docs", "ActionRename");
    EXPECT_EQ(shownTexts(), QStringList{});
    expectRenamedEverywhere(destination, "Docs", "Papers");
    TJob* job = program->jobs().at(0);
    EXPECT_EQ(job->stJobName, "Papers");
    EXPECT_TRUE(job->isIdle());
    // The job is idle again but keeps joRename as its last operation.
    EXPECT_EQ(job->JobOperation.load(), joRename);

    // The renamed job still backs up into its renamed folder, and the program finds it after a restart.
    stop();
    runBackup("Papers");
    EXPECT_TRUE(QFileInfo::exists(destination + "/Papers.kxj"));
    EXPECT_FALSE(QFileInfo::exists(destination + "/Docs"));
    start();
    EXPECT_EQ(rowOf("Papers"), 0);
}

TEST_F(JobCommandsTest, RenameKeepsWhatSucceededBeforeAStepFails)
{
    createFilesJob("Docs", {{"a.txt", 100}});
    runBackup("Docs");
    // Without the job file copy beside the backups, the second step fails.
    ASSERT_TRUE(QFile::remove(destination + "/Docs.kxj"));
    start();
    answerQueryInput("Papers");
    onJob("Docs", "ActionRename");
    EXPECT_EQ(shownTexts(),
              QStringList{"Unable to rename the job. Please learn last error messages in the Events log."});
    // The step that renamed the backup folder is not undone when a later step fails.
    EXPECT_TRUE(QFileInfo(destination + "/Papers").isDir()) << "the renamed folder keeps its new name";
    EXPECT_FALSE(QFileInfo::exists(destination + "/Docs"));
    // Nothing after the failed step happened.
    EXPECT_TRUE(QFileInfo(logFolder("Docs")).isDir());
    EXPECT_FALSE(QFileInfo::exists(logFolder("Papers")));
    EXPECT_TRUE(QFileInfo::exists(jobFile("Docs")));
    EXPECT_FALSE(QFileInfo::exists(jobFile("Papers")));
    // The job keeps its old name in the list, matching its old job file and log folder.
    EXPECT_EQ(program->jobs().at(0)->stJobName, "Docs");
    EXPECT_TRUE(program->jobs().at(0)->isIdle());
}

TEST_F(JobCommandsTest, RenameOnANetworkShare)
{
    const bool available = createSmbJob("Docs");
    ZORVAN_SKIP_UNLESS(available, "smbd needs root and the samba package");
    runBackup("Docs");
    // runBackup put the folder and the job file copy on the share, which the rename must handle
    // like a local destination.
    ASSERT_TRUE(QFileInfo(smbDestination + "/Docs").isDir());
    ASSERT_TRUE(QFileInfo::exists(smbDestination + "/Docs.kxj"));
    start();
    answerQueryInput("Papers");
    onJob("Docs", "ActionRename");
    EXPECT_EQ(shownTexts(), QStringList{});
    expectRenamedEverywhere(smbDestination, "Docs", "Papers");

    // With the share gone nothing is renamed, and the user is sent to the events.
    smb->stop();
    MessageDialogHook::clearShown();
    // Events and boxes from the successful rename are cleared, so the checks below see only the
    // failed attempt.
    takeEvents();
    answerQueryInput("Letters");
    onJob("Papers", "ActionRename");
    EXPECT_EQ(shownTexts(),
              QStringList{"Unable to rename the job. Please learn last error messages in the Events log."});
    EXPECT_TRUE(takeEvents().contains("ERROR:"));
    EXPECT_EQ(program->jobs().at(0)->stJobName, "Papers");
    EXPECT_TRUE(QFileInfo::exists(jobFile("Papers")));
    EXPECT_TRUE(QFileInfo(logFolder("Papers")).isDir());
    EXPECT_TRUE(program->jobs().at(0)->isIdle());
}

TEST_F(JobCommandsTest, RemoveWithAndWithoutTheBackups)
{
    createFilesJob("Docs", {{"a.txt", 100}});
    createFilesJob("Work", {{"b.txt", 100}});
    runBackup("Docs");
    runBackup("Work");
    start();

    // "No" to the first question: nothing happens.
    MessageDialogHook::answerNext(mrNo);
    onJob("Docs", "ActionRemove");
    EXPECT_EQ(shownTexts(), QStringList{"Remove the record for backup job Docs?"});
    EXPECT_EQ(MessageDialogHook::shown().at(0).Kind, mtConfirmation);
    EXPECT_EQ(program->jobs().count(), 2);

    MessageDialogHook::clearShown();
    takeEvents();
    // Two answers: Yes removes the record, Yes then removes the backup folder as well.
    MessageDialogHook::answerNext(mrYes);
    MessageDialogHook::answerNext(mrYes);
    onJob("Docs", "ActionRemove");
    ASSERT_EQ(shownTexts().size(), 2);
    EXPECT_EQ(shownTexts().at(0), "Remove the record for backup job Docs?");
    // The question says what it deletes: where, how many files (a mirror has no restore points), how much.
    EXPECT_TRUE(shownTexts().at(1).contains(QRegularExpression(
        "^Do you want also to remove the backup folder with all its contents\\?\r\n\r\nThis deletes: " +
        QRegularExpression::escape(destination + "/Docs") + "\r\n[0-9]+ files, [0-9.]+ KB\\.$")))
        << shownTexts().at(1).toStdString();
    // The backups question has No as its default button, which EnterTwiceKeepsTheBackups relies
    // on.
    EXPECT_EQ(MessageDialogHook::shown().at(1).Buttons, mbYesNoDefaultNo);
    EXPECT_FALSE(QFileInfo::exists(destination + "/Docs"));
    EXPECT_FALSE(QFileInfo::exists(destination + "/Docs.kxj"));
    EXPECT_FALSE(QFileInfo::exists(jobFile("Docs")));
    EXPECT_EQ(rowOf("Docs"), -1);
    QString events = takeEvents();
    EXPECT_TRUE(events.contains("The backup folder has been removed successfully on the storage device."));
    EXPECT_TRUE(events.contains("Job is removed."));

    // Yes then No: the record and its job file go, but the Work folder and Work.kxj stay in the
    // destination, and no removal of the folder is logged.
    MessageDialogHook::answerNext(mrYes);
    MessageDialogHook::answerNext(mrNo);
    onJob("Work", "ActionRemove");
    EXPECT_TRUE(QFileInfo(destination + "/Work").isDir());
    EXPECT_TRUE(QFileInfo::exists(destination + "/Work.kxj"));
    EXPECT_FALSE(QFileInfo::exists(jobFile("Work")));
    EXPECT_EQ(program->jobs().count(), 0);
    events = takeEvents();
    EXPECT_FALSE(events.contains("The backup folder has been removed"));
    EXPECT_TRUE(events.contains("Job is removed."));

    // The jobs list remembers no job after a restart.
    stop();
    start();
    EXPECT_EQ(program->jobs().count(), 0);
}

// The command line changes the jobs list while the window is open: the window shows each change within a
// tick or two, and a change made in the window afterwards keeps them all.
TEST_F(JobCommandsTest, TheWindowTakesInTheCommandLinesJobChanges)
{
    createFilesJob("Docs", {{"a.txt", 10}});
    createFilesJob("Work", {{"b.txt", 10}});
    createFilesJob("Old", {{"c.txt", 10}});
    start();
    // createFilesJob goes through the command-line program, so this job, like the removal and
    // rename after it, changes the jobs list behind the running window.
    createFilesJob("CLI Job", {{"d.txt", 10}});
    ASSERT_EQ(RunCli({"remove", "Old"}).code, 0);
    ASSERT_EQ(RunCli({"rename", "Work", "Papers"}).code, 0);
    // Each change must show within five seconds: the new job appears, Old disappears and Work
    // becomes Papers.
    EXPECT_TRUE(
        waitUntil([&] { return rowOf("CLI Job") >= 0 && rowOf("Old") < 0 && rowOf("Papers") >= 0; }, 5000));
    EXPECT_EQ(rowOf("Work"), -1);
    EXPECT_EQ(program->jobs().count(), 3);

    answerQueryInput("Documents");
    onJob("Docs", "ActionRename");
    // After a rename in the window, the stored list holds all three changes, in this order: the
    // renamed Documents, then Papers, then CLI Job.
    EXPECT_EQ(TJobCatalogue::JobsListNames(), QStringList({"Documents", "Papers", "CLI Job"}));
    stop();
    start();
    EXPECT_EQ(program->jobs().count(), 3);
    EXPECT_GE(rowOf("CLI Job"), 0);
}

// Two presses of Enter remove the job but never its backups: deleting them takes a Yes.
TEST_F(JobCommandsTest, EnterTwiceKeepsTheBackups)
{
    createFilesJob("Docs", {{"a.txt", 100}}, "full");
    runBackup("Docs");
    start();
    // With no queued answers the boxes really wait, so the keys sent by the handlers decide the
    // answers.
    MessageDialogHook::clearAnswers();
    QStringList texts;
    // The handler for the second box is registered inside the first handler, before Enter is
    // pressed there, so it is waiting when the second question appears.
    whenShown("MessageDialog", [&](QWidget& first) {
        texts.append(static_cast<QMessageBox&>(first).text());
        whenShown(
            "MessageDialog",
            [&](QWidget& second) {
                texts.append(static_cast<QMessageBox&>(second).text());
                second.grab().save("/tmp/restore16-shots/remove-backups-question.png");
                // Enter presses the default button. For this question that is No, so the backups
                // stay.
                QTest::keyClick(&second, Qt::Key_Return);
            },
            true);
        QTest::keyClick(&first, Qt::Key_Return);
    });
    onJob("Docs", "ActionRemove");
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].startsWith("Do you want also to remove the backup folder"))
        << texts[1].toStdString();
    EXPECT_EQ(rowOf("Docs"), -1) << "Enter on the first question removes the job";
    EXPECT_TRUE(QFileInfo(destination + "/Docs").isDir());
    EXPECT_TRUE(QFileInfo::exists(destination + "/Docs.kxj"));
}

TEST_F(JobCommandsTest, RemoveWhenTheStorageIsNotConnected)
{
    const bool available = createSmbJob("Docs");
    ZORVAN_SKIP_UNLESS(available, "smbd needs root and the samba package");
    runBackup("Docs");
    smb->stop();
    start();
    MessageDialogHook::answerNext(mrYes);
    MessageDialogHook::answerNext(mrYes);
    onJob("Docs", "ActionRemove");
    // Three boxes: both questions, then the error for the folder on the stopped share.
    ASSERT_EQ(shownTexts().size(), 3);
    EXPECT_EQ(shownTexts().at(2), "Unable to remove the backup folder.\n\nMake sure the storage device is "
                                  "connected. Then remove it manually");
    EXPECT_EQ(MessageDialogHook::shown().at(2).Kind, mtError);
    // The record and its job file are removed even though the backups could not be.
    EXPECT_EQ(program->jobs().count(), 0);
    EXPECT_FALSE(QFileInfo::exists(jobFile("Docs")));
    EXPECT_TRUE(takeEvents().contains("Job is removed."));
    EXPECT_TRUE(QFileInfo(smbDestination + "/Docs").isDir()) << "the backups stay for a later manual removal";
}

TEST_F(JobCommandsTest, DriveImageBackupsAreRemovedByAnElevatedInstance)
{
    createImageJob("System");
    createImageJob("Disk");
    start();
    ASSERT_EQ(program->jobs().count(), 2);

    // The elevation is refused: the backups count as not removed, the job goes all the same.
    qputenv("ZORVAN_ELEVATE_COMMAND", "false");
    MessageDialogHook::answerNext(mrYes);
    MessageDialogHook::answerNext(mrYes);
    onJob("Disk", "ActionRemove");
    ASSERT_EQ(shownTexts().size(), 3);
    EXPECT_TRUE(shownTexts().at(2).startsWith("Unable to remove the backup folder."));
    // The refused elevation still removes the job from the list; only the backups count as not
    // removed, and the program keeps running.
    EXPECT_EQ(rowOf("Disk"), -1);
    EXPECT_FALSE(AppTerminating.load());

    // Granted: the elevated instance is asked to remove the job, and this one ends.
    const QString arguments = root + "/arguments";
    const QString elevated = root + "/elevated";
    QDir().mkpath(elevated);
    // The stand-in records its arguments and then carries the name of the program it starts.
    const QString grant = root + "/grant.sh";
    // The script writes each argument on its own line into the arguments file. It then copies
    // sleep under this test program's file name into the elevated folder and runs it for 3
    // seconds.
    TestEnvironment::writeFile(
        grant, QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1'\n"
                       "cp /bin/sleep '%2/%3'\nexec '%2/%3' 3\n")
                   .arg(arguments, elevated, QFileInfo(QCoreApplication::applicationFilePath()).fileName())
                   .toUtf8());
    QFile::setPermissions(grant, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ZORVAN_ELEVATE_COMMAND", QFile::encodeName(grant));
    MessageDialogHook::clearShown();
    MessageDialogHook::answerNext(mrYes);
    MessageDialogHook::answerNext(mrYes);
    onJob("System", "ActionRemove");
    // The variable is cleared right after the action, so later starts in the test process do not
    // go through the script.
    qunsetenv("ZORVAN_ELEVATE_COMMAND");
    // Only the two questions are shown; no error box follows when the elevation is granted.
    EXPECT_EQ(shownTexts().size(), 2);
    EXPECT_TRUE(AppTerminating.load());
    EXPECT_TRUE(program->lifecycle().ended());
    // This instance ends without removing the job, so its row and job file are still there.
    EXPECT_EQ(rowOf("System"), 0) << "the elevated instance removes it";
    EXPECT_TRUE(QFileInfo::exists(jobFile("System")));
    const QStringList passed = QString::fromUtf8(TestEnvironment::readFile(arguments)).split('\n');
    // The arguments passed to the elevated program must hold "/remove" followed directly by the
    // job's name.
    const qsizetype at = passed.indexOf("/remove");
    ASSERT_GE(at, 0) << passed.join(' ').toStdString();
    EXPECT_EQ(passed.value(at + 1), "System");
}

TEST_F(JobCommandsTest, ImportFromANetworkShare)
{
    const bool available = createSmbJob("Weekly");
    ZORVAN_SKIP_UNLESS(available, "smbd needs root and the samba package");
    runBackup("Weekly");
    // The import reads the file with no user name: from a share open to guests.
    for (const char* name : {"/Monthly.kxj", "/Weekly.kxj"})
        QFile::remove(smb->guestFolder() + name);
    // The guest folder receives a copy under a new name, Monthly, and one under the name of the
    // existing job, Weekly.
    ASSERT_TRUE(QFile::copy(smbDestination + "/Weekly.kxj", smb->guestFolder() + "/Monthly.kxj"));
    ASSERT_TRUE(QFile::copy(smbDestination + "/Weekly.kxj", smb->guestFolder() + "/Weekly.kxj"));
    start();

    // The chooser's answer is queued before the import dialog asks for it through its Browse
    // button.
    FileChooserHook::answerNextOpenFile(smb->guestShareUrl() + "/Monthly.kxj");
    whenShown("frmOpenJobDialog", [](QWidget& dialog) {
        click(dialog, "btBrowse");
        click(dialog, "btImport");
    });
    takeEvents();
    trigger("ActionImport");
    EXPECT_EQ(shownTexts(), QStringList{});
    const int row = rowOf("Monthly");
    // The imported job is added after Weekly, at row 1.
    ASSERT_EQ(row, 1);
    TJob* job = program->jobs().at(row);
    EXPECT_EQ(job->DestinationType, dtNetwork);
    // The user name of the share comes from the imported job file.
    EXPECT_EQ(job->Destination_NetworkUsername, smb->user());
    EXPECT_TRUE(QFileInfo::exists(jobFile("Monthly")));
    EXPECT_TRUE(takeEvents().contains("Job is open: \"Monthly\"."));
    // The working copy is gone.
    EXPECT_FALSE(QFileInfo::exists(GlobalOptions.General.PathForTempFiles + "/Monthly.kxj"));

    // A job of that name exists (letter case aside): refused before anything is copied; "smb://" works.
    MessageDialogHook::clearShown();
    const QString url = "smb:" + smb->guestShareUrl() + "/Weekly.kxj";
    ASSERT_TRUE(program->jobs().at(0)->stJobName == "Weekly");
    program->jobs().at(0)->stJobName = "weekly";
    program->openJobDialog().DefaultPath = url;
    whenShown("frmOpenJobDialog", [url](QWidget& dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "edJobFile")->text(), url);
        click(dialog, "btImport");
    });
    trigger("ActionImport");
    EXPECT_EQ(shownTexts(), QStringList{"Job \"Weekly\" already exists. Please specify another name."});
    // The refusal comes before the file is copied, so no working copy appears in the temporary
    // folder.
    EXPECT_FALSE(QFileInfo::exists(GlobalOptions.General.PathForTempFiles + "/Weekly"));
    EXPECT_EQ(program->jobs().count(), 2);
    program->jobs().at(0)->stJobName = "Weekly";
}

TEST_F(JobCommandsTest, ImportAtTheFirstShowingStartsWithTheGivenFile)
{
    createFilesJob("Docs", {{"a.txt", 100}});
    runBackup("Docs");
    // The command-line removal drops the job but leaves Docs.kxj in the destination, so the file
    // can be imported again.
    ASSERT_EQ(RunCli({"remove", "Docs"}).code, 0);
    const QString remote = destination + "/Docs.kxj";
    // The handler is registered before start(), since the dialog opens during start with the given
    // file already filled in.
    whenShown("frmOpenJobDialog", [remote](QWidget& dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "edJobFile")->text(), remote);
        click(dialog, "btImport");
    });
    // Passing the file as the only argument makes the first showing open the import dialog for it.
    start({remote});
    EXPECT_EQ(shownTexts(), QStringList{});
    EXPECT_EQ(rowOf("Docs"), 0);
    EXPECT_TRUE(QFileInfo::exists(jobFile("Docs")));
}

} // namespace
