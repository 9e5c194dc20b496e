/*
 * Carries out a restore run. Run starts the lifecycle and connects; runConnected loads the remote
 * job file from the temporary folder, reads the catalogs of each point in the chosen chain (or the
 * mirror's own lists), and narrows them to the chosen items. It may then ask about newer files at
 * the target, and finally applies the points oldest first. Each point removes what it recorded as
 * removed, creates its folders and copies its files, and every catalog entry passes the output
 * folder's check before anything is touched. Copies are fetched to a temporary name, checked
 * against recorded checksums, then renamed into place. Pauses, cancels, a lost storage and a full
 * drive all act through the job's status, and closeRun writes the closing lines.
 */
#include "engine/RestoreRun.h"

#include "base/ByteSize.h"
#include "base/Placeholders.h"
#include "engine/CatalogFile.h"
#include "engine/PointVerification.h"
#include "engine/RestorePoints.h"
#include "events/EventsLog.h"
#include "jobs/JobPaths.h"
#include "logs/RunLog.h"
#include "platform/desktop/AskingUser.h"
#include "platform/fs/CopyFile.h"
#include "platform/fs/DiskSpace.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/fs/uForceDeleteShell.h"
#include "storage/StorageError.h"
#include "storage/StoredFileFetch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {
const QString kFolderSeparatorLine = QStringLiteral("-----------------------------------------------");
const QString kRunSeparatorLine = QStringLiteral("-------------------------------------------------");
// Names tried for a file kept beside its target (a damaged copy, a newer file) before it is given up.
constexpr int kFreeNameTries = 100;

// What cannot be placed when one catalog of a point is missing, said before the catalog's path.
const char* missingCatalogText(const QString& name)
{
    if (name == QLatin1String("_rf.obl"))
        return "The list of the files of this backup cannot be read, so the files it holds are not restored:";
    if (name == QLatin1String("_rd.obl"))
        return "The list of the folders of this backup cannot be read, so only the folders that hold "
               "restored files are made:";
    if (name == QLatin1String("_rrf.obl"))
        return "The list of the files removed at this backup cannot be read, so they may be left in place:";
    return "The list of the folders removed at this backup cannot be read, so they may be left in place:";
}
} // namespace

// Runs the restore directly on the calling thread. None of the choices Restore sets on a run
// (selection, space waiting, newer files, before-idle step) are set here.
void TJob_FilesAndFolders::RestoreInThread(const QString& OutputPath, const QString& myZIPPassword,
                                           qint32 ListInd)
{
    // The password of ZIP restore points is asked for but never needed: backups are plain copies.
    Q_UNUSED(myZIPPassword);
    TRestoreRun run(*this, OutputPath, ListInd, TLocalFileSystem::instance());
    run.Run();
}

QString TRestoreRun::outputPathOf(const QString& relative) const
{
    return JoinPath(output.path(), relative);
}

void TRestoreRun::Run()
{
    lifecycle.Start();
    job.LastRestoreSummary.clear();
    const QString starting =
        FillPlaceholders(T("Starting the \"%s\" restore to directory:"), {job.stJobName}) + ' ' +
        output.path();
    LogLine(job, starting);
    AddEvent(starting);
    AddEventtoBackupHistory(job, T("Starting the restore to directory:") + ' ' + output.path(), false);
    LogPlain(job, kRunSeparatorLine);
    // A cancel that came in while the worker started is kept.
    TJobStatus expected = jsNone;
    // Only jsNone becomes jsRunning. A jsCancelling set in the meantime stays, and the run ends as
    // cancelled.
    job.JobStatus.compare_exchange_strong(expected, jsRunning);
    job.JobOperation = joRestore;
    lifecycle.EnsureLogFolder();
    QString connectionError;
    // An empty root means connecting failed. Any error text goes to the events, and the run is
    // cancelled below.
    backupRoot = lifecycle.Connect(connectionError);
    if (!connectionError.isEmpty())
        AddEvent(connectionError);
    if (backupRoot.isEmpty()) {
        job.JobStatus = jsCancelling;
    } else {
        try {
            runConnected();
        } catch (const std::exception& error) {
            // Nothing in a run is meant to throw; if something does, the run ends as cancelled.
            AddEvent(job.stJobName + ": " + QString::fromLocal8Bit(error.what()));
            job.JobStatus = jsCancelling;
        }
    }
    // closeRun runs on every path, whether the connection succeeded or not.
    closeRun();
}

