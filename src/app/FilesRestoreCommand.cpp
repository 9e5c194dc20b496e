/*
 * Runs a files-and-folders restore from the main window and follows it to its end. Execute gives
 * the job a window interaction that answers its questions through the folder chooser, the restore
 * list, the items window and message boxes. A refused Restore gets a "try again" message;
 * otherwise watch starts a timer owned by the main window. Each tick drops the watch if the job
 * has left the catalogue, shows the end once the job is idle, and, while the job is paused with
 * space needed or newer files found, asks the matching question and then resumes or cancels the
 * job.
 */
#include "app/FilesRestoreCommand.h"

#include "base/ByteSize.h"
#include "base/PathJoin.h"
#include "base/Placeholders.h"
#include "engine/PointContentsReading.h"
#include "engine/RestorePoints.h"
#include "i18n/Translate.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobPaths.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/TfrmQueryInput.h"
#include "ui/restore/TfrmRestoreItems.h"
#include "ui/restore/TfrmRestoreList.h"
#include "ui/widgets/BackgroundWork.h"
#include "ui/widgets/FolderChooser.h"

#include <QTimer>

namespace {
// The preparation's questions asked through the program's windows.
class TWindowRestoreInteraction final : public TRestoreInteraction
{
public:
    TWindowRestoreInteraction(TJob_FilesAndFolders& job, QWidget* parent, TfrmRestoreList& list,
                              TfrmRestoreItems& items)
        : job(job), parent(parent), list(list), items(items)
    {
    }

    // Only existing folders of the file system can be chosen. An empty result means the user
    // cancelled, which is reported as false.
    bool ChooseOutputFolder(QString& folder) override
    {
        TFolderChooserSettings settings;
        settings.Title = Translate(QStringLiteral("Choose an output directory"));
        settings.Prompt = settings.Title;
        settings.Root = frFileSystem;
        settings.OnlyExistingFolder = true;
        folder = ChooseFolder(parent, settings);
        return !folder.isEmpty();
    }
    void ShowLoading() override { list.ShowLoading(); }
    void CloseLoading() override { list.CloseLoading(); }
    void WhileLoading(const std::function<void()>& read) override { RunWhilePainting(read); }
    bool ChooseRestorePoint(const QStringList& labels, qint32& index) override
    {
        // ChoosePoint also sets chooseItems. The chosen label is kept for the items window that
        // ChooseItems opens afterwards.
        if (!list.ChoosePoint(labels, index, chooseItems))
            return false;
        pointLabel = labels.value(index);
        return true;
    }
    QString QueryZipPassword(const QString& caption, const QString& prompt) override
    {
        QString password;
        return QueryInput(parent, caption, prompt, password) ? password : QString();
    }
    void ShowError(const QString& message) override { ShowMessageDialog(message, mtError, mbOK, 0, parent); }
    bool ChooseItems(const QStringList& points, qint32 index, QStringList& chosen) override
    {
        chosen.clear();
        // A mirror has no point to choose: what to restore is asked here.
        if (index < 0 && !list.ChooseForMirror(chooseItems))
            return false;
        // When the user did not ask to pick items, the result is true with an empty list.
        if (!chooseItems)
            return true;
        TPointContentsRead read;
        list.ShowLoading();
        // The point's contents are read while the window keeps painting, with the list's loading
        // state shown around the read.
        RunWhilePainting([&] { read = ReadPointContents(job, points, index); });
        list.CloseLoading();
        // A failed read shows its error and returns false, which abandons the choice.
        if (!read.Contents) {
            ShowError(read.ErrorText);
            return false;
        }
        return items.ChooseItems(*read.Contents, pointLabel, chosen);
    }
    // The window asks the user to make room (TFilesRestoreCommand::watch).
    bool WaitForSpaceWhenFull() const override { return true; }
    // The user chooses once per restore, when there are any (TFilesRestoreCommand::watch).
    bool AskAboutNewerFiles() const override { return true; }

private:
    TJob_FilesAndFolders& job;
    QWidget* parent;
    TfrmRestoreList& list;
    TfrmRestoreItems& items;
    // Written by ChoosePoint or ChooseForMirror and read by ChooseItems, so the point choice must
    // come first.
    bool chooseItems = false;
    QString pointLabel;
};
} // namespace

TFilesRestoreCommand::TFilesRestoreCommand(QWidget* mainWindow, const TJobCatalogue& jobs,
                                           std::function<void(const QString& logFile)> openLogAtFirstError)
    : mainWindow(mainWindow), jobs(jobs), openLogAtFirstError(std::move(openLogAtFirstError)),
      frmRestoreList(new TfrmRestoreList(mainWindow)), frmRestoreItems(new TfrmRestoreItems(mainWindow))
{
}

TFilesRestoreCommand::~TFilesRestoreCommand() = default;

void TFilesRestoreCommand::Execute(TJob_FilesAndFolders& job)
{
    TWindowRestoreInteraction ui(job, mainWindow, *frmRestoreList, *frmRestoreItems);
    if (!job.Restore(ui)) {
        ShowPlainMessage(
            Translate(QStringLiteral(
                "Unable to complete the action at the moment. Please try again in several seconds.")),
            mainWindow);
        return;
    }
    watch(job);
}

