/*
 * Tests the main window's commands through the MainWindowTest fixture. Each test adds jobs, opens
 * the window, selects a job and triggers a QAction by its object name. It then checks job status,
 * the recorded message boxes, the Reports list of opened files, or callbacks set in services.
 * Several tests re-enable an action the window had disabled and trigger it anyway, to show that
 * the command itself refuses when the job's state or the scheduler forbids it, with the text from
 * TRunControl::RefusalText. Log and jobs-list files are read and written through TestEnvironment
 * under LogFolder and JobsListFilePath.
 */
#include "jobs/uJob_DriveImage.h"
#include "MainWindowFixture.h"
#include "scheduler/RunControl.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

QString refusal()
{
    return TRunControl::RefusalText();
}

TEST_F(MainWindowTest, BackupMakesAnIdleJobWaitingAndRefusesOthers)
{
    TJob& job = addJob("Docs");
    TfrmMainOstrinBackup& w = open();
    w.selectJob(0);
    action("ActionBackup")->trigger();
    // Backup on an idle job sets it to jsWaiting and records its name in StartedByHand, without
    // showing any message.
    EXPECT_EQ(job.JobStatus.load(), jsWaiting);
    EXPECT_EQ(StartedByHand, QStringList{"Docs"});
    EXPECT_TRUE(MessageDialogHook::shown().isEmpty());

    job.JobStatus.store(jsRunning);
    action("ActionBackup")->trigger(); // a disabled action does nothing; the command itself refuses
    EXPECT_TRUE(MessageDialogHook::shown().isEmpty());
    // The action is re-enabled by hand so that the command's own refusal is reached. The refusal
    // is a plain box, the status is untouched, and no second start is recorded.
    action("ActionBackup")->setEnabled(true);
    action("ActionBackup")->trigger();
    ASSERT_EQ(MessageDialogHook::shown().size(), 1);
    EXPECT_EQ(MessageDialogHook::shown().at(0).Text, refusal());
    EXPECT_TRUE(MessageDialogHook::shown().at(0).Plain);
    EXPECT_EQ(job.JobStatus.load(), jsRunning);
    EXPECT_EQ(StartedByHand.size(), 1);
}

TEST_F(MainWindowTest, PauseResumeAndCancelActOnTheSelectedJob)
{
    TJob& job = addJob("Docs", jsRunning);
    TfrmMainOstrinBackup& w = open();
    w.selectJob(0);
    action("ActionPause")->trigger();
    EXPECT_EQ(job.JobStatus.load(), jsPaused);
    EXPECT_TRUE(child<QMenu>("menuRun")->actions().contains(action("ActionResume"))) << "bound at once";
    action("ActionResume")->trigger();
    EXPECT_EQ(job.JobStatus.load(), jsRunning);
    // While a scheduler tick is in progress, Cancel refuses even for a running job.
    h.Scheduler.TickInProgress = true;
    action("ActionCancel")->trigger();
    EXPECT_EQ(job.JobStatus.load(), jsRunning);
    EXPECT_EQ(shownTexts(), QStringList{refusal()});
    h.Scheduler.TickInProgress = false;
    action("ActionCancel")->trigger();
    EXPECT_EQ(job.JobStatus.load(), jsCancelling);
}

TEST_F(MainWindowTest, HistoryIsWrittenAndOpenedWithoutRunLogNavigation)
{
    TJob& job = addJob("Docs");
    job.BackupHistory.append(QStringLiteral("04.03.2024 10:00:00: Backup started. Größe"));
    job.BackupHistory.append(QStringLiteral("04.03.2024 10:05:00: Finished."));
    TfrmMainOstrinBackup& w = open();
    w.selectJob(0);
    action("ActionHistory")->trigger();
    // History writes "history - <job name>.txt" in LogFolder and opens it without the
    // errors-and-warnings view.
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_EQ(Reports[0].Path, LogFolder + "/history - Docs.txt");
    EXPECT_FALSE(Reports[0].ShowErrorsWarnings);
    // The file is a UTF-8 byte order mark followed by each history line ending in CRLF, with
    // non-ASCII letters encoded as UTF-8.
    EXPECT_EQ(
        TestEnvironment::readFile(Reports[0].Path),
        QByteArray("\xEF\xBB\xBF") +
            QStringLiteral("04.03.2024 10:00:00: Backup started. Größe\r\n04.03.2024 10:05:00: Finished.\r\n")
                .toUtf8());

    // A waiting job refuses the history command, and no new report is opened.
    job.JobStatus.store(jsWaiting);
    action("ActionHistory")->setEnabled(true);
    action("ActionHistory")->trigger();
    EXPECT_EQ(Reports.size(), 1);
    EXPECT_EQ(shownTexts(), QStringList{refusal()});
}

