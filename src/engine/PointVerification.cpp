/*
 * Checks the stored copies of a restore point, or those one run just wrote, against recorded
 * checksum tables. VerifyPoint reads the point's contents, connects, and fetches one checksum
 * table per backup folder. When reading data it first sums the recorded sizes for progress, then
 * walks every file depth first and hands each copy to a TVerifier. VerifyRunCopies gives the
 * entries of one table to a verifier that always reads the data. The verifier adds problems and
 * byte counts to the shared TVerifyResult and honors pause and cancel between files and between
 * read chunks.
 */
#include "engine/PointVerification.h"

#include "base/PathJoin.h"
#include "engine/ChecksumFile.h"
#include "engine/FileStamp.h"
#include "engine/PointContents.h"
#include "engine/PointContentsReading.h"
#include "engine/RemoteBookkeepingFile.h"
#include "jobs/JobPaths.h"
#include "platform/fs/FileSystem.h"
#include "storage/StorageAccess.h"
#include "storage/StorageConnection.h"
#include "storage/StorageSteps.h"

#include <QFile>

#include <algorithm>

namespace {

bool cancelling(const TJob& job)
{
    // Cancelling the whole job or only the current file operation both stop a verification.
    return job.JobStatus.load() == jsCancelling || job.CancelCurrentFileOperation.load() != 0;
}

class TVerifier
{
public:
    TVerifier(TJob& job, TFileSystem& fs, bool readData, TVerifyResult& result,
              const TVerifyProgress& progress, qint64 bytesTotal)
        : job(job), fs(fs), readData(readData), result(result), progress(progress), bytesTotal(bytesTotal)
    {
    }

    // `bytesTotal` is the sum of recorded sizes, and 0 in VerifyPoint when data is not read.
    void report(const QString& stored)
    {
        if (progress)
            progress(stored, result.BytesRead, bytesTotal);
    }

    // `recordedStamp`: the source's last-write time the backup recorded for this copy, kNoStamp when
    // none is known.
    void check(const QString& stored, const TChecksumEntry* recorded, TFileStamp recordedStamp)
    {
        // Counts every file looked at, including those then found missing.
        ++result.FilesChecked;
        job.CurrentFileOperationPath.set(stored);
        TFileStat st;
        if (fs.stat(stored, st, true) != 0)
            return problem(TVerifyProblemKind::Missing, stored);
        // A copy without a recorded entry has nothing to be compared with.
        if (!recorded)
            return problem(TVerifyProblemKind::NoChecksum, stored);
        // The size check comes first because it needs no reading.
        if (st.size != recorded->size)
            return problem(TVerifyProblemKind::WrongSize, stored);
        if (!readData) {
            // The copy carries its source's time; another time means it was written again since,
            // which only reading it could tell apart from damage. Reading it decides alone.
            if (recordedStamp != kNoStamp && !timeMatches(st, recordedStamp))
                problem(TVerifyProblemKind::Damaged, stored);
            return;
        }
        TContentChecksum checksum;
        // readInto has already recorded the problem, or flagged the cancel.
        if (!readInto(stored, checksum))
            return;
        // The size compared here is the number of bytes that went into the checksum, not the stat
        // size above.
        if (checksum.size() != recorded->size)
            problem(TVerifyProblemKind::WrongSize, stored);
        else if (checksum.digest() != recorded->digest)
            problem(TVerifyProblemKind::Damaged, stored);
    }

private:
    // Within two seconds: the coarsest time a storage keeps (FAT), which also covers a share's.
    static bool timeMatches(const TFileStat& st, TFileStamp recorded)
    {
        // Example: a copy time of 10.000 s accepts a recorded stamp from 8.000 to 12.000 s.
        constexpr qint64 kToleranceMsecs = 2000;
        const qint64 msecs = qint64(st.lastWrite.tv_sec) * 1000 + st.lastWrite.tv_nsec / 1000000;
        return StampFromMsecsSinceEpoch(msecs - kToleranceMsecs) <= recorded &&
               recorded <= StampFromMsecsSinceEpoch(msecs + kToleranceMsecs);
    }

