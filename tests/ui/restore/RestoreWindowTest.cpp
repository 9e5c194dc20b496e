// "Restore" of a files-and-folders job from the main window, driven through the windows' object names:
// the output folder, the restore point window (its loading state, OK only on a selection, Cancel and
// closing), the messages of a failed preparation, the choice of items, and what lands in the folder.
#include "app/FilesRestoreCommand.h"
#include "base/Clock.h"
#include "engine/PointContents.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobPaths.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "support/CliRunner.h"
#include "support/gui/AppFixture.h"
#include "support/gui/ModalSteps.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"
#include "support/TmpfsMount.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/mainwindow/TfrmMainOstrinBackup.h"
#include "ui/restore/RestoreItemsModel.h"
#include "ui/restore/TfrmRestoreItems.h"
#include "ui/restore/TfrmRestoreList.h"
#include "ui/widgets/FolderChooser.h"

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

using namespace ModalSteps;
using namespace TestEnvironment;

namespace {

using State = QMap<QString, QByteArray>; // relative path -> content; folders end in "/"

// Turns a folder into the State map. Tests compare this snapshot of an output folder with
// snapshots taken of the sources after each backup, so one equality check covers both the file
// contents and which folders exist.
State stateOf(const QString& folder)
{
    return treeContents(folder);
}

// Backups are made with the command-line program before start(). The running program is then
// driven through a restore. `states` and `outputs` carry what the helpers record from one call to
// the next.
class RestoreWindowTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // A fixed test clock makes the point labels and the point folder names predictable. Each
        // backup() moves it on by one minute, so three backups give three labels one minute apart.
        Clock::setTestTime(QDateTime(QDate(2024, 6, 30), QTime(21, 5, 0)));
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        // The clock is reset only after the fixture's own teardown, so anything that teardown does
        // still sees the fixed test time.
        Clock::resetTestTime();
    }

    // An incremental job "Inc" with three backups: a file changed at each, a folder that loses a file
    // and then gains one. `states` holds the sources (below the destination's naming) at each run.
    void makeThreeBackups()
    {
        // The job starts with no files. The write calls below fill `sourceRoot + "/Inc/"`, and
        // each backup reads from there.
        createFilesJob("Inc", {}, "incremental");
        write("changing.txt", "first");
        write("keep.txt", "kept");
        write("Folder/a.txt", "a");
        write("Folder/b.txt", "b");
        // The first run is the Full point. states[0] then holds changing.txt "first", keep.txt,
        // Folder/a.txt and Folder/b.txt.
        backup();
        write("changing.txt", "second");
        // With b.txt gone, states[1] lacks it. Restoring the second point must therefore not bring
        // b.txt back, even though the Full point still holds it.
        QFile::remove(sourceRoot + "/Inc/Folder/b.txt");
        backup();
        write("changing.txt", "third");
        write("Folder/c.txt", "c");
        // states[2] holds changing.txt "third", keep.txt, Folder/a.txt and Folder/c.txt. keep.txt
        // was never changed, so its only copy is in the Full point.
        backup();
    }
    void write(const QString& relative, const QByteArray& content)
    {
        writeFile(sourceRoot + "/Inc/" + relative, content);
    }
    void backup()
    {
        // Each backup must exit with code 0. On failure, the command's output and error text are
        // printed with the assertion.
        const CliRun run = RunCli({"backup", "Inc"});
        ASSERT_EQ(run.code, 0) << run.out.toStdString() << run.err.toStdString();
        // A state is appended only after a successful run, so states.at(i) matches the i-th point
        // in the list, oldest first. The snapshot is of sourceRoot, so its keys start with "Inc/",
        // like the restored tree in an output folder.
        states.append(stateOf(sourceRoot));
        Clock::advanceTestTime(60000);
    }

    TJob_FilesAndFolders& job()
    {
        // The job is looked up by name on each call, and the result is cast to a files-and-folders
        // job. A test must create "Inc" before calling this.
        return static_cast<TJob_FilesAndFolders&>(*program->jobs().findByName("Inc"));
    }
    // Starts "Restore" on the job with `output` answered to the folder chooser.
    void restoreInto(const QString& output)
    {
        // The folder chooser is answered in advance because it opens while the Restore action
        // runs.
        FolderChooserHook::answerNext(output);
        const int row = rowOf("Inc");
        ASSERT_GE(row, 0);
        program->mainWindow().selectJob(row);
        // The command states are refreshed after the selection so the Restore action matches the
        // newly selected job before it is triggered.
        program->mainWindow().UpdateCommandStates();
        trigger("ActionRestore");
        // The restore runs on after the trigger returns. The wait ends when the job is idle again,
        // up to 60 seconds.
        ASSERT_TRUE(waitUntil([&] { return job().isIdle(); }, 60000));
    }
    QString freshOutput()
    {
        // The counter is raised before use, so the folders are out1, out2, and so on. Each restore
        // gets its own empty folder, and a later check never sees an earlier restore's files.
        const QString output = root + "/out" + QString::number(++outputs);
        QDir().mkpath(output);
        return output;
    }
    QStringList history() { return job().BackupHistory.snapshot(); }

    QList<State> states;
    int outputs = 0;
};