void TRestoreRun::runConnected()
{
    if (!output.exists()) {
        LogError(job, T("The directory does not exist:") + ' ' + output.path());
        job.JobStatus = jsCancelling;
        return;
    }
    try {
        // This is the file ReadRestorePointList fetched into the temporary folder.
        job.LoadRemoteJobFile(JobTempRemoteJobFile(job), false, bookkeeping);
    } catch (const TJobFileError&) {
        LogError(job, T("The job file on the storage cannot be read:") + ' ' + backupRoot +
                          QStringLiteral(".kxj"));
        job.JobStatus = jsCancelling;
        return;
    }
    // The type marker is dropped so that the listIndex chosen during preparation indexes the same
    // list.
    if (!bookkeeping.MainBackupList.isEmpty())
        bookkeeping.MainBackupList.removeFirst();
    MakePathForAskingUser(JobTempFolder(job));
    std::vector<TPoint> points;
    const bool read = readChain(points);
    // The job file's lists are released once the chain is read; for a mirror they were copied into
    // its point. This way they are not held during copying.
    bookkeeping = TRemoteBookkeeping();
    if (!read)
        return;
    // What the chosen point holds is known before anything is written: the closing line counts it.
    for (size_t i = 0; i < points.size(); ++i) {
        const TPointCatalogs& lists = points[i].lists;
        tally.addPoint(int(i), lists.Files, lists.RemovedFiles, lists.RemovedFolders);
    }
    if (askAboutNewer) {
        // Asked once, before anything is written, and only when at least one target is newer.
        const qint64 newer = countNewerTargets(points);
        if (newer > 0 && !askAboutNewerFiles(newer))
            return;
    }
    for (size_t i = 0; i < points.size() && !isCancelling(); ++i) {
        applyPoint(int(i), points[i]);
        // Each point's lists are released once it is applied.
        points[i] = TPoint();
    }
    job.LastRestoreSummary =
        FillPlaceholders(T("Restored %s of %s files, %s errors."),
                         {QString::number(tally.restoredCount()), QString::number(tally.total()),
                          QString::number(job.LastJobResult.ErrorsCount.load())});
}

// For a mirror, the backup root is the only point, and its lists come from the job file itself.
// Otherwise each subfolder of RestoreChain is read in turn. False stops the run: the index does
// not exist, or readPoint gave up.
bool TRestoreRun::readChain(std::vector<TPoint>& points)
{
    if (job.Settings.Backup.BackupType == btSync) {
        TPoint mirror;
        mirror.folder = backupRoot;
        mirror.lists.Files = bookkeeping.PreviousLocalFilesList;
        mirror.lists.Folders = bookkeeping.PreviousLocalDirsList;
        keepChosen(mirror.lists);
        points.push_back(std::move(mirror));
        return true;
    }
    const QStringList& all = bookkeeping.MainBackupList;
    if (listIndex < 0 || listIndex >= all.size()) {
        LogError(job, T("The restore point does not exist."));
        job.JobStatus = jsCancelling;
        return false;
    }
    for (const QString& subfolder : RestoreChain(all, listIndex)) {
        // An unsafe name is logged and skipped; the remaining points of the chain are still read.
        if (!IsSafeRestorePointName(subfolder)) {
            // A damaged job file: the other points still give back what they hold.
            LogError(job,
                     T("The restore point is not a folder of the backup:") + ' ' + PrintableEntry(subfolder));
            continue;
        }
        TPoint point;
        point.folder = JoinPath(backupRoot, subfolder);
        if (!readPoint(point.folder, point))
            return false;
        keepChosen(point.lists);
        points.push_back(std::move(point));
    }
    return true;
}