    // False when the copy could not be read to its end (a problem is recorded) or on a cancel.
    bool readInto(const QString& stored, TContentChecksum& checksum)
    {
        std::unique_ptr<TFileHandle> in;
        if (fs.openRead(stored, in, TOpenOptions{}) != 0) {
            problem(TVerifyProblemKind::Unreadable, stored);
            return false;
        }
        // The buffer lives in the verifier and is reused, so it is allocated once across files.
        buffer.resize(size_t(kChecksumChunkSize));
        for (;;) {
            // Pause and cancel are checked before each chunk, so a large copy can be stopped
            // partway; a cancel records no problem.
            job.WaitWhilePaused();
            if (cancelling(job)) {
                result.Cancelled = true;
                return false;
            }
            const qint64 n = in->read(buffer.data(), qint64(buffer.size()));
            if (n < 0) {
                problem(TVerifyProblemKind::Unreadable, stored);
                return false;
            }
            // A read of zero bytes is the end of the file.
            if (n == 0)
                return true;
            checksum.update(buffer.data(), size_t(n));
            result.BytesRead += n;
            report(stored);
        }
    }

    void problem(TVerifyProblemKind kind, const QString& stored)
    {
        // Problems are kept in the order the files are met.
        result.Problems.push_back({kind, stored});
    }

    TJob& job;
    TFileSystem& fs;
    bool readData;
    TVerifyResult& result;
    const TVerifyProgress& progress;
    const qint64 bytesTotal;
    std::vector<char> buffer;
};

// Calls `step` for every file of the point, depth first in name order, while it returns true.
template <typename Step> void forEachFile(const TPointContents& contents, Step step)
{
    // The stack starts at the top folder; children are pushed in reverse so the first child is
    // popped first.
    std::vector<TPointContents::TId> pending{TPointContents::kTop};
    while (!pending.empty()) {
        const TPointContents::TId id = pending.back();
        pending.pop_back();
        if (contents.isFolder(id)) {
            const auto children = contents.children(id);
            pending.insert(pending.end(), children.rbegin(), children.rend());
        } else if (!step(id)) {
            return;
        }
    }
}

// The source times the remote job file recorded, by clean path: those of the files its last run saw,
// whose copies the mirror or the latest restore point holds. Empty for an older point or when the
// file cannot be read.
QHash<QString, TFileStamp> recordedStamps(TJob& job, bool latest)
{
    QHash<QString, TFileStamp> stamps;
    TRunBookkeeping bookkeeping;
    try {
        // Only the mirror or the latest point has its stamps in the job file; an older point gets
        // none, and its copies are then judged without a time check.
        if (!latest || !ReadRunBookkeeping(JobTempRemoteJobFile(job), bookkeeping))
            return stamps;
    } catch (const TJobFileError&) {
        return stamps;
    }
    // Bounded by both lengths, so a Stamps vector shorter than Files is not overrun.
    for (qsizetype i = 0; i < bookkeeping.Files.size() && size_t(i) < bookkeeping.Stamps.size(); ++i) {
        // Keys are cleaned catalog entries; an entry that cleans to empty is skipped.
        const QString clean = CleanCatalogEntry(bookkeeping.Files.at(i).toString());
        if (!clean.isEmpty())
            stamps.insert(clean, bookkeeping.Stamps[size_t(i)]);
    }
    return stamps;
}

} // namespace

bool FetchChecksumFile(TJob& job, const QString& folder, const QString& local)
{
    // The old local file is removed first, so a failed fetch cannot leave a previous checksum file
    // to be read.
    QFile::remove(local);
    return FetchFromStorage(job, JoinPath(folder, kChecksumFileName), local, 0, false) == orSuccess;
}

TChecksumTable FetchChecksumTable(TJob& job, const QString& folder)
{
    TChecksumTable table;
    const QString local = JoinPath(JobTempFolder(job), kChecksumFileName);
    // A failed fetch gives an empty table, so every file of that folder then reports NoChecksum.
    if (FetchChecksumFile(job, folder, local))
        ReadChecksumFile(local, table);
    return table;
}

qint64 TVerifyResult::count(TVerifyProblemKind kind) const
{
    return std::count_if(Problems.begin(), Problems.end(),
                         [kind](const TVerifyProblem& p) { return p.Kind == kind; });
}

int TVerifyResult::exitCode() const
{
    // 3 for a cancel or an error, 0 with no problem, 1 when every problem is NoChecksum, otherwise
    // 2. Example: three NoChecksum problems give 1; add one WrongSize and it becomes 2.
    if (Cancelled || !ErrorText.isEmpty())
        return 3;
    if (Problems.empty())
        return 0;
    return qint64(Problems.size()) == count(TVerifyProblemKind::NoChecksum) ? 1 : 2;
}

