#pragma once
// "Restore" of a drive image job in the window: the storage check of the job, then the guidance
// dialog with the tool's command line for a live system, the restart into the boot menu and, for a
// volume the running system does not use, "Recover now...".
#include "driveimage/DriveImageRecovery.h"
#include "driveimage/DriveImageRestore.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TJobCatalogue;
class TfrmRecoverVolume;
class TfrmRestore_DriveImage;

class TDriveImageRestoreCommand final
{
public:
    // `closeMainWindow` ends the program after the restart has been requested.
    TDriveImageRestoreCommand(TJobCatalogue& jobs, QWidget* mainWindow,
                              std::function<void()> closeMainWindow);
    ~TDriveImageRestoreCommand();
    TDriveImageRestoreCommand(const TDriveImageRestoreCommand&) = delete;
    TDriveImageRestoreCommand& operator=(const TDriveImageRestoreCommand&) = delete;

    void Execute(TJob_DriveImage& job);

    // What the restore of Execute shows: its error, or the guidance once the storage is reached.
    void ShowRestoreError(const QString& text);
    void ShowRestoreGuidance(TJob_DriveImage& job);

    TfrmRestore_DriveImage& guidanceDialog() { return *frmRestore_DriveImage; }
    // Starts the restart command; tests replace it so that nothing restarts.
    TCommandStarter StartCommand;

private:
    void restartForRecovery();
    void recoverNow();

    TJobCatalogue& jobs;
    QWidget* mainWindow;
    std::function<void()> closeMainWindow;
    QString jobName; // the job the guidance shows, looked up again when it is acted on
    QList<TImageVersionInfo> versions;
    // The guidance belongs to the main window, the recovery dialog to the guidance (their Qt parents).
    TfrmRestore_DriveImage* frmRestore_DriveImage = nullptr;
    TfrmRecoverVolume* frmRecoverVolume = nullptr;
};