// Loops until the catalogs are fetched or the reason they are not is known. If the point's folder
// answers, the missing catalogs are logged and the rest are used. If only the backup root answers,
// the point's lists are emptied and nothing of it is restored. If neither answers, the storage is
// waited for up to the retry count. False only on cancel or lost storage.
bool TRestoreRun::readPoint(const QString& folder, TPoint& point)
{
    int tries = 0;
    for (;;) {
        job.WaitWhilePaused();
        if (isCancelling())
            return false;
        const QStringList unavailable = FetchEachPointCatalog(job, folder, point.lists);
        if (unavailable.isEmpty())
            return true;
        if (StorageFolderReachable(job, folder)) {
            for (const QString& name : unavailable)
                LogError(job, T(missingCatalogText(name)) + ' ' + JoinPath(folder, name));
            return true;
        }
        if (StorageFolderReachable(job, backupRoot)) {
            LogError(job,
                     T("The folder of this backup is missing, so nothing of it is restored:") + ' ' + folder);
            point.lists = TPointCatalogs();
            return true;
        }
        if (!waitForStorage(tries)) {
            stopStorageLost(folder);
            return false;
        }
    }
}

void TRestoreRun::applyPoint(int index, const TPoint& point)
{
    job.WaitWhilePaused();
    LogLine(job, T("Restoring the directory:") + ' ' + point.folder);
    // What the point recorded as gone goes first, so that a path that changed between a file and a
    // folder is free again when the point's own folders and files arrive.
    if (!isCancelling())
        removeFiles(point.lists.RemovedFiles);
    if (!isCancelling())
        removeFolders(point.lists.RemovedFolders);
    // Folders are made before files so each file's parent exists. A folder that fails is recorded,
    // and the files below it are skipped.
    if (!isCancelling())
        createFolders(point.lists.Folders);
    if (!isCancelling())
        copyFiles(index, point.folder, point.lists.Files);
    LogPlain(job, kFolderSeparatorLine);
}

// Narrows every list to the chosen items. Entries that CleanCatalogEntry returns as null are
// dropped as well.
void TRestoreRun::keepChosen(TPointCatalogs& lists) const
{
    if (selection.isEverything())
        return;
    const auto keep = [](QStringList& list, const auto& wanted) {
        list.removeIf([&](const QString& entry) {
            const QString clean = CleanCatalogEntry(entry);
            return clean.isNull() || !wanted(clean);
        });
    };
    const auto covered = [this](const QString& clean) { return selection.covers(clean); };
    keep(lists.Files, covered);
    keep(lists.RemovedFiles, covered);
    keep(lists.RemovedFolders, covered);
    // The folders above a chosen item are made too, so that it has a place to land.
    keep(lists.Folders,
         [this](const QString& clean) { return selection.covers(clean) || selection.leadsTo(clean); });
}

// Every entry passes this check before use. A refused entry is logged with its control characters
// replaced.
std::optional<QString> TRestoreRun::checkedEntry(const QString& entry, bool mayBeTheFolderItself)
{
    std::optional<QString> relative = output.relativePathOf(entry, mayBeTheFolderItself);
    if (!relative)
        LogError(job, T("The path leads outside the output directory and is skipped:") + ' ' +
                          PrintableEntry(entry));
    return relative;
}

// Tests each ancestor and then the path itself: "a/b/c" is checked as "a", then "a/b", then
// "a/b/c".
bool TRestoreRun::belowFailedFolder(const QString& relative) const
{
    if (failedFolders.isEmpty())
        return false;
    for (qsizetype slash = relative.indexOf('/'); slash >= 0; slash = relative.indexOf('/', slash + 1)) {
        if (failedFolders.contains(relative.left(slash)))
            return true;
    }
    return failedFolders.contains(relative);
}

void TRestoreRun::forEachEntry(const QStringList& entries, bool mayBeTheFolderItself,
                               const std::function<void(qsizetype index, const QString& relative)>& step)
{
    // Pause and cancel are checked before each entry, so a cancel takes effect in the middle of a
    // list.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        job.WaitWhilePaused();
        if (isCancelling())
            return;
        const std::optional<QString> relative = checkedEntry(entries.at(i), mayBeTheFolderItself);
        if (relative && !belowFailedFolder(*relative))
            step(i, *relative);
    }
}

