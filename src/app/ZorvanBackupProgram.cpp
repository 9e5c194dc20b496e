/*
 * Builds and wires one full program instance. Create runs the core's start-up, then createWindows
 * makes every window and command and joins them to the lifecycle and the hand-over server through
 * lambdas over this. After that, wireScheduler points the scheduler's callbacks at the window.
 * Those lambdas reach members such as JobCommands, frmLog and RunEnds only when they are called.
 * Each of these must therefore be set inside Create before the window, the scheduler or a
 * hand-over can call it.
 */
#include "app/ZorvanBackupProgram.h"

#include "app/core/AppStartup.h"
#include "app/core/RunEndWatcher.h"
#include "app/DriveImageRestoreCommand.h"
#include "app/FilesRestoreCommand.h"
#include "app/JobCommands.h"
#include "app/OptionsCommand.h"
#include "app/TrayIcon.h"
#include "app/VerifyCommand.h"
#include "base/AppState.h"
#include "i18n/Translate.h"
#include "i18n/TranslationFile.h"
#include "jobs/uJob_DriveImage.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "options/uOptions.h"
#include "platform/process/StopSignals.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/TfrmAddTime.h"
#include "ui/dialogs/TfrmEnterPassword.h"
#include "ui/dialogs/TfrmListViewer.h"
#include "ui/dialogs/TfrmNewBackupJob.h"
#include "ui/dialogs/TfrmNewVersion.h"
#include "ui/dialogs/TfrmOpenJobDialog.h"
#include "ui/dialogs/TfrmPassword.h"
#include "ui/dialogs/TfrmPCshutdownDialog.h"
#include "ui/dialogs/uLogViewer.h"
#include "ui/mainwindow/TfrmMainOstrinBackup.h"
#include "ui/wizards/uWizard_DriveImageBackup.h"
#include "ui/wizards/uWizard_FilesBackup.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

// The scheduler takes references to Jobs and the service members, and Lifecycle takes one to
// Scheduler. The header declares them in that order, so each reference points at an object that is
// already built.
TZorvanBackupProgram::TZorvanBackupProgram(const TCommandLine& commandLine)
    : commandLine(commandLine), Scheduler(Jobs, RunStarter, SleepInhibitor, Elevation, PowerControl),
      Lifecycle(commandLine, Jobs, Scheduler)
{
}

// The timer and the hand-over server are stopped first, so no tick or second start calls into
// windows and commands while the members are destroyed.
TZorvanBackupProgram::~TZorvanBackupProgram()
{
    Scheduler.disableTimer();
    HandOver.close();
}

