/*
 * Walks a files-and-folders job's sources in list order, descending folder sources recursively,
 * and decides for each entry whether to skip it, create its storage folder or record and copy it.
 * Each file's outcome goes into the run state's lists for the next run and for the removal pass.
 * New or changed files go to a pool of copy workers when one exists and no step must run first on
 * this thread; otherwise they are copied here in turn. Files wait in a queue and are recorded in
 * walk order. drain() empties that queue before this thread logs or changes the storage itself.
 * Storage refusals go through retryRefused and ApplyRefusalRule, which either pause the job or
 * cancel it.
 */
#include "engine/SourceWalker.h"

#include "base/Placeholders.h"
#include "engine/StorageProbe.h"
#include "jobs/JobPaths.h"
#include "logs/RunLog.h"
#include "operations/RunLifecycle.h"
#include "platform/fs/CopyFile.h"
#include "platform/fs/DirectoryListing.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbFileSystem.h"
#include "platform/smb/SmbHelperFileSystem.h"
#include "platform/smb/SmbPath.h"
#include "storage/FileOperation.h"
#include "storage/StorageError.h"
#include "storage/StorageSteps.h"
#include "storage/uNetworkFuncs.h"

#include <QDir>

namespace {
// Marks an excluded-folder entry that names a folder at any depth; it is matched after
// lower-casing and turning backslashes into slashes, so "%AnyPath%\Cache\" becomes the name
// "cache".
const QString kAnyPath = QStringLiteral("%anypath%/");
// The copies handed to the workers and not finished at most at once (the walk then waits until half
// of them are), and the files waiting to be recorded.
constexpr int kMaxCopiesUnfinished = 64;
// When the queue reaches this count, BackupFile waits for the head's copy instead of waiting on
// the pool.
constexpr size_t kMaxPendingFiles = 4096;

// Names that are never backed up from a folder source (compared in lower case).
bool isFixedSkipName(const QString& lowerName)
{
    // Built once on first call. The caller lower-cases the name, so "PageFile.sys" matches too.
    static const QSet<QString> names{"dumpstack.log.tmp", "pagefile.sys",    "swapfile.sys",   "ntuser.dat",
                                     "hiberfil.sys",      "ntuser.dat.log1", "ntuser.dat.log2"};
    return names.contains(lowerName);
}

// A lone "/" is kept, so a root path survives; "a//" becomes "a".
QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// A path without a slash is returned whole; "/home/me/Docs" gives "Docs" and "/" gives an empty
// string.
QString lastComponent(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf('/');
    return slash < 0 ? folder : folder.mid(slash + 1);
}
} // namespace

// Entries that are empty after lower-casing are dropped. The rest are split into any-depth folder
// names and full paths, so that isExcludedFolder can look both up directly.
TSourceWalker::TSourceWalker(TJob_FilesAndFolders& job, TBackupRunState& state) : job(job), state(state)
{
    for (QString entry : job.JobOptions.ExcludedDirs) {
        entry = entry.toLower().replace('\\', '/');
        if (entry.startsWith(kAnyPath))
            excludedAnyPath.insert(withoutTrailingSlash(entry.mid(kAnyPath.size())));
        else if (!entry.isEmpty())
            excludedDirs.insert(withoutTrailingSlash(entry));
    }
    if (!job.JobOptions.General.PathForTempFiles.isEmpty())
        tempFolderLower =
            withoutTrailingSlash(QDir::cleanPath(job.JobOptions.General.PathForTempFiles)).toLower();
    // Only an absolute local storage path is kept; a "//" path is a share and cannot lie inside a
    // local source.
    if (state.BackupRoot.startsWith('/') && !state.BackupRoot.startsWith(QLatin1String("//")))
        backupRootPath = withoutTrailingSlash(QDir::cleanPath(state.BackupRoot));
    // Wrapping in semicolons makes every lookup match a whole entry: "jpg;png" becomes
    // ";jpg;png;", so ";pg;" does not match.
    extensionsPattern = ';' + job.Settings.Sources.Extensions.toLower() + ';';
}

TSourceWalker::~TSourceWalker() = default;