void TRestoreRun::removeFiles(const QStringList& entries)
{
    forEachEntry(entries, false, [&](qsizetype, const QString& relative) {
        const QString path = outputPathOf(relative);
        TFileStat st;
        int error = localFs.stat(path, st, false);
        // Already gone (deleted by hand, or never restored here): nothing to remove.
        if (error == ENOENT || error == ENOTDIR)
            return;
        // The read-only attribute is lifted first so the removal can succeed. A link is left as it
        // is.
        if (error == 0 && !st.isSymlink && st.readOnly()) {
            LogLine(job, T("Removing the read-only attribute:") + ' ' + path);
            localFs.makeWritable(path);
        }
        if (error == 0) {
            LogLine(job, T("Removing the file:") + ' ' + path);
            // A real folder standing where a file was recorded is not removed; EISDIR is logged
            // instead.
            error = st.isFolder && !st.isSymlink ? EISDIR : localFs.removeFile(path);
        }
        // ENOENT here means the file vanished between the stat and the removal, which is not an
        // error.
        if (error != 0 && error != ENOENT)
            LogError(job, WithoutLineBreaks(SystemErrorText(error, &job)) + ' ' + path);
    });
}

void TRestoreRun::removeFolders(const QStringList& entries)
{
    // removeFolder is tried first. If the path still exists and is an empty real folder,
    // ShellDeleteItem is tried. Anything else is warned about and left in place.
    forEachEntry(entries, false, [&](qsizetype, const QString& relative) {
        const QString path = outputPathOf(relative);
        TFileStat st;
        if (localFs.stat(path, st, false) == ENOENT)
            return;
        LogLine(job, T("Removing the directory:") + ' ' + path);
        localFs.removeFolder(path);
        if (localFs.stat(path, st, false) == ENOENT)
            return;
        // Whatever is still in it was not put there by the backup: restoring into a folder that holds
        // other files leaves those alone.
        QList<TDirEntry> inside;
        if (!st.isFolder || st.isSymlink || localFs.list(path, inside) != 0 || !inside.isEmpty()) {
            LogWarning(job, T("The directory is not empty and is left in place:") + ' ' + path);
            return;
        }
        if (!ShellDeleteItem(localFs, path))
            LogError(job, T("Unable to remove the directory.") + ' ' + path);
    });
}

void TRestoreRun::createFolders(const QStringList& entries)
{
    // true because an empty folder entry stands for the output folder itself, as with a
    // whole-file-system source.
    forEachEntry(entries, true, [&](qsizetype, const QString& relative) {
        const QString path = outputPathOf(relative);
        TFileStat st;
        if (localFs.stat(path, st) == 0 && st.isFolder)
            return;
        LogLine(job, T("Creating the directory:") + ' ' + path);
        for (;;) {
            const int error = localFs.makePath(path);
            if (error == 0)
                return;
            // On a full drive, outputFull either waits for room and makePath is retried, or stops
            // the run. A folder has no recorded size, so 0 is passed as the room needed.
            if (isFullError(error)) {
                if (outputFull(path, 0))
                    continue;
                return;
            }
            // One error stands for the folder and everything below it, which is not tried.
            LogError(job, T("The directory cannot be created, so nothing in it is restored:") + ' ' + path +
                              QStringLiteral(" (") + SystemErrorDescription(error) + ')');
            failedFolders.insert(relative);
            return;
        }
    });
}

void TRestoreRun::copyFiles(int index, const QString& folder, const QStringList& entries)
{
    // Each restored file is checked against the checksum its backup recorded before it takes its
    // place; a backup without them restores unchecked, as before.
    const TChecksumTable checksums = FetchChecksumTable(job, folder);
    forEachEntry(entries, false, [&](qsizetype i, const QString& relative) {
        // The room a full drive needs: what is recorded for this file and those after it.
        const auto bytesFromHere = [&] {
            qint64 bytes = 0;
            for (qsizetype j = i; j < entries.size(); ++j) {
                if (const TChecksumEntry* recorded = checksums.find(CleanCatalogEntry(entries.at(j))))
                    bytes += recorded->size;
            }
            return bytes;
        };
        copyFile(index, folder, relative, checksums, bytesFromHere);
    });
}

