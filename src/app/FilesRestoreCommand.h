#pragma once
// "Restore" of a files-and-folders job from the main window: the output folder, the restore point
// window with its loading state, the optional choice of items, and the start of the run, which then
// shows in the job's row like a backup. While the run goes on it is watched: files in the output folder
// that are newer than their restored copies get one question, a full output drive asks the user to make
// room and go on, and the end shows the run's count with a way to its first error.
// Owns its two windows for the life of the program.
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TJobCatalogue;
class TJob_FilesAndFolders;
class TfrmRestoreItems;
class TfrmRestoreList;

class TFilesRestoreCommand
{
public:
    // `openLogAtFirstError` shows a run log file with its first error selected.
    TFilesRestoreCommand(QWidget* mainWindow, const TJobCatalogue& jobs,
                         std::function<void(const QString& logFile)> openLogAtFirstError);
    ~TFilesRestoreCommand();
    TFilesRestoreCommand(const TFilesRestoreCommand&) = delete;
    TFilesRestoreCommand& operator=(const TFilesRestoreCommand&) = delete;

    void Execute(TJob_FilesAndFolders& job);

    TfrmRestoreList& restoreList() { return *frmRestoreList; }
    TfrmRestoreItems& restoreItems() { return *frmRestoreItems; }

    // How often a running restore is looked at.
    static constexpr int kWatchIntervalMs = 250;

private:
    void watch(TJob_FilesAndFolders& job);
    void askForSpace(TJob_FilesAndFolders& job, qint64 needed);
    void askAboutNewerFiles(TJob_FilesAndFolders& job, qint64 count);
    void showEnd(TJob_FilesAndFolders& job);
    bool inCatalogue(const TJob_FilesAndFolders* job) const;

    QWidget* mainWindow;
    const TJobCatalogue& jobs;
    std::function<void(const QString& logFile)> openLogAtFirstError;
    // Both belong to the main window (their Qt parent).
    TfrmRestoreList* frmRestoreList;
    TfrmRestoreItems* frmRestoreItems;
};