// A refused try is repeated only after ApplyRefusalRule returns true, that is, after a pause the
// user ended without cancelling. Any other result, including srPassedOver, is returned as it is.
TSourceWalker::TStepResult TSourceWalker::retryRefused(const std::function<TStepResult()>& step)
{
    for (;;) {
        job.WaitWhilePaused();
        if (isCancelling())
            return srStop;
        const TStepResult result = step();
        if (result != srRefused)
            return result;
        if (!ApplyRefusalRule())
            return srStop;
    }
}

bool TSourceWalker::ApplyRefusalRule()
{
    if (job.JobOptions.Processing.IfDestinationNotAvailable_Then == 1) {
        TJobStatus status = job.JobStatus.load();
        // The weak compare-exchange can fail spuriously, and it reloads `status` on failure, hence
        // the loop. Once `status` is jsCancelling, control falls through to the cancel path.
        while (status != jsCancelling) {
            job.CurrentFileOperationType = atNone_WaitingForReconnection;
            // A cancel that arrives meanwhile wins over the pause.
            if (job.JobStatus.compare_exchange_weak(status, jsPaused)) {
                job.WaitWhilePaused();
                return !isCancelling();
            }
        }
    }
    // A cancel the user already made needs no explanation, so the warning is logged only when this
    // refusal is what ends the job.
    if (!isCancelling()) {
        LogPlain(job, QString());
        const QString crlf = QStringLiteral("\r\n");
        LogWarning(
            job, job.Translate("The job will be cancelled because destination is not accepting the file.") +
                     crlf +
                     job.Translate("Possible reasons: device is disconnected; device is corrupted; network "
                                   "issues; transfer is blocked by antivirus.") +
                     crlf +
                     job.Translate("If you do not want to cancel the job next time, please open the General "
                                   "Options, the tab \"Backup\".") +
                     crlf + job.Translate("Select the option \"Pause the job and wait for your action\"."));
    }
    job.JobStatus = jsCancelling;
    return false;
}

bool TSourceWalker::removeStored(TFileOperationType removal, const QString& rel)
{
    // The file-operation call either succeeds or counts as refused, so a failed removal goes
    // through the refusal rule like any other storage step.
    return retryRefused([&] {
               return doneIf(FileOperation(job, removal, QString(), JoinPath(state.TargetFolder, rel),
                                           retries(), true) == orSuccess);
           }) == srDone;
}

void TSourceWalker::BackupSources()
{
    // Files are copied by workers while the walk goes on. On a share each worker has a session of its
    // own in a helper program (the job's session serves this thread only) and takes small files only:
    // a large one is copied here, where the job's session writes it with a second one.
    const int workers = TCopyPool::workersForRun();
    // A non-share storage lets workers use their default file system. On a share the pool is built
    // only when the job's session is an SMB one and the helper can start; otherwise `pool` stays
    // null and every copy runs on this thread.
    if (workers > 1 && !IsSmbPath(state.TargetFolder)) {
        pool = std::make_unique<TCopyPool>(job, workers);
    } else if (workers > 1) {
        const auto* session = job.NetworkConnection
                                  ? dynamic_cast<const TSmbFileSystem*>(job.NetworkConnection->fileSystem())
                                  : nullptr;
        if (session && TSmbHelperFileSystem::canStart()) {
            workersTakeLarge = false;
            pool = std::make_unique<TCopyPool>(
                job, workers,
                [user = session->context()->user(),
                 password = session->context()->password()]() -> std::unique_ptr<TFileSystem> {
                    return std::make_unique<TSmbHelperFileSystem>(user, password);
                });
        }
    }
    // The final drain must run while the pool still exists, because queued files wait on its
    // copies. largeCopy is released before the pool it refers to.
    walkSources();
    drain();
    largeCopy.reset();
    pool.reset();
}

QString SourceEntryFolder(const QString& entry)
{
    if (!entry.endsWith('*'))
        return QString();
    QString folder = entry;
    folder.chop(entry.endsWith(QLatin1String("/*")) ? 2 : 1);
    return folder.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(folder);
}

QStringList MissingSources(const QStringList& sources)
{
    QStringList missing;
    for (const QString& entry : sources) {
        const QString folder = SourceEntryFolder(entry);
        // A folder source is reported by its folder path; a file source is reported as listed.
        if (folder.isNull() ? !SourceFileExists(entry) : !SourceFolderExists(folder))
            missing.append(folder.isNull() ? entry : folder);
    }
    return missing;
}