void TRestoreRun::copyFile(int index, const QString& folder, const QString& relative,
                           const TChecksumTable& checksums, const std::function<qint64()>& bytesFromHere)
{
    const QString target = outputPathOf(relative);
    const QString stored = JoinPath(folder, relative);
    const TChecksumEntry* recorded = checksums.find(relative);
    int storageTries = 0;
    bool parentMade = false;
    TStoredFileFetch fetch;
    QString written;
    for (;;) {
        // The copy is written under a temporary name beside the target. The target is replaced
        // only after the checks below pass.
        written = TemporaryNameBeside(target);
        // A checksum is computed while fetching only when the point recorded checksums.
        fetch = FetchStoredFile(job, stored, localFs, written, !checksums.entries.isEmpty());
        if (fetch.Outcome == TStoredFileFetch::foCopied)
            break;
        if (fetch.Outcome == TStoredFileFetch::foCancelled)
            return;
        if (fetch.Outcome == TStoredFileFetch::foTargetFailed) {
            // A folder the catalogs did not list (one of them could not be read): made on the way.
            if (fetch.Error == ENOENT && !parentMade) {
                parentMade = true;
                if (localFs.makePath(ParentPath(target)) == 0)
                    continue;
            }
            if (isFullError(fetch.Error)) {
                if (outputFull(target, bytesFromHere()))
                    continue;
                return;
            }
            LogError(job, T("The file cannot be restored:") + ' ' + target + QStringLiteral(" (") +
                              SystemErrorDescription(fetch.Error) + ')');
            return;
        }
        // The stored copy failed: it is bad itself only while the storage still answers.
        if (!StorageFolderReachable(job, folder)) {
            if (waitForStorage(storageTries))
                continue;
            stopStorageLost(stored);
            return;
        }
        if (fetch.Outcome == TStoredFileFetch::foStoredMissing)
            LogError(job, T("The copy in the backup is missing:") + ' ' + stored);
        else
            LogError(job, T("The copy in the backup cannot be read:") + ' ' + stored + QStringLiteral(" (") +
                              SystemErrorDescription(fetch.Error) + ')');
        return;
    }
    // A size or digest mismatch keeps the written copy beside the target under a damaged-copy
    // name, and the target is left untouched. With no recorded entry or no computed checksum, the
    // copy goes in unchecked.
    if (recorded && fetch.Checksum &&
        (fetch.Checksum->size != recorded->size || fetch.Checksum->digest != recorded->digest)) {
        keepDamagedCopy(written, target, stored);
        return;
    }
    // When this returns false it has already removed the written copy and logged why.
    if (!settleNewerTarget(written, target))
        return;
    // On failure the temporary copy is removed so nothing is left beside the target.
    if (const int error = localFs.rename(written, target, true); error != 0) {
        localFs.removeFile(written);
        LogError(job, T("The file cannot be restored:") + ' ' + target + QStringLiteral(" (") +
                          SystemErrorDescription(error) + ')');
        return;
    }
    // Counted only once the copy is in its place.
    tally.restored(index, relative);
    ++job.CurrentBackupFilesProcessed;
}

namespace {
// How much newer a file at the target must be than its restored copy to count as changed since:
// file systems keep times at different precisions (FAT at two seconds).
constexpr qint64 kNewerMarginNs = 2'000'000'000;

qint64 nanoseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The target counts as newer only when it is more than two seconds later: 10.6 s against 8.5 s is
// newer, 10.0 s against 8.5 s is not.
bool isNewer(const TFileStat& current, const TFileStat& restored)
{
    return nanoseconds(current.lastWrite) > nanoseconds(restored.lastWrite) + kNewerMarginNs;
}
} // namespace

// Goes through the files the tally recorded, each with its point. Only regular files at the target
// are compared, against the stored copy's times read on the storage, without fetching the copy.
qint64 TRestoreRun::countNewerTargets(const std::vector<TPoint>& points)
{
    qint64 count = 0;
    tally.forEachFile([&](const QString& path, int point) {
        if (isCancelling() || point < 0 || size_t(point) >= points.size())
            return;
        const std::optional<QString> relative = output.relativePathOf(path, false);
        TFileStat current;
        if (!relative || localFs.stat(outputPathOf(*relative), current, false) != 0 || !current.isRegular)
            return;
        TFileStat stored;
        if (StatStoredFile(job, JoinPath(points[size_t(point)].folder, *relative), stored) == 0 &&
            isNewer(current, stored))
            ++count;
    });
    return count;
}

// Publishes the count and the current choice as its default, pauses a running job and waits until
// it resumes, then takes the user's choice. The exchange pauses only a running job, so a cancel
// already set stays in force.
bool TRestoreRun::askAboutNewerFiles(qint64 count)
{
    job.RestoreNewerFilesChoice = newerFiles;
    job.RestoreNewerFilesFound = count;
    TJobStatus running = jsRunning;
    job.JobStatus.compare_exchange_strong(running, jsPaused);
    job.WaitWhilePaused();
    job.RestoreNewerFilesFound = 0;
    newerFiles = job.RestoreNewerFilesChoice.load();
    return !isCancelling();
}

