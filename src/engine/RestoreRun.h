#pragma once
// One restore run of a files-and-folders job: the restore points of the chain (or the mirror) applied
// one after the other to the output folder, then the closing summary, messages, log file and job file.
// A bad item (a stored copy that is missing, unreadable or damaged, a target the output folder
// refuses, a catalog that cannot be read) is one ERROR line and the run goes on; only a storage that
// stays out of reach, a full output drive or the user stop it early. It runs on the job's worker thread
// and reports only through the job's fields and the events log.
#include "engine/ChecksumFile.h"
#include "engine/PointContents.h"
#include "engine/PointContentsReading.h"
#include "engine/RestoreOutputFolder.h"
#include "engine/RestoreTally.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "operations/RunLifecycle.h"
#include "platform/fs/FileSystem.h"

#include <QDateTime>
#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

class TRestoreRun
{
public:
    // `localFs` is the file system the output folder is on.
    TRestoreRun(TJob_FilesAndFolders& job, const QString& outputPath, qint32 listIndex, TFileSystem& localFs)
        : job(job), localFs(localFs), output(outputPath), listIndex(listIndex)
    {
    }
    TRestoreRun(const TRestoreRun&) = delete;
    TRestoreRun& operator=(const TRestoreRun&) = delete;

    // The whole run (RestoreInThread); ends with the job idle.
    void Run();
    // Limits the run to chosen files and folders (the default restores everything).
    void setSelection(TRestoreSelection chosen) { selection = std::move(chosen); }
    // Called right before the job goes idle (the front end releases the job's run lock there).
    void setBeforeIdle(std::function<void()> hook) { beforeIdle = std::move(hook); }
    // A full output drive pauses the run until the user resumes it (after making room) or cancels it,
    // instead of stopping it.
    void setWaitForSpace(bool wait) { waitForSpace = wait; }
    // What happens to files at the target that are newer than their restored copy and differ from it;
    // with `ask`, the run counts them before it writes and pauses for the user's choice when there are any.
    void setNewerFiles(TNewerFiles choice, bool ask)
    {
        newerFiles = choice;
        askAboutNewer = ask;
    }

private:
    // One storage folder to apply (a backup subfolder, or BackupRoot for a mirror) with its lists.
    struct TPoint
    {
        QString folder;
        TPointCatalogs lists;
    };
    // Why the run stopped before its end, other than the user's cancel.
    enum TStop
    {
        stNone,
        stStorageLost,
        stTargetFull
    };

    void runConnected();
    // The points of the chain up to the chosen one, with their catalogs; false when the storage went
    // away meanwhile.
    bool readChain(std::vector<TPoint>& points);
    bool readPoint(const QString& folder, TPoint& point);
    void applyPoint(int index, const TPoint& point);
    // Leaves out of the lists what the selection does not cover.
    void keepChosen(TPointCatalogs& lists) const;
    void removeFiles(const QStringList& entries);
    void removeFolders(const QStringList& entries);
    void createFolders(const QStringList& entries);
    void copyFiles(int index, const QString& folder, const QStringList& entries);
    // `bytesFromHere`: the recorded size of this file and those after it in the point.
    void copyFile(int index, const QString& folder, const QString& relative, const TChecksumTable& checksums,
                  const std::function<qint64()>& bytesFromHere);
    // Counts the files at the target that are newer than the copy the run would put there.
    qint64 countNewerTargets(const std::vector<TPoint>& points);
    // Asks through the job's fields what to do with `count` newer files; false when the run was
    // cancelled meanwhile.
    bool askAboutNewerFiles(qint64 count);
    // A file already at `target`, newer than the fetched copy `written` and different from it, is dealt
    // with as chosen. False: the copy is not to take its place (it has been removed).
    bool settleNewerTarget(const QString& written, const QString& target);
    bool sameContent(const QString& first, const QString& second);
    // Renames `from` to the first of nameFor(1), nameFor(2), ... that is free: the name taken, or a null
    // string with `error` set.
    QString renameToFreeName(const QString& from, const std::function<QString(int attempt)>& nameFor,
                             int& error);
    // Puts a copy whose content does not match its checksum beside its target; the ERROR line names both.
    void keepDamagedCopy(const QString& written, const QString& target, const QString& stored);
    // The checked relative path of an entry, or nothing after an "ERROR:" line for a refused one.
    std::optional<QString> checkedEntry(const QString& entry, bool mayBeTheFolderItself);
    // Runs `step` on the checked relative path of each entry, waiting while the run is paused; stops
    // at a cancel. Entries that fail the check are skipped (the check logs them), and so is what lies
    // below a folder that could not be made (its error stands for all of it).
    void forEachEntry(const QStringList& entries, bool mayBeTheFolderItself,
                      const std::function<void(qsizetype index, const QString& relative)>& step);
    bool belowFailedFolder(const QString& relative) const;

    // The storage did not answer: waits before the next try as the options say, while tries are left.
    // False when none is left or the run was cancelled meanwhile.
    bool waitForStorage(int& tries);
    void stopStorageLost(const QString& path);
    // The output drive is full with `needed` bytes still to write: pauses until resumed (true: try
    // again), or stops the run (false).
    bool outputFull(const QString& path, qint64 needed);
    static bool isFullError(int error);

    void closeRun();
    void logSummary();

    bool isCancelling() const { return job.JobStatus.load() == jsCancelling; }
    QString T(const char* text) const { return JobText(job, text); }
    QString outputPathOf(const QString& relative) const;

    TJob_FilesAndFolders& job;
    TFileSystem& localFs;
    TRunLifecycle lifecycle{job, rkRestore};
    TRestoreOutputFolder output;
    qint32 listIndex;
    QString backupRoot;
    TRemoteBookkeeping bookkeeping;
    TRestoreSelection selection;
    std::function<void()> beforeIdle;
    bool waitForSpace = false;
    TNewerFiles newerFiles = nfKeepBoth;
    bool askAboutNewer = false;
    TStop stop = stNone;
    TRestoreTally tally;
    // Folders of the output that could not be made (relative): nothing below them is tried.
    QSet<QString> failedFolders;
};