void TSourceWalker::walkSources()
{
    const QStringList sources = job.Settings.Sources.List;
    for (const QString& entry : sources) {
        // Records the previous source's queued files before this source's separator line is
        // logged, so the log keeps source order.
        drain();
        if (isCancelling())
            return;
        if (entry.endsWith('*')) {
            const QString folder = SourceEntryFolder(entry);
            // A root source has no name. Its entries are stored straight into TargetFolder, so
            // there is nothing to create and no case-twin check at this level.
            const QString name = folder == QLatin1String("/") ? QString() : lastComponent(folder);
            LogSeparatorLine(job);
            if (!SourceFolderExists(folder)) {
                LogWarning(job, job.Translate("The source does not exist:") + ' ' + folder);
                state.UnknownFolders.insert(name);
                state.MissingSources = true;
                continue;
            }
            if (!name.isEmpty() && IsCaseTwin(topLevelNames, folder, name))
                continue;
            LogLine(job, job.Translate("Starting the directory backup:") + ' ' + folder);
            // When the previous run recorded this top-level folder, its recorded spelling is
            // reused, so the stored path stays identical. Marking it seen keeps the removal pass
            // from treating it as gone.
            const qsizetype previous = state.PreviousLocalDirsList.indexOf(name);
            bool ok = true;
            if (previous < 0) {
                ok = CreateTargetSubfolders(name);
                if (ok)
                    state.CreatedDirsList.append(name);
            }
            if (!ok) {
                // The failed creation has logged its error; what is stored under it stays as it was.
                state.UnknownFolders.insert(name);
                continue;
            }
            state.LocalDirsList.append(previous >= 0 ? state.PreviousLocalDirsList.at(previous).toString()
                                                     : name);
            if (previous >= 0)
                state.PreviousDirSeen[size_t(previous)] = true;
            BackupDirectory(folder, name);
        } else {
            LogSeparatorLine(job);
            if (!SourceFileExists(entry)) {
                LogWarning(job, job.Translate("The source does not exist:") + ' ' + entry);
                state.UnknownFiles.insert(lastComponent(entry));
                state.MissingSources = true;
                continue;
            }
            if (IsCaseTwin(topLevelNames, entry, lastComponent(entry)))
                continue;
            LogLine(job, job.Translate("Starting the file backup:") + ' ' + entry);
            BackupSingleFile(entry, lastComponent(entry));
        }
    }
}

// Full paths and any-depth names are compared in lower case, so an exclusion "/home/me/docs/tmp"
// matches "/home/me/Docs/Tmp". The storage folder is compared exactly as given.
bool TSourceWalker::isExcludedFolder(const QString& path, const QString& name) const
{
    const QString lowerPath = path.toLower();
    if (excludedDirs.contains(lowerPath) || excludedAnyPath.contains(name.toLower()))
        return true;
    if (!tempFolderLower.isEmpty() && lowerPath == tempFolderLower)
        return true;
    return !backupRootPath.isEmpty() && path == backupRootPath;
}

// A name without a dot yields an empty extension, which is looked up as ";;". "Photo.JPG" is
// looked up as ";jpg;". Include-only keeps listed names; the other filter keeps unlisted ones.
bool TSourceWalker::passesExtensionFilter(const QString& name) const
{
    const TFilterType filter = job.Settings.Sources.FilterType;
    if (filter == ftNoFilters)
        return true;
    const qsizetype dot = name.lastIndexOf('.');
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    const bool listed = extensionsPattern.contains(';' + ext + ';');
    return filter == ftIncludeOnly ? listed : !listed;
}