bool TZorvanBackupProgram::Create()
{
    // Every error is shown, even when start-up must end, so the user sees why the program stops.
    const TStartupResult started = PrepareApplication(Jobs);
    for (const QString& message : started.ErrorMessages)
        ShowMessageDialog(message, mtError, mbOK);
    if (started.MustTerminate || AppTerminating.load())
        return false;
    // refresh reads RunEnds on each tick, so it exists before the scheduler is wired.
    RunEnds = std::make_unique<TRunEndWatcher>(Jobs);
    createWindows();
    // Runs after createWindows, which attached the main window and the password dialog to
    // Lifecycle.
    Lifecycle.FormCreate();
    wireScheduler();

    // The first callback shows the window and the second quits, both through the lifecycle.
    Tray = std::make_unique<TTrayIcon>([this] { Lifecycle.ShowApplication1Click(); },
                                       [this] { Lifecycle.ActionQuitExecute(); });
    Tray->show();
    StopSignals = std::make_unique<TStopSignals>();
    // A stop signal and the session manager's commit request both end the session the same way.
    connect(StopSignals.get(), &TStopSignals::stopRequested, this, [this] { Lifecycle.EndSession(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { Lifecycle.EndSession(); });
    return true;
}

void TZorvanBackupProgram::createWindows()
{
    TMainWindowServices services;
    services.Jobs = &Jobs;
    services.Scheduler = &Scheduler;
    services.OpenReport = [this](const QString& path, bool showErrorsWarnings) {
        frmLog->OpenReport(path, showErrorsWarnings);
    };
    services.Quit = [this] { Lifecycle.ActionQuitExecute(); };
    services.CloseQuery = [this] { return Lifecycle.FormCloseQuery(); };
    services.Shown = [this] { Lifecycle.FormShow(); };
    services.StartedByHand = [this](TJob& job) { RunEnds->MarkStartedByHand(job); };
    services.LogFolder = [] { return GlobalOptions.Logging.PathForLogFiles; };
    services.LanguageNames = [] { return GlobalOptions.Language.LanguageNames; };
    services.ActiveLanguage = [] { return int(GlobalOptions.Language.iLanguage); };
    // The choice is saved at once, and the tray's texts follow it.
    services.ChooseLanguage = [this](int index) {
        // Runs already going keep the language of their own copy of the options.
        ChooseInterfaceLanguage(GlobalOptions.Language, index);
        SaveOptions();
        Tray->TranslateTray();
    };
    services.NewJob = [this] { JobCommands->ActionNewJobExecute(); };
    services.ImportJob = [this] { JobCommands->ActionOpenExecute(); };
    services.Duplicate = [this](TJob& job) { JobCommands->ActionDuplicateExecute(job); };
    services.Settings = [this](TJob& job) { JobCommands->ActionPropertiesExecute(job); };
    services.Rename = [this](TJob& job) { JobCommands->ActionRenameExecute(job); };
    services.Remove = [this](TJob& job) { JobCommands->ActionRemoveExecute(job); };
    services.Options = [this] { OptionsCommand->ActionOptionsExecute(); };
    services.Restore = [this](TJob& job) { restoreJob(job); };
    // Only files jobs are verified; a job of any other kind is ignored here.
    services.Verify = [this](TJob& job) {
        if (auto* filesJob = dynamic_cast<TJob_FilesAndFolders*>(&job))
            VerifyJobFromWindow(*filesJob, frmMainOstrinBackup.get());
    };
    frmMainOstrinBackup = std::make_unique<TfrmMainOstrinBackup>(services);
    // These windows take the main window as Qt parent, which destroys them, so they are held as
    // raw pointers.
    frmOpenJobDialog = new TfrmOpenJobDialog(frmMainOstrinBackup.get());
    frmPassword = new TfrmPassword(frmMainOstrinBackup.get());
    frmAddTime = new TfrmAddTime(frmMainOstrinBackup.get());
    frmListViewer = new TfrmListViewer(frmMainOstrinBackup.get());
    // The files wizard takes the time and list windows by reference, so it is made after them.
    frmWizard_FilesBackup =
        new TfrmWizard_FilesBackup(*frmAddTime, *frmListViewer, frmMainOstrinBackup.get());
    frmWizard_FilesBackup->SetPasswordDialog(*frmPassword);
    // The shutdown dialog shows the scheduler's own countdown object.
    frmPCshutdownDialog = std::make_unique<TfrmPCshutdownDialog>(Scheduler.shutdownCountdown());
    frmEnterPassword = std::make_unique<TfrmEnterPassword>();
    frmLog = std::make_unique<TfrmLog>();
    frmWizard_DriveImageBackup =
        new TfrmWizard_DriveImageBackup(*frmAddTime, frmMainOstrinBackup.get(), frmPassword);
    frmNewBackupJob = new TfrmNewBackupJob(frmMainOstrinBackup.get());
    TNewVersionServices update;
    update.Server = UpdateServerFromEnvironment();
    update.TempFolder = [] { return GlobalOptions.General.PathForTempFiles; };
    update.OpenPackage = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    update.OpenWebSite = [](const QUrl& site) { QDesktopServices::openUrl(site); };
    frmNewVersion = std::make_unique<TfrmNewVersion>(std::move(update));
    // A restore's log opens at its first error.
    FilesRestore = std::make_unique<TFilesRestoreCommand>(
        frmMainOstrinBackup.get(), Jobs,
        [this](const QString& logFile) { frmLog->OpenReportAtFirstError(logFile); });

    TJobCommandWindows windows;
    windows.Main = frmMainOstrinBackup.get();
    windows.NewBackupJob = frmNewBackupJob;
    windows.OpenJobDialog = frmOpenJobDialog;
    windows.FilesWizard = frmWizard_FilesBackup;
    windows.DriveImageWizard = frmWizard_DriveImageBackup;
    // The commands keep raw window pointers. JobCommands is declared after the windows and is
    // destroyed before them.
    JobCommands = std::make_unique<TJobCommands>(Jobs, Scheduler, Elevation, windows);
    JobCommands->CloseForGood = [this] { Lifecycle.CloseForGood(); };
    OptionsCommand = std::make_unique<TOptionsCommand>(*frmPassword, frmMainOstrinBackup.get());
    DriveImageRestore = std::make_unique<TDriveImageRestoreCommand>(Jobs, frmMainOstrinBackup.get(),
                                                                    [this] { Lifecycle.CloseForGood(); });

    Lifecycle.attach(*frmMainOstrinBackup, *frmEnterPassword);
    // Imports and restores from the command line or a hand-over take the same paths as the
    // window's commands.
    Lifecycle.ImportJob = [this](const QString& path) { importJobFile(path); };
    Lifecycle.Restore = [this](TJob& job) { restoreJob(job); };
    Lifecycle.EndProgram = [] { QCoreApplication::exit(0); };
    // An import request passes its path on; any other request only shows the window.
    HandOver.Handler = [this](const THandOverRequest& request) {
        if (request.Kind == THandOverRequest::hoImport)
            Lifecycle.ImportRequested(request.Path);
        else
            Lifecycle.ShowRequested();
    };
}

void TZorvanBackupProgram::wireScheduler()
{
    // With "/hide" the scheduler knows the window was never shown.
    Scheduler.StartedHidden = commandLine.Hide();
    Scheduler.Callbacks.FlushEvents = [this] {
        frmMainOstrinBackup->FlushEvents(GlobalOptions.Logging.MaxNumberOfLinesInEventsLog);
    };
    Scheduler.Callbacks.Refresh = [this](const TTickCounts& counts) { refresh(counts); };
    Scheduler.Callbacks.CloseMainWindow = [this] { Lifecycle.CloseForGood(); };
    // A command of the window may hold a job while its dialog is open.
    Scheduler.Callbacks.MayDropJobs = [] { return QApplication::activeModalWidget() == nullptr; };
}

// The window is refreshed first. Then each run end that RunEnds reports becomes a tray notice, and
// finally the optional Ticked hook runs.
void TZorvanBackupProgram::refresh(const TTickCounts& counts)
{
    frmMainOstrinBackup->Refresh(counts);
    for (const TRunEndNotice& notice : RunEnds->Check())
        Tray->Notify(notice);
    if (Ticked)
        Ticked();
}

void TZorvanBackupProgram::restoreJob(TJob& job)
{
    // The drive image kind is tested first. A job of neither kind is not restored.
    if (auto* imageJob = dynamic_cast<TJob_DriveImage*>(&job))
        DriveImageRestore->Execute(*imageJob);
    else if (auto* filesJob = dynamic_cast<TJob_FilesAndFolders*>(&job))
        FilesRestore->Execute(*filesJob);
}

void TZorvanBackupProgram::importJobFile(const QString& path)
{
    // The import dialog then opens on the handed-over file.
    frmOpenJobDialog->DefaultPath = path;
    JobCommands->ActionOpenExecute();
    // The list must show the imported job even when the window did not start the command.
    frmMainOstrinBackup->Refresh(Scheduler.lastCounts());
}

bool TZorvanBackupProgram::ListenForHandOver()
{
    return HandOver.listen();
}

bool TZorvanBackupProgram::PassStartupGates()
{
    // With "/hide" the password is asked when the user first opens the window.
    if (!commandLine.Hide() && !Lifecycle.AskConfigurationPassword())
        return false;
    // With the check switched off, the password gate alone decides.
    if (!GlobalOptions.General.CheckForNewVersionAtStart)
        return true;
    // No newer version gives true. A newer version shows its dialog: for example, a result of 0
    // gives false and the program ends.
    return !frmNewVersion->NewAppVersionExists() || frmNewVersion->ShowModalResult() != 0;
}

void TZorvanBackupProgram::ShowAtStart()
{
    // A hidden start stays in the tray until the user opens the window.
    if (!commandLine.Hide())
        frmMainOstrinBackup->show();
}