// The choosing state: OK stays off until a label is clicked, then `steps` decide.
void whenPointsShown(std::function<void(TfrmRestoreList&, QListWidget&)> steps)
{
    // The steps are registered before the Restore action is triggered, because the point list
    // appears while that action runs.
    whenShown(QStringLiteral("frmRestoreList"), [steps](QWidget& window) {
        // The window found under this object name is cast to the restore list class, which gives
        // the steps its loading state and its buttons.
        auto& list = static_cast<TfrmRestoreList&>(window);
        steps(list, *child<QListWidget>(window, "ListBox1"));
    });
}

// The latest point is chosen in the point list, and OK.
void chooseLatestPoint()
{
    whenPointsShown([](TfrmRestoreList& window, QListWidget& list) {
        // The list is ordered oldest first, so the last row is the latest point. Selecting it
        // enables Button1, the OK button.
        list.setCurrentRow(list.count() - 1);
        click(window, "Button1");
    });
}

TEST_F(RestoreWindowTest, TheChosenPointOfAnIncrementalJobIsRestoredExactly)
{
    makeThreeBackups();
    start();
    const QString output = freshOutput();
    QStringList labels;
    bool okAtFirst = true;
    // Row 1 is the second, incremental point. Its labels and the state of the OK button are
    // recorded here and checked after the restore.
    whenPointsShown([&](TfrmRestoreList& window, QListWidget& list) {
        for (int i = 0; i < list.count(); ++i)
            labels.append(list.item(i)->text());
        okAtFirst = child<QPushButton>(window, "Button1")->isEnabled();
        // Panel2 shows the loading text. It must be hidden once the points are offered.
        EXPECT_FALSE(child<QLabel>(window, "Panel2")->isVisible());
        EXPECT_EQ(child<QLabel>(window, "Label1")->text(), "Please choose a restore point:");
        EXPECT_EQ(window.windowTitle(), " Restore");
        list.setCurrentRow(1);
        EXPECT_TRUE(child<QPushButton>(window, "Button1")->isEnabled());
        // A picture of the choosing state is saved. Nothing in the test reads it back.
        window.grab().save("/tmp/restore16-shots/restore-points.png");
        click(window, "Button1");
    });
    restoreInto(output);
    EXPECT_FALSE(okAtFirst);
    EXPECT_EQ(labels, QStringList({"2024-06-30 21:05:00 (Full)", "2024-06-30 21:06:00 (Incremental)",
                                   "2024-06-30 21:07:00 (Incremental)"}));
    // Restoring the second point must rebuild exactly states[1]: changing.txt "second", keep.txt
    // and Folder/a.txt, with no b.txt.
    EXPECT_EQ(stateOf(output), states.at(1));
    EXPECT_FALSE(job().LastJobResult.Cancelled);
    EXPECT_TRUE(history().last().endsWith("Restore job is finished.")) << history().join('\n').toStdString();
    EXPECT_EQ(FolderChooserHook::asked().last().Title, "Choose an output directory");
    // The end of the run shows its count.
    ASSERT_TRUE(waitUntil([] { return !MessageDialogHook::shown().isEmpty(); }, 5000));
    ASSERT_EQ(MessageDialogHook::shown().size(), 1);
    EXPECT_EQ(MessageDialogHook::shown().first().Text, "Restored 3 of 3 files, 0 errors.");
    EXPECT_EQ(MessageDialogHook::shown().first().Kind, mtInformation);
}