// True lets the rename go ahead. Nothing needs settling when the target is missing or not a
// regular file, a stat fails, the target is not newer by the margin, or both files have the same
// size and bytes. Otherwise newerFiles decides: replace, skip (the written copy is removed), or
// keep both.
bool TRestoreRun::settleNewerTarget(const QString& written, const QString& target)
{
    TFileStat current;
    TFileStat restored;
    if (localFs.stat(target, current, false) != 0 || !current.isRegular ||
        localFs.stat(written, restored) != 0 || !isNewer(current, restored) ||
        (current.size == restored.size && sameContent(target, written)))
        return true;
    switch (newerFiles) {
    case nfReplace:
        LogLine(job, T("A newer file at the target is replaced:") + ' ' + target);
        return true;
    case nfSkip:
        localFs.removeFile(written);
        LogLine(job, T("A newer file at the target is kept and not restored:") + ' ' + target);
        return false;
    case nfKeepBoth:
        break;
    }
    int error = 0;
    // The newer target is renamed, not copied, to a "before restore" name stamped with the run's
    // start time, so the restored copy can take its place.
    const QString kept = renameToFreeName(
        target, [&](int attempt) { return KeptCopyPath(target, lifecycle.startTime(), attempt); }, error);
    if (!kept.isNull()) {
        LogLine(job, T("A newer file at the target is kept as:") + ' ' + kept);
        return true;
    }
    localFs.removeFile(written);
    LogError(job, T("A newer file at the target cannot be kept, so it is not restored:") + ' ' + target +
                      QStringLiteral(" (") + SystemErrorDescription(error) + ')');
    return false;
}

// Compares in 1 MiB chunks. Reads of unequal length, a read error or a differing chunk mean the
// files differ; both ending together means the same. A file that cannot be opened counts as
// different, so the target is treated as changed.
bool TRestoreRun::sameContent(const QString& first, const QString& second)
{
    std::unique_ptr<TFileHandle> a;
    std::unique_ptr<TFileHandle> b;
    if (localFs.openRead(first, a, {}) != 0 || localFs.openRead(second, b, {}) != 0)
        return false;
    constexpr qint64 kChunk = 1 << 20;
    QByteArray left(kChunk, Qt::Uninitialized);
    QByteArray right(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 got = a->read(left.data(), kChunk);
        const qint64 other = b->read(right.data(), kChunk);
        if (got != other || got < 0)
            return false;
        if (got == 0)
            return true;
        if (std::memcmp(left.constData(), right.constData(), size_t(got)) != 0)
            return false;
    }
}

// The copy's content does not match its checksum. It is kept under a damaged-copy name beside the
// target; if no such name can be had, it is deleted.
void TRestoreRun::keepDamagedCopy(const QString& written, const QString& target, const QString& stored)
{
    int error = 0;
    const QString beside = renameToFreeName(
        written, [&](int attempt) { return DamagedCopyPath(target, attempt); }, error);
    if (!beside.isNull()) {
        LogError(job, FillPlaceholders(T("The copy in the backup is damaged (its content does not match "
                                         "its checksum): %s. It is restored beside as %s"),
                                       {stored, beside}));
        return;
    }
    localFs.removeFile(written);
    LogError(job, T("The copy in the backup is damaged (its content does not match its checksum) and is "
                    "not restored:") +
                      ' ' + stored);
}

// Tries the names for attempts 1 to kFreeNameTries without replacing, moving on only while a name
// is taken (EEXIST). Any other error stops the tries and stays in `error`. A null string means no
// name worked.
QString TRestoreRun::renameToFreeName(const QString& from, const std::function<QString(int)>& nameFor,
                                      int& error)
{
    // Starting at EEXIST lets the first attempt run.
    error = EEXIST;
    for (int attempt = 1; attempt <= kFreeNameTries && error == EEXIST; ++attempt) {
        const QString name = nameFor(attempt);
        error = localFs.rename(from, name, false);
        if (error == 0)
            return name;
    }
    return QString();
}

