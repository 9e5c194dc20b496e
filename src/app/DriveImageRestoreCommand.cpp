/*
 * Shows a drive image job's restore in the window. Execute runs the job's Restore with an
 * interaction that refuses every files-restore question and passes errors and guidance back to
 * this command. ShowRestoreGuidance stores the job's name and its read versions, builds one
 * command line per job volume and opens the guidance dialog. The dialog's two actions call
 * restartForRecovery and recoverNow. recoverNow and the target check look the job up again by the
 * stored name, and the stored versions feed the recovery dialog.
 */
#include "app/DriveImageRestoreCommand.h"

#include "base/Placeholders.h"
#include "i18n/Translate.h"
#include "jobs/JobCatalogue.h"
#include "jobs/uJob_DriveImage.h"
#include "platform/process/ChildProcess.h"
#include "scheduler/RunControl.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/TfrmRecoverVolume.h"
#include "ui/dialogs/TfrmRestore_DriveImage.h"
#include "ui/widgets/BusyCursor.h"

namespace {

// A drive image restore asks none of the questions of a files restore: it shows an error or the
// guidance, through the command.
class TImageRestoreInteraction final : public TRestoreInteraction
{
public:
    explicit TImageRestoreInteraction(TDriveImageRestoreCommand& command) : command(command) {}
    // Returning false or an empty string declines each question that only a files restore asks.
    bool ChooseOutputFolder(QString&) override { return false; }
    void ShowLoading() override {}
    void CloseLoading() override {}
    bool ChooseRestorePoint(const QStringList&, qint32&) override { return false; }
    QString QueryZipPassword(const QString&, const QString&) override { return {}; }
    void ShowError(const QString& message) override { command.ShowRestoreError(message); }
    void ShowRestoreGuidance(TJob_DriveImage& job) override { command.ShowRestoreGuidance(job); }

private:
    TDriveImageRestoreCommand& command;
};

} // namespace

// By default the restart command is started as a detached child process.
TDriveImageRestoreCommand::TDriveImageRestoreCommand(TJobCatalogue& jobs, QWidget* mainWindow,
                                                     std::function<void()> closeMainWindow)
    : StartCommand([](const QString& program, const QStringList& arguments) {
          return TChildProcess::StartDetached(program, arguments);
      }),
      jobs(jobs), mainWindow(mainWindow), closeMainWindow(std::move(closeMainWindow))
{
    TfrmRestore_DriveImage::TActions actions;
    actions.RestartForRecovery = [this] { restartForRecovery(); };
    actions.RecoverNow = [this] { recoverNow(); };
    frmRestore_DriveImage = new TfrmRestore_DriveImage(actions, mainWindow);
    TfrmRecoverVolume::TChecks checks;
    // The job is looked up by the stored name on each check. If that job is no longer a drive
    // image job in the catalogue, an empty string is returned.
    checks.Refusal = [this](const QString& target) {
        auto* job = dynamic_cast<TJob_DriveImage*>(this->jobs.findByName(jobName));
        return job ? DriveImageRecovery::TargetRefusal(*job, target, TMountTable::FromSystem()) : QString();
    };
    checks.Describe = [](const QString& target) { return DriveImageRecovery::TargetDescription(target); };
    frmRecoverVolume = new TfrmRecoverVolume(checks, frmRestore_DriveImage);
}

TDriveImageRestoreCommand::~TDriveImageRestoreCommand() = default;

void TDriveImageRestoreCommand::Execute(TJob_DriveImage& job)
{
    TImageRestoreInteraction interaction(*this);
    TBusyCursor busy;
    job.Restore(interaction);
}

void TDriveImageRestoreCommand::ShowRestoreError(const QString& text)
{
    ShowMessageDialog(text, mtError, mbOK, 0, mainWindow);
}

void TDriveImageRestoreCommand::ShowRestoreGuidance(TJob_DriveImage& job)
{
    using namespace DriveImageRecovery;
    jobName = job.stJobName;
    versions.clear();
    QString error;
    QString note;
    {
        TBusyCursor busy;
        // Versions are read under a busy cursor. On failure the note carries the reader's error
        // text.
        if (!ReadVersions(job, versions, error))
            note = Translate(QStringLiteral("The backup versions cannot be read:")) + ' ' + error;
    }
    // An empty list that was read without error gets the "no version yet" note instead.
    if (note.isEmpty() && versions.isEmpty())
        note = Translate(QStringLiteral("There is no backup version of this job on its storage yet."));
    // With no versions, the placeholder `<version>` is put into the command lines in place of the
    // newest identifier.
    const QString newest = versions.isEmpty() ? QStringLiteral("<version>") : versions.last().Identifier;
    const TMountTable mounts = TMountTable::FromSystem();
    QStringList lines;
    bool recoverableNow = false;
    for (const QString& volume : JobVolumes(job)) {
        lines.append(GuidanceCommandLine(job, {newest, volume, VolumeLocation(volume, mounts)}));
        // The "recover now" action is offered when at least one volume can be recovered now, and
        // then only if versions exist.
        recoverableNow = recoverableNow || CanRecoverNow(volume, mounts);
    }
    frmRestore_DriveImage->ShowGuidance(lines.join('\n'), note, recoverableNow && !versions.isEmpty());
}

void TDriveImageRestoreCommand::restartForRecovery()
{
    // After the restart is requested, the guidance closes, and the main window closes too when a
    // callback was given.
    RestartComputerForRecovery(StartCommand);
    frmRestore_DriveImage->close();
    if (closeMainWindow)
        closeMainWindow();
}

void TDriveImageRestoreCommand::recoverNow()
{
    using namespace DriveImageRecovery;
    auto* job = dynamic_cast<TJob_DriveImage*>(jobs.findByName(jobName));
    if (!job)
        return;
    const TMountTable mounts = TMountTable::FromSystem();
    QStringList volumes, targets;
    // Only volumes that can be recovered now are kept, and `volumes` and `targets` stay parallel
    // by index.
    for (const QString& volume : JobVolumes(*job)) {
        if (!CanRecoverNow(volume, mounts))
            continue;
        volumes.append(volume);
        targets.append(VolumeLocation(volume, mounts));
    }
    TRecoveryRequest request;
    // With nothing to recover, or with the recovery dialog declined, the command ends silently.
    if (volumes.isEmpty() || !frmRecoverVolume->ChooseRecovery(versions, volumes, targets, request))
        return;
    // A refused start shows the run-control refusal text, and the guidance stays open.
    if (!StartRecovery(*job, request)) {
        ShowPlainMessage(TRunControl::RefusalText(), frmRestore_DriveImage);
        return;
    }
    frmRestore_DriveImage->close();
}