TEST_F(MainWindowTest, LogOpensTheNewestRunLogOrSaysItIsMissing)
{
    TJob& job = addJob("Docs");
    TfrmMainOstrinBackup& w = open();
    w.selectJob(0);
    action("ActionLog")->trigger();
    EXPECT_TRUE(Reports.isEmpty()) << "no run logs: nothing happens";
    EXPECT_TRUE(MessageDialogHook::shown().isEmpty());

    job.LogList.assign({"2024-03-01 10;00;00", "2024-03-04 10;00;00"});
    // The newest log is the last LogList entry, looked up as LogFolder/<job>/<entry>.txt.
    const QString newest = LogFolder + "/Docs/2024-03-04 10;00;00.txt";
    action("ActionLog")->trigger();
    EXPECT_TRUE(Reports.isEmpty());
    EXPECT_EQ(shownTexts(), QStringList{"Log file does not exist: " + newest});
    EXPECT_TRUE(MessageDialogHook::shown().at(0).Plain);

    TestEnvironment::writeFile(newest, "run log");
    action("ActionLog")->trigger();
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_EQ(Reports[0].Path, newest);
    EXPECT_TRUE(Reports[0].ShowErrorsWarnings);
}

TEST_F(MainWindowTest, LogArrowListsTheNewestThirtyOldestFirst)
{
    TJob& job = addJob("Docs");
    QStringList names;
    // Day i%28+1 is padded to two digits, and i is appended so that names stay unique when days
    // repeat. For example, i=1 gives day 02 followed by "1".
    for (int i = 1; i <= 45; ++i)
        names.append(QStringLiteral("2024-03-%1 10;00;00").arg(i % 28 + 1, 2, 10, QLatin1Char('0')) +
                     QString::number(i));
    job.LogList.assign(names);
    TfrmMainOstrinBackup& w = open();
    w.selectJob(0);
    QMenu* menu = child<QMenu>("pmLogs");
    Q_EMIT menu->aboutToShow();
    const QList<QAction*> entries = menu->actions();
    // Only the last 30 of the 45 names appear, names[15] through names[44], in list order, with
    // each ';' shown as ':'.
    ASSERT_EQ(entries.size(), 30);
    EXPECT_EQ(entries.first()->text(), QString(names[15]).replace(';', ':'));
    EXPECT_EQ(entries.last()->text(), QString(names[44]).replace(';', ':'));

    const QString chosen = LogFolder + "/Docs/" + names[20] + ".txt";
    TestEnvironment::writeFile(chosen, "run log");
    // entries[5] is names[15+5]. Its file exists, so it opens with errors and warnings shown.
    // entries[6] has no file, so it reports the missing path instead.
    entries[5]->trigger();
    ASSERT_EQ(Reports.size(), 1);
    EXPECT_EQ(Reports[0].Path, chosen);
    EXPECT_TRUE(Reports[0].ShowErrorsWarnings);
    entries[6]->trigger();
    EXPECT_EQ(shownTexts(),
              QStringList{"Log file does not exist: " + LogFolder + "/Docs/" + names[21] + ".txt"});
}