// `tries` belongs to the caller and counts across its retries. Returns false when cancelling or
// the retry limit is reached. Otherwise it waits up to the set seconds, ending early on a cancel,
// then waits out any pause.
bool TRestoreRun::waitForStorage(int& tries)
{
    if (isCancelling() || tries >= job.JobOptions.Processing.IfDestinationNotAvailable_Retry_Times)
        return false;
    ++tries;
    const qint32 wait = job.JobOptions.Processing.IfDestinationNotAvailable_Wait_Sec;
    LogLine(job, T("Retry after %s seconds.").replace(QStringLiteral("%s"), QString::number(wait)));
    job.CurrentFileOperationType = atNone_WaitingForReconnection;
    job.WaitUntil([this] { return isCancelling(); }, std::chrono::seconds(wait));
    job.WaitWhilePaused();
    return !isCancelling();
}

void TRestoreRun::stopStorageLost(const QString& path)
{
    LogError(job, T("The backup storage cannot be reached, so the restore stops here:") + ' ' + path);
    stop = stStorageLost;
    job.JobStatus = jsCancelling;
}

bool TRestoreRun::isFullError(int error)
{
    // Both a full disk and an exceeded quota count as a full drive.
    return error == ENOSPC || error == EDQUOT;
}

// With needed = 5 GB and 2 GB free, the line adds "3 GB more". A needed of 0 adds no amount.
// Without waiting, or when cancelling, the run stops with stTargetFull. Otherwise the job is
// paused with at least 1 in RestoreSpaceNeeded, so the waiting shows even when no size is known.
// True tells the caller to retry.
bool TRestoreRun::outputFull(const QString& path, qint64 needed)
{
    const qint64 free = std::max<qint64>(FreeBytesAt(output.path()), 0);
    QString text = T("The drive of the output directory is full:") + ' ' + path;
    if (needed > free)
        text += QStringLiteral(" (") +
                FillPlaceholders(T("%s more free space is needed"), {FormatByteSize(needed - free)}) + ')';
    if (!waitForSpace || isCancelling()) {
        LogError(job, text + QStringLiteral(". ") + T("The restore stops here."));
        stop = stTargetFull;
        job.JobStatus = jsCancelling;
        return false;
    }
    LogWarning(job, text + QStringLiteral(". ") +
                        T("The restore is paused: make room on the drive, then resume it."));
    AddEvent(job.stJobName + QStringLiteral(": ") + text);
    job.RestoreSpaceNeeded = std::max<qint64>(needed - free, 1);
    TJobStatus running = jsRunning;
    job.JobStatus.compare_exchange_strong(running, jsPaused);
    job.WaitWhilePaused();
    job.RestoreSpaceNeeded = 0;
    return !isCancelling();
}

void TRestoreRun::closeRun()
{
    job.CurrentFileOperationProgress = 0;
    job.CurrentFileOperationPath.clear();
    job.CurrentFileOperationType = atNone;
    if (!job.LastRestoreSummary.isEmpty())
        LogLine(job, job.LastRestoreSummary);
    // A full output drive ends the run with its errors, not as cancelled: what was restored is there
    // and the rest is known.
    if (isCancelling() && stop != stTargetFull) {
        // Only a cancel or a lost storage ends here. A full drive falls through to the finished
        // lines, with its errors counted.
        lifecycle.Cancelled();
    } else {
        const char* message = "Restore job \"%s\" is finished.";
        const char* history = "Restore job is finished.";
        // Errors take precedence over warnings in the closing message.
        if (job.LastJobResult.ErrorsCount >= 1) {
            message = "Restore job \"%s\" is finished with errors.";
            history = "Restore job is finished with errors.";
        } else if (job.LastJobResult.WarningsCount >= 1) {
            message = "Restore job \"%s\" is finished with warnings.";
            history = "Restore job is finished with warnings.";
        }
        const QString text = FillPlaceholders(T(message), {job.stJobName});
        LogLine(job, text);
        AddEvent(text);
        AddEventtoBackupHistory(job, T(history), false);
    }
    // Temporary files and the connection go even when the connection failed.
    lifecycle.CloseConnected();
    // beforeIdle is the step given through setBeforeIdle. When the run comes from Restore, it is
    // the callback the worker passed in.
    lifecycle.Finish(beforeIdle);
}