void TSourceWalker::BackupDirectory(const QString& sourceDirIn, const QString& relativeDirIn)
{
    job.WaitWhilePaused();
    if (isCancelling())
        return;
    // Both paths end with "/" so names can be appended directly. An empty relative dir (a root
    // source) stays empty.
    const QString sourceDir = sourceDirIn.endsWith('/') ? sourceDirIn : sourceDirIn + '/';
    const QString relativeDir =
        relativeDirIn.isEmpty() || relativeDirIn.endsWith('/') ? relativeDirIn : relativeDirIn + '/';
    TDirectoryListing listing;
    if (!listing.open(sourceDir)) {
        WarnUnreadable(sourceDirIn, listing.error());
        state.UnknownFolders.insert(relativeDirIn);
        return;
    }
    const bool skipHidden = job.JobOptions.Processing.SkipHiddenSystemFiles;
    TFoldedNames folderNames;
    // Top-level entries share topLevelNames with the other sources, because they land in the same
    // storage folder. Deeper folders each get a fresh map.
    TFoldedNames& names = relativeDir.isEmpty() ? topLevelNames : folderNames;
    TDirectoryEntry entry;
    while (listing.next(entry)) {
        job.WaitWhilePaused();
        if (isCancelling())
            return;
        if (entry.kind == TDirectoryEntry::ekOther || entry.kind == TDirectoryEntry::ekLinkToFolder)
            continue; // never read sockets, FIFOs, devices; never enter a link to a folder
        if (skipHidden && entry.name.startsWith('.'))
            continue;
        if (entry.kind == TDirectoryEntry::ekUnreadable) {
            RecordUnreadableEntry(sourceDir, relativeDir, entry);
            continue;
        }
        const bool isFolder = entry.kind == TDirectoryEntry::ekFolder ||
                              (entry.kind == TDirectoryEntry::ekVanished && entry.wasListedAsFolder);
        if (isFolder) {
            // A subfolder entry is met while its parent has vanished from the source, so the
            // parent is marked unknown and its previous state is carried over.
            if (!SourceFolderExists(sourceDir)) {
                drain();
                LogWarning(job, job.Translate("The directory does not exist:") + ' ' + sourceDir);
                state.UnknownFolders.insert(relativeDirIn);
                continue;
            }
            if (entry.kind == TDirectoryEntry::ekVanished)
                continue; // gone between the listing and now: the removal pass deals with it
            const QString path = sourceDir + entry.name;
            if (isExcludedFolder(path, entry.name) || IsCaseTwin(names, path, entry.name))
                continue;
            const QString rel = JoinedExactly(relativeDir, entry.name);
            // The lookup is given the position just past the last match, because previous lists
            // usually follow the walk's order.
            const qsizetype previous =
                state.PreviousLocalDirsList.indexOfJoined(relativeDir, entry.name, nextPreviousDir);
            if (previous >= 0)
                nextPreviousDir = previous + 1;
            state.LocalDirsList.append(previous >= 0 ? state.PreviousLocalDirsList.at(previous).toString()
                                                     : rel);
            if (previous >= 0) {
                state.PreviousDirSeen[size_t(previous)] = true;
            } else {
                // Creating the folder changes the storage on this thread, so every queued copy is
                // recorded first. A mirror also removes a stored file of the same name here.
                drain();
                if (isCancelling() || !ClearMirrorKindChange(rel, true))
                    return;
                const TStepResult created = retryRefused([&] {
                    // Incremental runs create through CreateTargetSubfolders, which keeps
                    // TargetDirsList current. Other runs create only this folder, since its parent
                    // was created or reused earlier in this top-down walk.
                    return doneIf(state.RunKind == btInc
                                      ? CreateTargetSubfolders(rel)
                                      : CreateStorageFolder(job, JoinPath(state.TargetFolder, rel), retries(),
                                                            true) == orSuccess);
                });
                // doneIf yields only srDone or srRefused, and retryRefused turns a lasting refusal
                // into srStop, so here the walk is being cancelled.
                if (created != srDone)
                    return;
                state.CreatedDirsList.append(rel);
            }
            BackupDirectory(path, rel);
            continue;
        }
        if (entry.kind == TDirectoryEntry::ekVanished) {
            drain();
            LogWarning(job, job.Translate("The file does not exist:") + ' ' + sourceDir + entry.name);
            continue;
        }
        if (!passesExtensionFilter(entry.name) || isFixedSkipName(entry.name.toLower()))
            continue;
        if (!backupRootPath.isEmpty() && entry.name.endsWith(QLatin1String(".kxj")) &&
            sourceDir + entry.name == backupRootPath + QLatin1String(".kxj"))
            continue; // the job's own remote job file, when the storage lies inside a source
        if (IsCaseTwin(names, sourceDir + entry.name, entry.name))
            continue;
        // BackupFile returns false only once the job is cancelling, so each enclosing level also
        // stops at its next cancel check.
        if (!BackupFile(sourceDir + entry.name, relativeDir, entry.name, entry.mtimeMsecs, entry.size, true))
            return;
    }
    if (listing.error() != 0) {
        // The listing broke off: what it did not reach is unknown.
        WarnUnreadable(sourceDirIn, listing.error());
        state.UnknownFolders.insert(relativeDirIn);
    }
}

