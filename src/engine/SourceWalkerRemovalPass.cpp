// The removal pass of a backup run's walk: what the previous run saw and this run did not is deleted
// from a mirror or recorded as removed by a full or incremental copy, after what this run could not
// look at has been carried over and, on a storage that ignores letter case, the twins of what it
// stored are kept.
#include "engine/SourceWalker.h"

#include "base/PathJoin.h"
#include "engine/StorageProbe.h"

#include <QMultiHash>

bool TSourceWalker::isUnderUnknownFolder(const QString& path, bool includeSelf) const
{
    if (state.UnknownFolders.isEmpty())
        return false;
    // A drive root's relative folder is the empty name: everything lies below it.
    if (state.UnknownFolders.contains(QString()))
        return true;
    for (qsizetype slash = path.indexOf('/'); slash >= 0; slash = path.indexOf('/', slash + 1)) {
        if (state.UnknownFolders.contains(path.left(slash)))
            return true;
    }
    return includeSelf && state.UnknownFolders.contains(path);
}

void TSourceWalker::CarryUnknownItems()
{
    if (state.UnknownFolders.isEmpty() && state.UnknownFiles.isEmpty())
        return;
    const TPathList& files = state.PreviousLocalFilesList;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (state.PreviousFileSeen[size_t(i)] || !files.isFirstOccurrence(i))
            continue;
        const QString path = files.at(i).toString();
        if (state.UnknownFiles.contains(path) || isUnderUnknownFolder(path, false)) {
            state.LocalFilesList.append(path);
            state.LocalFilesTimeList.push_back(state.previousStamp(i));
            state.PreviousFileSeen[size_t(i)] = true;
        }
    }
    const TPathList& dirs = state.PreviousLocalDirsList;
    for (qsizetype i = 0; i < dirs.size(); ++i) {
        if (state.PreviousDirSeen[size_t(i)] || !dirs.isFirstOccurrence(i))
            continue;
        const QString path = dirs.at(i).toString();
        if (isUnderUnknownFolder(path, true)) {
            state.LocalDirsList.append(path);
            state.PreviousDirSeen[size_t(i)] = true;
        }
    }
}

namespace {
// Marks as seen every unseen entry of `previous` whose case-folded path one of `count` recorded paths
// (given by `recordedAt`) has.
template <typename RecordedAt>
void markCaseTwinsSeen(const TPathList& previous, std::vector<bool>& seen, qsizetype count,
                       RecordedAt recordedAt)
{
    // The entries the removal pass would delete: usually few, so only they are folded and kept.
    QMultiHash<QString, qsizetype> unseen;
    for (qsizetype i = 0; i < previous.size(); ++i) {
        if (!seen[size_t(i)] && previous.isFirstOccurrence(i))
            unseen.insert(previous.at(i).toString().toCaseFolded(), i);
    }
    for (qsizetype i = 0; !unseen.isEmpty() && i < count; ++i) {
        const QString folded = recordedAt(i).toCaseFolded();
        for (auto it = unseen.constFind(folded); it != unseen.cend() && it.key() == folded; ++it)
            seen[size_t(*it)] = true;
        unseen.remove(folded);
    }
}
} // namespace

void TSourceWalker::KeepCaseTwinsOfRecorded()
{
    if (state.RunKind != btSync || !state.StorageIgnoresCase)
        return;
    markCaseTwinsSeen(state.PreviousLocalFilesList, state.PreviousFileSeen, state.LocalFilesList.size(),
                      [this](qsizetype i) { return state.LocalFilesList.at(i).toString(); });
    markCaseTwinsSeen(state.PreviousLocalDirsList, state.PreviousDirSeen, state.LocalDirsList.size(),
                      [this](qsizetype i) { return state.LocalDirsList.at(i); });
}

void TSourceWalker::ProcessRemovedItems()
{
    job.WaitWhilePaused();
    if (isCancelling())
        return;
    CarryUnknownItems();
    KeepCaseTwinsOfRecorded();
    const bool mirror = state.RunKind == btSync;
    const TPathList& files = state.PreviousLocalFilesList;
    for (qsizetype i = 0; i < files.size(); ++i) {
        // A path listed twice (two sources with one name) is dealt with once.
        if (state.PreviousFileSeen[size_t(i)] || !files.isFirstOccurrence(i))
            continue;
        const QString path = files.at(i).toString();
        if (!mirror) {
            state.RemovedFilesList.append(path);
            continue;
        }
        // Already gone from the mirror (deleted by hand): nothing to delete.
        if (StoragePathIsMissing(job, JoinPath(state.TargetFolder, path)))
            continue;
        if (!removeStored(atRemoveRemoteFile, path))
            return;
    }
    const TPathList& dirs = state.PreviousLocalDirsList;
    for (qsizetype i = dirs.size() - 1; i >= 0; --i) {
        if (state.PreviousDirSeen[size_t(i)] || !dirs.isFirstOccurrence(i))
            continue;
        if (!mirror) {
            state.RemovedDirsList.append(dirs.at(i).toString());
            continue;
        }
        if (!removeStored(atRemoveRemoteEmptyFolder, dirs.at(i).toString()))
            return;
    }
}