// A linear search that compares pointers. watch calls it before using its raw job pointer, so a
// removed job is never dereferenced.
bool TFilesRestoreCommand::inCatalogue(const TJob_FilesAndFolders* job) const
{
    for (int i = 0; i < jobs.count(); ++i) {
        if (jobs.at(i) == job)
            return true;
    }
    return false;
}

void TFilesRestoreCommand::watch(TJob_FilesAndFolders& job)
{
    // The timer belongs to the main window: it goes with it, and a question it opens has a parent.
    auto* timer = new QTimer(mainWindow);
    timer->setInterval(kWatchIntervalMs);
    // While a box of this watcher is open, its timer ticks are passed over.
    auto questionOpen = std::make_shared<bool>(false);
    // The timer is the connection's context, so the lambda stops being called once the timer is
    // deleted. `watched` is a raw pointer, which is checked against the catalogue on every tick.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, questionOpen, watched = &job] {
        if (*questionOpen)
            return;
        // A job removed from the catalogue ends the watch without any end message.
        if (!inCatalogue(watched)) {
            timer->deleteLater();
            return;
        }
        *questionOpen = true;
        if (watched->isIdle()) {
            // The timer is stopped before showEnd opens its boxes. deleteLater is used because
            // this code runs inside the timer's own slot.
            timer->stop();
            showEnd(*watched);
            timer->deleteLater();
            return;
        }
        // Paused by a full output drive (not by the user): the answer resumes or stops it, and a drive
        // still full pauses it again, which asks again.
        const qint64 needed = watched->RestoreSpaceNeeded.load();
        const qint64 newer = watched->RestoreNewerFilesFound.load();
        // When both counts are positive, the space question goes first. Either question is asked
        // only while the status is paused.
        if (needed > 0 && watched->JobStatus.load() == jsPaused)
            askForSpace(*watched, needed);
        else if (newer > 0 && watched->JobStatus.load() == jsPaused)
            askAboutNewerFiles(*watched, newer);
        *questionOpen = false;
    });
    timer->start();
}

void TFilesRestoreCommand::askForSpace(TJob_FilesAndFolders& job, qint64 needed)
{
    QString text =
        Translate(QStringLiteral("The drive of the output directory is full:")) + ' ' + job.stJobName;
    // The amount is added only above 1, so a value of exactly 1 gives the message without an
    // amount.
    if (needed > 1)
        text += QStringLiteral(" (") +
                FillPlaceholders(Translate(QStringLiteral("%s more free space is needed")),
                                 {FormatByteSize(needed)}) +
                ')';
    text += QStringLiteral("\r\n\r\n") +
            Translate(
                QStringLiteral("Make room on the drive, then choose Yes to go on with the restore, or No to "
                               "stop it."));
    const int answer = ShowMessageDialog(text, mtWarning, mbYesNo, 0, mainWindow);
    if (answer == mrYes) {
        TJobStatus paused = jsPaused;
        // The exchange moves the job from paused to running only. A job whose status changed while
        // the box was open keeps that status.
        job.JobStatus.compare_exchange_strong(paused, jsRunning);
    } else {
        // Any answer but Yes, including closing the box, cancels the restore.
        job.Cancel();
    }
}

void TFilesRestoreCommand::askAboutNewerFiles(TJob_FilesAndFolders& job, qint64 count)
{
    const QString text = FillPlaceholders(Translate(QStringLiteral(
                                              "%s files in the output directory are newer than the copies "
                                              "to be restored.")),
                                          {QString::number(count)}) +
                         QStringLiteral("\r\n\r\n") +
                         Translate(QStringLiteral(
                             "Replace them, keep them beside the restored files (their names get \"before "
                             "restore\" and the time), or skip them and restore nothing in their place?"));
    const int answer = ShowMessageDialog(text, mtConfirmation, mbReplaceKeepBothSkip, 0, mainWindow);
    // Any answer other than Replace or Skip, such as closing the box, keeps both files.
    job.RestoreNewerFilesChoice = answer == mrReplace ? nfReplace : answer == mrSkip ? nfSkip : nfKeepBoth;
    TJobStatus paused = jsPaused;
    // The restore resumes only if the job is still paused.
    job.JobStatus.compare_exchange_strong(paused, jsRunning);
}

void TFilesRestoreCommand::showEnd(TJob_FilesAndFolders& job)
{
    // A restore that never got to its points has said why already.
    if (job.LastRestoreSummary.isEmpty())
        return;
    // A run without errors gets the summary alone.
    if (job.LastJobResult.ErrorsCount.load() == 0) {
        ShowMessageDialog(job.LastRestoreSummary, mtInformation, mbOK, 0, mainWindow);
        return;
    }
    const QString text = job.LastRestoreSummary + QStringLiteral("\r\n\r\n") +
                         Translate(QStringLiteral("Open the log at the first error?"));
    // The log opens only after Yes, when the job has a log and a callback was given. The file is
    // the newest LogList entry plus ".txt" in the job's log folder.
    if (ShowMessageDialog(text, mtWarning, mbYesNo, 0, mainWindow) != mrYes || job.LogList.isEmpty() ||
        !openLogAtFirstError)
        return;
    openLogAtFirstError(JoinPath(JobLogFolder(job), job.LogList.last() + QStringLiteral(".txt")));
}