void TSourceWalker::WarnUnreadable(const QString& path, int error)
{
    // Queued files are recorded first, so the warning comes after the lines of files walked before
    // it.
    drain();
    state.UnreadableItems = true;
    LogWarning(job, job.Translate("Cannot be read, kept as in the previous backup:") + ' ' + path +
                        QStringLiteral(" (") + SystemErrorDescription(error) + ')');
}

void TSourceWalker::RecordUnreadableEntry(const QString& sourceDir, const QString& relativeDir,
                                          const TDirectoryEntry& entry)
{
    const QString path = sourceDir + entry.name;
    // What would be passed over if it could be looked at is passed over silently.
    if (entry.wasListedAsFolder ? isExcludedFolder(path, entry.name)
                                : !passesExtensionFilter(entry.name) || isFixedSkipName(entry.name.toLower()))
        return;
    WarnUnreadable(path, entry.error);
    // Whether it is a file or a folder may be unknown too: what the previous run recorded under this
    // name, as either, is carried over.
    const QString rel = JoinedExactly(relativeDir, entry.name);
    state.UnknownFiles.insert(rel);
    state.UnknownFolders.insert(rel);
}

void TSourceWalker::BackupSingleFile(const QString& sourceFile, const QString& name)
{
    job.WaitWhilePaused();
    if (isCancelling())
        return;
    TDirectoryEntry entry;
    // Only a regular file is backed up. Its existence was checked by the caller, and anything else
    // is passed over silently.
    if (!StatSourcePath(sourceFile, entry) || entry.kind != TDirectoryEntry::ekFile)
        return;
    // A single file is stored directly in TargetFolder under its own name, with no folders to
    // create.
    BackupFile(sourceFile, QString(), name, entry.mtimeMsecs, entry.size, false);
}

bool TSourceWalker::BackupFile(const QString& sourcePath, const QString& relativeDir, const QString& name,
                               qint64 mtimeMsecs, qint64 size, bool createFolders)
{
    TPendingFile file;
    // A file found in the previous run keeps its recorded spelling, and an equal timestamp marks
    // it unchanged. An unchanged file is only recorded, never copied.
    file.previous = state.PreviousLocalFilesList.indexOfJoined(relativeDir, name, nextPreviousFile);
    if (file.previous >= 0)
        nextPreviousFile = file.previous + 1;
    file.rel = file.previous >= 0 ? state.PreviousLocalFilesList.at(file.previous).toString()
                                  : JoinedExactly(relativeDir, name);
    file.stamp = StampFromMsecsSinceEpoch(mtimeMsecs);
    file.sourcePath = sourcePath;
    file.relativeDir = relativeDir;
    file.createFolders = createFolders;
    const bool unchanged = file.previous >= 0 && state.previousStamp(file.previous) == file.stamp;
    // A file of kCopyChunkSize bytes or more counts as large. On a share, large files stay on this
    // thread, since workersTakeLarge is then false.
    const bool large = size >= kCopyChunkSize;
    if (pool && !unchanged && !needsWalkSteps(file) && (workersTakeLarge || !large)) {
        // While a large copy runs, the job's row keeps showing it. Small copies take over the
        // current path only after it finishes.
        const bool largeUnderWay = largeCopy && !pool->isDone(*largeCopy);
        if (!largeUnderWay)
            largeCopy.reset();
        file.copy = std::make_shared<TBackupCopy>();
        file.copy->source = sourcePath;
        file.copy->target = JoinPath(state.TargetFolder, file.rel);
        // One try: a storage failure is tried again on this thread, in the walk's order.
        file.copy->retries = 0;
        file.copy->computeChecksum = job.ComputeCopyChecksums;
        // The job's row shows a large file and its progress for as long as it is copied.
        file.copy->large = large;
        if (large)
            largeCopy = file.copy;
        else if (!largeUnderWay) {
            job.CurrentFileOperationType = atCopyFromLocalToRemoteFileThroughTempFolder;
            job.CurrentFileOperationPath.set(sourcePath);
        }
        pool->submit(file.copy);
    } else if (!unchanged) {
        // A file whose storing needs the walk's own steps, or any file without workers: copied here,
        // in its turn.
        drain();
        if (isCancelling())
            return false;
    }
    // Nothing is queued ahead and nothing is running, so the file is recorded immediately without
    // entering the queue.
    if (!file.copy && pending.empty())
        return retire(file);
    pending.push_back(std::move(file));
    // Backpressure: at 64 unfinished copies the walk waits until fewer than 32 remain. This is
    // skipped when the queue is full, because retireReady then waits for the head instead.
    if (pool && pending.size() < kMaxPendingFiles && pool->unfinished() >= kMaxCopiesUnfinished)
        pool->waitUntilUnfinishedBelow(kMaxCopiesUnfinished / 2);
    retireReady(pending.size() >= kMaxPendingFiles);
    return !isCancelling();
}