TEST_F(MainWindowTest, RestoreOfADriveImageWaitsUntilNoJobRuns)
{
    // The drive-image job is at index 0 and the running job at index 1.
    auto image = std::make_unique<TJob_DriveImage>("System");
    h.Jobs.append(std::move(image));
    TJob& other = addJob("Docs", jsRunning);
    QStringList restored;
    services.Restore = [&restored](TJob& job) { restored.append(job.stJobName); };
    TfrmMainOstrinBackup& w = open();
    w.selectJob(0);
    // Restoring the image is refused with an error while any other job runs.
    action("ActionRestore")->trigger();
    EXPECT_TRUE(restored.isEmpty());
    ASSERT_EQ(MessageDialogHook::shown().size(), 1);
    EXPECT_EQ(MessageDialogHook::shown().at(0).Text, "Some jobs are currently running.");
    EXPECT_EQ(MessageDialogHook::shown().at(0).Kind, mtError);

    other.JobStatus.store(jsNone);
    action("ActionRestore")->trigger();
    EXPECT_EQ(restored, QStringList{"System"});
    other.JobStatus.store(jsRunning);
    // The running job itself refuses restore with the refusal text, and services.Restore is not
    // called.
    w.selectJob(1);
    action("ActionRestore")->setEnabled(true);
    action("ActionRestore")->trigger();
    EXPECT_EQ(restored, QStringList{"System"});
    EXPECT_EQ(MessageDialogHook::shown().last().Text, refusal());
}

TEST_F(MainWindowTest, CommandsWithoutTheirWindowSaySoAndServicesGetTheSelectedJob)
{
    addJob("Docs");
    QStringList calls;
    services.Settings = [&calls](TJob& job) { calls.append("Settings " + job.stJobName); };
    services.NewJob = [&calls] { calls.append("NewJob"); };
    TfrmMainOstrinBackup& w = open();
    w.selectJob(0);
    // Settings receives the selected job, while Create and NewJob both call NewJob.
    action("ActionSettings")->trigger();
    action("ActionCreate")->trigger();
    action("ActionNewJob")->trigger();
    EXPECT_EQ(calls, (QStringList{"Settings Docs", "NewJob", "NewJob"}));
    EXPECT_TRUE(MessageDialogHook::shown().isEmpty());
    action("ActionOptions")->trigger();
    action("ActionRename")->trigger();
    ASSERT_EQ(MessageDialogHook::shown().size(), 2);
    EXPECT_EQ(MessageDialogHook::shown().at(0).Text, "This command is not available yet.");
    EXPECT_EQ(MessageDialogHook::shown().at(0).Kind, mtInformation);
    MessageDialogHook::clearShown();
    action("ActionAbout")->trigger();
    ASSERT_EQ(MessageDialogHook::shown().size(), 1);
    // The About box starts with the program name and version lines.
    EXPECT_TRUE(MessageDialogHook::shown().at(0).Text.startsWith("Zorvan Backup\nVersion: 1.0\n"));
    EXPECT_EQ(MessageDialogHook::shown().at(0).Kind, mtInformation);

    TUrlRecorder browser;
    // https links go to the recorder's open slot instead of a browser. The handler is removed
    // right after so that it does not leak into other tests.
    QDesktopServices::setUrlHandler("https", &browser, "open");
    action("ActionSupport")->trigger();
    action("ActionWebsite")->trigger();
    QDesktopServices::unsetUrlHandler("https");
    // Support and Website each open their address, in the order the actions were triggered.
    EXPECT_EQ(browser.Urls, (QList<QUrl>{QUrl("https://zorvanbackup.example/support"),
                                         QUrl("https://zorvanbackup.example/")}));
}

TEST_F(MainWindowTest, MoveButtonsReorderAndSaveTheList)
{
    addJob("Alpha");
    addJob("Beta");
    QDir().mkpath(QFileInfo(JobsListFilePath()).path()); // the program made its data folder at start
    ASSERT_TRUE(h.Jobs.SaveJobsList());                  // as the creation of the jobs left it
    TfrmMainOstrinBackup& w = open();
    w.selectJob(1);
    // Moving the second job up swaps the two jobs, keeps the moved job selected, and disables Move
    // Up at the top. The list file is rewritten with a BOM and CRLF line endings.
    child<QToolButton>("btMoveUp")->click();
    EXPECT_EQ(h.Jobs.at(0)->stJobName, "Beta");
    EXPECT_EQ(w.selectedJob()->stJobName, "Beta") << "the moved job stays selected";
    EXPECT_FALSE(child<QToolButton>("btMoveUp")->isEnabled());
    EXPECT_EQ(TestEnvironment::readFile(JobsListFilePath()), "\xEF\xBB\xBF"
                                                             "Beta\r\nAlpha\r\n");
}

} // namespace
