/*
 * Lists the files and folders stored at a restore point, and checks restore items against a point.
 * RunListPointCommand parses a name, an optional --point and a path. It uses TCliPointsAccess to
 * find the job, lock it and read the point list, then reads that point's contents. It walks the
 * tree below the path and prints one line per entry, fetching file sizes and times in batches.
 * CheckRestoreItems reads the same contents for the restore command and reports every item that is
 * not there.
 */
#include "cli/CliListCommand.h"

#include "cli/CliContext.h"
#include "cli/CliPointsAccess.h"
#include "engine/PointContentsReading.h"

namespace {
// Files whose size and time are read from the storage in one go.
constexpr qsizetype kInfoBatch = 4096;

struct TListArguments
{
    QString name;
    QString path;
    qint32 point = -1; // -1: the latest
    // Kept apart from point, so that a second --point is refused even when it repeats the same
    // value.
    bool pointGiven = false;
};

int parseArguments(TCliContext& cli, const QStringList& args, TListArguments& parsed)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A repeated --point, or one with no value, falls through to the later branches. Since it
        // starts with --, it ends as an unexpected argument.
        if (arg == "--point" && i + 1 < args.size() && !parsed.pointGiven) {
            bool number = false;
            parsed.point = args.at(++i).toInt(&number);
            if (!number || parsed.point < 0)
                return cli.usageError(QStringLiteral("ls: --point takes a number from 'points'"));
            parsed.pointGiven = true;
        } else if (parsed.name.isEmpty() && !arg.startsWith("--")) {
            parsed.name = arg;
        } else if (parsed.path.isEmpty() && !arg.startsWith("--")) {
            parsed.path = arg;
        } else {
            return cli.usageError(QStringLiteral("ls: unexpected argument: %1").arg(arg));
        }
    }
    if (parsed.name.isEmpty())
        return cli.usageError(QStringLiteral("ls: a job name is required"));
    // Returns kOk here and usageError's code otherwise, so the caller compares the result with
    // kOk.
    return TCliContext::kOk;
}

// Every entry below `top` (itself first unless it is the top), depth first in the tree's order.
QList<TPointContents::TId> entriesBelow(const TPointContents& contents, TPointContents::TId top)
{
    QList<TPointContents::TId> result;
    // Uses an explicit stack. Children are pushed in reverse, so the first child is popped first:
    // folder A with children b and c yields A, then b and all below b, then c.
    std::vector<TPointContents::TId> pending{top};
    while (!pending.empty()) {
        const TPointContents::TId id = pending.back();
        pending.pop_back();
        // kTop is the tree's root. It is walked but not listed.
        if (id != TPointContents::kTop)
            result.append(id);
        if (contents.isFolder(id)) {
            const auto children = contents.children(id);
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                pending.push_back(*it);
        }
    }
    return result;
}

void printEntries(QTextStream& out, TJob_FilesAndFolders& job, const TPointContents& contents,
                  const QList<TPointContents::TId>& ids)
{
    for (qsizetype start = 0; start < ids.size(); start += kInfoBatch) {
        // mid clips the last batch: 10000 ids give batches of 4096, 4096 and 1808.
        const QList<TPointContents::TId> batch = ids.mid(start, kInfoBatch);
        // Read once per batch and indexed by position within the batch, so its order must follow
        // batch.
        const QList<TStoredFileInfo> infos = ReadStoredFileInfo(job, contents, batch);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const TPointContents::TId id = batch.at(i);
            if (contents.isFolder(id)) {
                // Folders get 19 spaces in place of the time and <DIR> in the 14-wide size column,
                // so their paths line up with the files' paths.
                out << QStringLiteral("%1  %2  %3/\n")
                           .arg(QString(19, ' '), QStringLiteral("<DIR>").rightJustified(14),
                                contents.path(id));
                continue;
            }
            const TStoredFileInfo& info = infos.at(i);
            // An unknown time prints as a ? padded to 19, the width of yyyy-MM-dd HH:mm:ss. A
            // negative size also prints as ?.
            const QString time = info.LastWrite.isValid()
                                     ? info.LastWrite.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                     : QStringLiteral("?").leftJustified(19);
            const QString size = info.Size >= 0 ? QString::number(info.Size) : QStringLiteral("?");
            out << QStringLiteral("%1  %2  %3\n").arg(time, size.rightJustified(14), contents.path(id));
        }
    }
}
} // namespace

bool CheckRestoreItems(QTextStream& err, TJob_FilesAndFolders& job, const QStringList& points, qint32 index,
                       const QStringList& items)
{
    const TPointContentsRead read = ReadPointContents(job, points, index);
    if (!read.Contents) {
        err << read.ErrorText << "\n";
        return false;
    }
    bool ok = true;
    // Every item is checked, so all missing ones are reported, not only the first.
    for (const QString& item : items) {
        const QString clean = CleanCatalogEntry(item);
        // A null cleaned entry counts as not in the backup. A negative index leaves the point
        // number out of the message.
        if (clean.isNull() || read.Contents->find(clean) == TPointContents::kNone) {
            err << "zorvanbackup-cli: restore: \"" << item << "\" is not in the backup"
                << (index >= 0 ? QStringLiteral(" at restore point %1").arg(index) : QString())
                << " (see 'zorvanbackup-cli ls " << job.stJobName << "')\n";
            ok = false;
        }
    }
    return ok;
}

int RunListPointCommand(TCliContext& cli, const QStringList& args)
{
    TListArguments parsed;
    if (const int code = parseArguments(cli, args, parsed); code != TCliContext::kOk)
        return code;
    TCliPointsAccess access(cli, QStringLiteral("ls"));
    int code = TCliContext::kOk;
    if (!access.findJob(parsed.name, code))
        return code;
    TJob_FilesAndFolders& job = access.job();
    // The contents are read through the job's temporary folder, as the list of points is.
    const auto jobFileError = [&job] {
        return QStringLiteral("zorvanbackup-cli: ls: the job file of \"%1\" cannot be read from the backup "
                              "directory")
            .arg(job.stJobName);
    };
    if (!access.readPoints(code, jobFileError))
        return code;
    // For a backup with points, the asked point (-1 for the latest) becomes an index that is
    // written back into parsed.point. A mirror takes no --point, and its point stays -1.
    if (access.type() != btSync) {
        if (!access.choosePoint(parsed.point, parsed.point, code))
            return code;
    } else if (parsed.pointGiven) {
        return access.mirrorTakesNoPoint();
    }
    const TPointContentsRead read = ReadPointContents(job, access.points(), parsed.point);
    if (!read.Contents) {
        cli.err << read.ErrorText << "\n";
        // A point whose contents cannot be read ends as kCancelled, not as a usage error.
        return TCliContext::kCancelled;
    }
    const TPointContents& contents = *read.Contents;
    // The path goes through the same cleaning as restore items. A path that is not in the point is
    // a usage error.
    const TPointContents::TId top = contents.find(CleanCatalogEntry(parsed.path));
    if (top == TPointContents::kNone) {
        cli.err << "zorvanbackup-cli: ls: \"" << parsed.path << "\" is not in the backup\n";
        return TCliContext::kUsage;
    }
    printEntries(cli.out, job, contents, entriesBelow(contents, top));
    // The job's current operation fields are reset once the listing is printed.
    job.CurrentFileOperationType = atNone;
    job.CurrentFileOperationPath.clear();
    return TCliContext::kOk;
}