bool TSourceWalker::needsWalkSteps(const TPendingFile& file) const
{
    // An incremental run whose folder is not yet in TargetDirsList must create it here first;
    // "a/b/" is looked up as "a/b". A new mirror file whose path the previous run stored as a
    // folder needs that folder removed first.
    if (state.RunKind == btInc && file.createFolders && !file.relativeDir.isEmpty() &&
        !state.TargetDirsList.contains(file.relativeDir.endsWith('/') ? file.relativeDir.chopped(1)
                                                                      : file.relativeDir))
        return true;
    return file.previous < 0 && state.RunKind == btSync && state.PreviousLocalDirsList.contains(file.rel);
}

// Retiring stops at the first head whose copy is unfinished. Only the first head is ever waited
// for, and heads without a copy are retired at once, copying on this thread if needed.
void TSourceWalker::retireReady(bool waitForHead)
{
    while (!pending.empty()) {
        TPendingFile& head = pending.front();
        if (head.copy && !pool->isDone(*head.copy)) {
            if (!waitForHead)
                return;
            pool->waitFor(*head.copy);
        }
        waitForHead = false;
        TPendingFile file = std::move(head);
        pending.pop_front();
        retire(file);
    }
}

void TSourceWalker::drain()
{
    // retireReady(true) waits for one head only, so it is repeated until the queue is empty.
    while (!pending.empty())
        retireReady(true);
}

bool TSourceWalker::retire(TPendingFile& file)
{
    // The index is taken before the append, so copyOutcome can record the file's position in
    // LocalFilesList.
    const qint32 recorded = qint32(state.LocalFilesList.size());
    state.LocalFilesList.append(file.rel);
    state.LocalFilesTimeList.push_back(file.stamp);
    TStepResult stored = srDone;
    if (file.copy) {
        if (file.copy->result == orERROR_RemoteAccess) {
            // The storage refused it, perhaps before an earlier refusal was dealt with: the copy is
            // made again here, with its retries, lines and the refusal rule of a copy in its turn.
            stored = retryRefused([&] { return copyStep(file, recorded); });
        } else {
            ApplyBackupCopy(job, *file.copy);
            stored = copyOutcome(file.copy->result, file.rel, recorded);
        }
    } else if (!(file.previous >= 0 && state.previousStamp(file.previous) == file.stamp)) {
        stored = retryRefused([&] { return copyStep(file, recorded); });
    }
    if (stored == srStop)
        return false;
    // A passed-over file stays unseen; its name in UnknownFiles keeps it from being removed
    // instead.
    if (stored == srDone && file.previous >= 0)
        state.PreviousFileSeen[size_t(file.previous)] = true;
    return true;
}

TSourceWalker::TStepResult TSourceWalker::copyStep(const TPendingFile& file, qint32 recorded)
{
    // A folder that cannot be created counts as a refusal, so the refusal rule decides whether to
    // try again.
    if (state.RunKind == btInc && file.createFolders && !CreateTargetSubfolders(file.relativeDir))
        return srRefused;
    if (file.previous < 0 && !ClearMirrorKindChange(file.rel, false))
        return srStop;
    const TOperationResult result = CopyToStorageThroughTempName(
        job, file.sourcePath, JoinPath(state.TargetFolder, file.rel), retries(), true);
    return copyOutcome(result, file.rel, recorded);
}