TVerifyResult VerifyPoint(TJob_FilesAndFolders& job, const QStringList& points, qint32 index, bool readData,
                          const TVerifyProgress& progress)
{
    TVerifyResult result;
    // ReadPointContents connects and disconnects on its own before this function connects again.
    const TPointContentsRead read = ReadPointContents(job, points, index);
    if (!read.Contents) {
        result.ErrorText = read.ErrorText;
        return result;
    }
    const TPointContents& contents = *read.Contents;
    const TStorageConnectionResult connection = ConnectToStorage(job);
    if (!connection.ok()) {
        result.ErrorText = job.Translate(QStringLiteral("Unable to connect to the backup storage."));
        return result;
    }
    {
        TStorageAccess access(job.NetworkConnection.get());
        int error = 0;
        TFileSystem* fs = access.fileSystemFor(connection.folder, error);
        if (!fs) {
            result.ErrorText = job.Translate(QStringLiteral("Unable to connect to the backup storage."));
        } else {
            // One table per backup folder of the chain ("" for the mirror), looked up by relative path.
            QHash<QString, TChecksumTable> tables;
            // A mirror has no storage folders, so a single "" key stands for the connection folder
            // itself.
            const QStringList folders =
                contents.storageFolders.isEmpty() ? QStringList{QString()} : contents.storageFolders;
            for (const QString& folder : folders)
                tables.insert(folder, FetchChecksumTable(job, folder.isEmpty()
                                                                  ? connection.folder
                                                                  : JoinPath(connection.folder, folder)));
            // What there is to read: the recorded sizes, known before any copy is looked at.
            qint64 bytesTotal = 0;
            // The sizes are summed only when data is read, since only then does progress count
            // bytes; a file without a checksum adds nothing.
            if (readData) {
                forEachFile(contents, [&](TPointContents::TId id) {
                    if (const TChecksumEntry* recorded =
                            tables[contents.storageFolderOf(id)].find(contents.path(id)))
                        bytesTotal += recorded->size;
                    return true;
                });
            }
            const QHash<QString, TFileStamp> stamps =
                recordedStamps(job, contents.storageFolders.isEmpty() || index == points.size() - 1);
            TVerifier verifier(job, *fs, readData, result, progress, bytesTotal);
            forEachFile(contents, [&](TPointContents::TId id) {
                job.WaitWhilePaused();
                // Result.Cancelled may also have been set by readInto for the previous file, so
                // both are tested.
                if (cancelling(job))
                    result.Cancelled = true;
                if (result.Cancelled)
                    return false;
                const QString folder = contents.storageFolderOf(id);
                const QString base =
                    folder.isEmpty() ? connection.folder : JoinPath(connection.folder, folder);
                const QString stored = JoinPath(base, contents.path(id));
                verifier.check(stored, tables[folder].find(contents.path(id)),
                               stamps.value(contents.path(id), kNoStamp));
                // Reported after each file, so progress moves even when no data is read.
                verifier.report(stored);
                return true;
            });
        }
    }
    // Disconnects even when no file system could be had.
    DisconnectFromStorage(job);
    job.CurrentFileOperationType = atNone;
    job.CurrentFileOperationPath.clear();
    return result;
}

TVerifyResult VerifyRunCopies(TJob& job, const QString& folder, const TChecksumTable& copies,
                              const TVerifyProgress& progress)
{
    TVerifyResult result;
    TStorageAccess access(job.NetworkConnection.get());
    int error = 0;
    TFileSystem* fs = access.fileSystemFor(folder, error);
    if (!fs) {
        result.ErrorText = job.Translate(QStringLiteral("Unable to connect to the backup storage."));
        return result;
    }
    // Sorted keys give the copies a fixed order.
    QStringList paths = copies.entries.keys();
    paths.sort();
    qint64 bytesTotal = 0;
    for (const TChecksumEntry& entry : copies.entries)
        bytesTotal += entry.size;
    TVerifier verifier(job, *fs, true, result, progress, bytesTotal);
    for (const QString& path : std::as_const(paths)) {
        job.WaitWhilePaused();
        if (cancelling(job)) {
            result.Cancelled = true;
            break;
        }
        const QString stored = JoinPath(folder, path);
        // No stamp is passed; with data being read the stamp is not used.
        verifier.check(stored, copies.find(path), kNoStamp);
        // A cancel met while reading this copy ends the loop before its report.
        if (result.Cancelled)
            break;
        verifier.report(stored);
    }
    // Neither connects nor disconnects; only the current operation path is cleared.
    job.CurrentFileOperationPath.clear();
    return result;
}