// A restore with an error ends with its count and offers the log, opened at the first error.
TEST_F(RestoreWindowTest, TheEndOfARestoreWithErrorsLeadsToTheFirstError)
{
    makeThreeBackups();
    // Point folders use semicolons where the labels use colons.
    const QString full = destination + "/Inc/2024-06-30 21;05;00 (Full)";
    QStringList keptCopies;
    // The one stored copy of keep.txt is searched for anywhere under the Full point. Removing it
    // leaves the latest point with one file that cannot be restored.
    for (QDirIterator it(full, {"keep.txt"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        keptCopies.append(it.next());
    ASSERT_EQ(keptCopies.size(), 1);
    ASSERT_TRUE(QFile::remove(keptCopies.first()));
    start();
    chooseLatestPoint();
    MessageDialogHook::TShownMessage end;
    // Answering Yes to the end question opens the log window, whose selected text is captured
    // below.
    MessageDialogHook::answerNextWith([&](const MessageDialogHook::TShownMessage& message) {
        end = message;
        return mrYes;
    });
    QString selected;
    whenShown(QStringLiteral("frmLog"), [&](QWidget& window) {
        selected = child<QPlainTextEdit>(window, "memoLog")->textCursor().selectedText();
        window.grab().save("/tmp/restore16-shots/restore-first-error.png");
        // Rejecting the log window closes it, so the restore command can finish.
        static_cast<QDialog&>(window).reject();
    });
    const QString output = freshOutput();
    restoreInto(output);
    ASSERT_TRUE(waitUntil([&] { return !selected.isEmpty(); }, 10000)) << end.Text.toStdString();
    EXPECT_EQ(end.Kind, mtWarning);
    EXPECT_EQ(end.Buttons, mbYesNo);
    // The latest point has four files, and keep.txt fails. That gives 3 of 4 restored and 1 error.
    EXPECT_EQ(end.Text, "Restored 3 of 4 files, 1 errors.\r\n\r\nOpen the log at the first error?");
    EXPECT_TRUE(selected.contains("ERROR: The copy in the backup is missing: " + keptCopies.first()))
        << selected.toStdString();
    // The expected tree is states[2] without keep.txt. Every other file of the latest point must
    // still arrive.
    State expected = states.at(2);
    expected.remove("Inc/keep.txt");
    EXPECT_EQ(stateOf(output), expected);
}

// Files in the output folder that are newer than their restored copies: one question with their count,
// and the answer holds for all of them.
TEST_F(RestoreWindowTest, NewerFilesInTheOutputFolderAreAskedAboutOnce)
{
    createFilesJob("Inc", {}, "incremental");
    write("a.txt", "backed up");
    write("b.txt", "backed up");
    backup();
    const QString output = freshOutput();
    // Both output files get a modification time one hour after now, which makes them newer than
    // any restored copy.
    const QDateTime later = QDateTime::currentDateTime().addSecs(3600);
    for (const char* name : {"Inc/a.txt", "Inc/b.txt"}) {
        writeFile(output + '/' + name, "newer work");
        QFile file(output + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(later, QFileDevice::FileModificationTime));
    }
    start();
    chooseLatestPoint();
    MessageDialogHook::TShownMessage question;
    MessageDialogHook::answerNextWith([&](const MessageDialogHook::TShownMessage& message) {
        question = message;
        // Skip is the single answer for both files, so neither is overwritten and the end count is
        // 0 of 2.
        return mrSkip;
    });
    restoreInto(output);
    // Two messages are expected: the one question and the end report.
    ASSERT_TRUE(waitUntil([] { return MessageDialogHook::shown().size() == 2; }, 10000));
    EXPECT_EQ(question.Buttons, mbReplaceKeepBothSkip);
    EXPECT_TRUE(question.Text.startsWith("2 files in the output directory are newer than the copies to be "
                                         "restored.\r\n\r\nReplace them, keep them beside"))
        << question.Text.toStdString();
    EXPECT_EQ(readFile(output + "/Inc/a.txt"), "newer work");
    EXPECT_EQ(readFile(output + "/Inc/b.txt"), "newer work");
    EXPECT_EQ(MessageDialogHook::shown().last().Text, "Restored 0 of 2 files, 0 errors.");
    EXPECT_FALSE(job().LastJobResult.Cancelled);
}

// A full output drive pauses the restore and asks; room made and Yes pressed, it goes on to the end.
TEST_F(RestoreWindowTest, AFullOutputDriveAsksForRoomAndGoesOn)
{
    createFilesJob("Inc", {}, "incremental");
    // big.bin is 600 KiB. With the 700 KiB filler already on the small tmpfs drive, there is not
    // enough room for it.
    write("big.bin", QByteArray(600 * 1024, 'b'));
    write("small.txt", "small");
    backup();
    const QString output = root + "/small drive";
    TmpfsMount drive(output, "zorvan-restore-window", 1);
    ZORVAN_SKIP_UNLESS(drive.mounted(), "mounting a tmpfs needs root rights");
    const QString filler = output + "/filler.bin";
    writeFile(filler, QByteArray(700 * 1024, 'f'));
    start();
    chooseLatestPoint();
    MessageDialogHook::TShownMessage question;
    MessageDialogHook::answerNextWith([&](const MessageDialogHook::TShownMessage& message) {
        question = message;
        // The filler is removed inside the answer, so the room exists before Yes lets the restore
        // go on.
        QFile::remove(filler);
        return mrYes;
    });
    restoreInto(output);
    ASSERT_TRUE(waitUntil([] { return MessageDialogHook::shown().size() == 2; }, 10000));
    EXPECT_EQ(question.Kind, mtWarning);
    EXPECT_EQ(question.Buttons, mbYesNo);
    EXPECT_TRUE(
        question.Text.contains(QRegularExpression("The drive of the output directory is full: Inc \\(.* "
                                                  "more free space is needed\\)")))
        << question.Text.toStdString();
    EXPECT_EQ(MessageDialogHook::shown().last().Text, "Restored 2 of 2 files, 0 errors.");
    // After the pause, the output must match states[0] exactly, and the filler is gone.
    EXPECT_EQ(stateOf(output), states.at(0));
    EXPECT_FALSE(job().LastJobResult.Cancelled);
}

// Backing out of the point list (Cancel or closing it) ends the restore before anything ran: the job
// keeps its last result and history.
TEST_F(RestoreWindowTest, CancelOrClosingThePointListLeavesTheJobAsItWas)
{
    makeThreeBackups();
    start();
    // Button2 is the Cancel button. "close" closes the window instead. Both paths must end the
    // same way.
    for (const char* how : {"Button2", "close"}) {
        SCOPED_TRACE(how);
        const QString output = freshOutput();
        const QStringList historyBefore = history();
        whenPointsShown([&](TfrmRestoreList& window, QListWidget& list) {
            // A point is selected first, so backing out is tested even when OK could be pressed.
            list.setCurrentRow(2);
            if (QLatin1String(how) == QLatin1String("close"))
                window.close();
            else
                click(window, how);
        });
        restoreInto(output);
        EXPECT_FALSE(job().LastJobResult.Cancelled);
        // An unchanged history shows that no restore run began.
        EXPECT_EQ(history(), historyBefore);
        EXPECT_TRUE(stateOf(output).isEmpty());
    }
    // The folder chooser cancelled: nothing at all happens.
    const qsizetype historyLines = history().size();
    // An empty answer stands for a cancelled folder chooser.
    FolderChooserHook::answerNext(QString());
    program->mainWindow().selectJob(rowOf("Inc"));
    trigger("ActionRestore");
    // The job is checked right after the trigger, with no wait, because nothing should have
    // started.
    EXPECT_TRUE(job().isIdle());
    EXPECT_EQ(history().size(), historyLines);
}

TEST_F(RestoreWindowTest, UnreachableStorageAndMissingJobFileGiveTheirMessages)
{
    makeThreeBackups();
    start();
    const QString backupFolder = destination + "/Inc";
    // Renaming the destination makes the backup storage unreachable. The point list must then not
    // appear.
    QDir().rename(destination, destination + ".away");
    MessageDialogHook::clearShown();
    restoreInto(freshOutput());
    ASSERT_EQ(MessageDialogHook::shown().size(), 1);
    EXPECT_TRUE(
        MessageDialogHook::shown().first().Text.startsWith("Unable to connect to the backup storage.\r\n"))
        << MessageDialogHook::shown().first().Text.toStdString();
    EXPECT_EQ(MessageDialogHook::shown().first().Kind, mtError);
    EXPECT_FALSE(program->filesRestore().restoreList().isVisible());

    QDir().rename(destination + ".away", destination);
    // Only the job file beside the backup folder is removed. The storage itself can be reached
    // again.
    QFile::remove(backupFolder + ".kxj");
    MessageDialogHook::clearShown();
    restoreInto(freshOutput());
    ASSERT_EQ(MessageDialogHook::shown().size(), 1);
    EXPECT_EQ(MessageDialogHook::shown().first().Text,
              "Unable to copy the job file \"Inc.kxj\" from the backup directory.");
    EXPECT_TRUE(job().isIdle());
}

TEST_F(RestoreWindowTest, TheLoadingStateShowsWhileTheJobFileIsRead)
{
    makeThreeBackups();
    // A large job file on the storage takes a while to fetch and read.
    {
        TJob_FilesAndFolders stored("Inc");
        TRemoteBookkeeping bookkeeping;
        const QString path = destination + "/Inc.kxj";
        stored.LoadRemoteJobFile(path, false, bookkeeping);
        for (int i = 0; i < 300000; ++i) {
            bookkeeping.PreviousLocalFilesList.append(QStringLiteral("Inc/padding/file %1.txt").arg(i));
            bookkeeping.PreviousLocalFilesTimeList.append(QStringLiteral("2024-01-01 00:00:00:000"));
        }
        stored.SaveRemoteJobFile(path, bookkeeping);
    }
    start();
    TfrmRestoreList& window = program->filesRestore().restoreList();
    QString loadingText;
    bool choosingSeen = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Only the first sighting of the loading state is recorded. Panel3 must stay hidden while
        // loading.
        if (window.IsLoading() && loadingText.isEmpty()) {
            loadingText = window.findChild<QLabel*>("Panel2")->text();
            window.grab().save("/tmp/restore16-shots/restore-loading.png");
            EXPECT_FALSE(window.findChild<QWidget*>("Panel3")->isVisible());
        }
    });
    watch.start();
    whenPointsShown([&](TfrmRestoreList& shown, QListWidget&) {
        choosingSeen = true;
        EXPECT_FALSE(shown.IsLoading());
        // Button2 cancels, so no restore runs after the list was seen in its choosing state.
        click(shown, "Button2");
    });
    restoreInto(freshOutput());
    EXPECT_EQ(loadingText, "Loading the list of backups...");
    EXPECT_TRUE(choosingSeen);
}

TEST_F(RestoreWindowTest, ChosenItemsOfAPointAreRestoredAndNothingElse)
{
    makeThreeBackups();
    start();
    const QString output = freshOutput();
    whenPointsShown([&](TfrmRestoreList& window, QListWidget& list) {
        // Row 2 is the latest point. Choosing items leads to the items window instead of a restore
        // of the whole point.
        list.setCurrentRow(2);
        child<QRadioButton>(window, "rbChooseItems")->setChecked(true);
        click(window, "Button1");
    });
    QStringList topNames;
    whenShown(QStringLiteral("frmRestoreItems"), [&](QWidget& window) {
        auto& items = static_cast<TfrmRestoreItems&>(window);
        TRestoreItemsModel& model = *items.model();
        // OK stays off while nothing is checked.
        EXPECT_FALSE(child<QPushButton>(window, "btOK")->isEnabled());
        const TPointContents& contents = model.contents();
        // The first child of the top is the job's folder. Its own children are the names checked
        // in topNames.
        const TPointContents::TId top = contents.children(TPointContents::kTop).front();
        for (TPointContents::TId id : contents.children(top))
            topNames.append(contents.name(id).toString());
        const QString base = contents.path(top) + '/';
        auto* tree = child<QTreeView>(window, "tvItems");
        tree->expandAll();
        // Checking Folder checks its children. Unchecking c.txt then leaves Folder partly checked
        // while a.txt stays checked.
        model.setChecked(contents.find(base + "Folder"), true);
        model.setChecked(contents.find(base + "Folder/c.txt"), false);
        model.setChecked(contents.find(base + "changing.txt"), true);
        EXPECT_EQ(model.checkState(contents.find(base + "Folder")), Qt::PartiallyChecked);
        EXPECT_EQ(model.checkState(contents.find(base + "Folder/a.txt")), Qt::Checked);
        EXPECT_TRUE(child<QPushButton>(window, "btOK")->isEnabled());
        window.grab().save("/tmp/restore16-shots/restore-items.png");
        click(window, "btOK");
    });
    restoreInto(output);
    EXPECT_EQ(topNames, QStringList({"Folder", "changing.txt", "keep.txt"}));
    State expected;
    for (auto it = states.at(2).begin(); it != states.at(2).end(); ++it) {
        // The expected tree is states[2] without keep.txt and c.txt. The Folder entry stays,
        // because a.txt is restored inside it.
        if (!it.key().contains("keep.txt") && !it.key().contains("c.txt"))
            expected.insert(it.key(), it.value());
    }
    EXPECT_EQ(stateOf(output), expected);
    EXPECT_FALSE(job().LastJobResult.Cancelled);
}

TEST_F(RestoreWindowTest, AMirrorOffersTheSameChoiceOfItems)
{
    createFilesJob("Inc", {}, "mirror");
    write("one.txt", "1");
    write("Sub/two.txt", "2");
    write("Sub/three.txt", "3");
    backup();
    start();
    const QString output = freshOutput();
    bool listShown = true;
    whenShown(QStringLiteral("frmRestoreList"), [&](QWidget& window) {
        // A mirror has one point, so the point list is hidden and OK is enabled without any
        // selection.
        listShown = child<QListWidget>(window, "ListBox1")->isVisible();
        EXPECT_TRUE(child<QPushButton>(window, "Button1")->isEnabled());
        window.grab().save("/tmp/restore16-shots/restore-mirror.png");
        child<QRadioButton>(window, "rbChooseItems")->setChecked(true);
        click(window, "Button1");
    });
    whenShown(QStringLiteral("frmRestoreItems"), [&](QWidget& window) {
        TRestoreItemsModel& model = *static_cast<TfrmRestoreItems&>(window).model();
        model.setChecked(model.contents().find("Inc/Sub/two.txt"), true);
        click(window, "btOK");
    });
    restoreInto(output);
    EXPECT_FALSE(listShown);
    // Only two.txt is checked, so the output holds it and its parent folders, and nothing else.
    EXPECT_EQ(stateOf(output), State({{"Inc/", {}}, {"Inc/Sub/", {}}, {"Inc/Sub/two.txt", "2"}}));
    EXPECT_FALSE(job().LastJobResult.Cancelled);
}

} // namespace