TSourceWalker::TStepResult TSourceWalker::copyOutcome(TOperationResult result, const QString& rel,
                                                      qint32 recorded)
{
    if (result == orSuccess) {
        // The checksum list stays parallel to CopiedFilesList; -1 stands in when the copy produced
        // no checksum.
        state.CopiedFilesList.push_back(recorded);
        state.CopiedChecksums.push_back(job.LastCopyChecksum.value_or(TJob::TCopyChecksum{-1, {}}));
        ++job.CurrentBackupFilesProcessed;
        return srDone;
    }
    if (result == orERROR_LocalAccess) {
        // Seen but unreadable: absent from this run's state, yet kept out of the removal pass.
        state.LocalFilesList.removeLast();
        state.LocalFilesTimeList.pop_back();
        state.UnknownFiles.insert(rel);
        return srPassedOver;
    }
    return srRefused;
}

bool TSourceWalker::IsCaseTwin(TFoldedNames& names, const QString& sourcePath, const QString& name)
{
    // On a case-sensitive storage no names are tracked at all. Otherwise, in one folder
    // "Report.txt" then "report.TXT" means the second is skipped with a warning.
    if (!state.StorageIgnoresCase)
        return false;
    const QString folded = name.toCaseFolded();
    const auto earlier = names.constFind(folded);
    if (earlier == names.cend()) {
        names.insert(folded, sourcePath);
        return false;
    }
    // The very same name (two sources with one last component) shares its stored item on purpose.
    if (lastComponent(*earlier) == name)
        return false;
    drain();
    LogWarning(job,
               FillPlaceholders(job.Translate("This storage cannot keep both %s and %s, whose names "
                                              "differ only in letter case: the second is not backed up."),
                                {*earlier, sourcePath}));
    return true;
}

bool TSourceWalker::ClearMirrorKindChange(const QString& rel, bool becomesFolder)
{
    // Only a mirror removes stored items. Full and incremental runs keep what changed kind and
    // return true.
    if (state.RunKind != btSync)
        return true;
    const bool storedAsOtherKind = becomesFolder ? state.PreviousLocalFilesList.contains(rel)
                                                 : state.PreviousLocalDirsList.contains(rel);
    if (!storedAsOtherKind)
        return true;
    // A stored file is removed as a file; a stored folder is removed with its contents.
    const TFileOperationType removal = becomesFolder ? atRemoveRemoteFile : atRemoveRemoteNotEmptyFolder;
    if (!removeStored(removal, rel))
        return false;
    // What was just removed is done with: the removal pass must not remove it again.
    if (becomesFolder) {
        // The index exists, since the contains check above found `rel`.
        state.PreviousFileSeen[size_t(state.PreviousLocalFilesList.indexOf(rel))] = true;
        return true;
    }
    state.PreviousDirSeen[size_t(state.PreviousLocalDirsList.indexOf(rel))] = true;
    // Removing folder "a" also removed "a/x.txt" and "a/sub", so every previous path starting with
    // "a/" is marked seen.
    const QString below = rel + '/';
    for (qsizetype i = 0; i < state.PreviousLocalFilesList.size(); ++i) {
        if (state.PreviousLocalFilesList.at(i).startsWith(below))
            state.PreviousFileSeen[size_t(i)] = true;
    }
    for (qsizetype i = 0; i < state.PreviousLocalDirsList.size(); ++i) {
        if (state.PreviousLocalDirsList.at(i).startsWith(below))
            state.PreviousDirSeen[size_t(i)] = true;
    }
    return true;
}

// Each prefix is created in order and cached in TargetDirsList: "a/b/c/" gives "a", "a/b",
// "a/b/c". On a failure, the prefixes already created stay cached.
bool TSourceWalker::CreateTargetSubfolders(const QString& relativePath)
{
    if (relativePath.isEmpty())
        return true;
    const QString path = relativePath.endsWith('/') ? relativePath.chopped(1) : relativePath;
    for (qsizetype end = path.indexOf('/');; end = path.indexOf('/', end + 1)) {
        const QString prefix = end < 0 ? path : path.left(end);
        if (!state.TargetDirsList.contains(prefix)) {
            if (CreateStorageFolder(job, JoinPath(state.TargetFolder, prefix), retries(), true) != orSuccess)
                return false;
            state.TargetDirsList.insert(prefix);
        }
        if (end < 0)
            return true;
    }
}
