/*
 * Implements points, restore and import. points and restore go through TCliPointsAccess, which
 * refuses image jobs with kImageJobNote; points prints the numbered list. restore hands the job a
 * TCliRestoreInteraction that answers the preparation's questions from the command-line options.
 * It then polls the job until it is idle, printing its log and passing Ctrl-C on as a cancel. The
 * flags the interaction sets during the preparation choose the exit code once the run ends. import
 * adds a job from a .kxj file found on the storage.
 */
#include "cli/CliRestoreCommands.h"

#include "base/Placeholders.h"
#include "cli/CliContext.h"
#include "cli/CliListCommand.h"
#include "cli/CliPointsAccess.h"
#include "jobs/JobCatalogue.h"
#include "operations/JobImport.h"
#include "platform/process/StopSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <memory>

namespace {

// The restore point the command line asks for.
struct TPointChoice
{
    // latest takes precedence; index is used only once --point sets latest to false.
    bool latest = true;
    qint32 index = -1;
};

// The preparation's questions answered from the command line's options; errors go to the error stream.
class TCliRestoreInteraction final : public TRestoreInteraction
{
public:
    TCliRestoreInteraction(TCliContext& cli, TJob_FilesAndFolders& job, const QString& folder,
                           TPointChoice choice, const QStringList& only, TNewerFiles newer)
        : cli(cli), job(job), folder(folder), choice(choice), only(only), newer(newer)
    {
    }

    // The folder was made absolute and created before Restore, so it is handed over unchanged.
    bool ChooseOutputFolder(QString& chosen) override
    {
        chosen = folder;
        return true;
    }
    void ShowLoading() override {}
    void CloseLoading() override {}
    // The latest is the last label: with 3 labels and no --point the index is 2, while --point 5
    // is out of range and sets wrongPoint.
    bool ChooseRestorePoint(const QStringList& labels, qint32& index) override
    {
        if (labels.isEmpty()) {
            cli.err << "zorvanbackup-cli: the job has no restore points\n";
            failed = true;
            return false;
        }
        index = choice.latest ? qint32(labels.size() - 1) : choice.index;
        if (index < 0 || index >= labels.size()) {
            cli.err << "zorvanbackup-cli: no restore point " << choice.index << " (0 to " << labels.size() - 1
                    << "; see 'zorvanbackup-cli points NAME')\n";
            wrongPoint = true;
            return false;
        }
        return true;
    }
    // No password is supplied: every zip password question gets an empty string.
    QString QueryZipPassword(const QString&, const QString&) override { return QString(); }
    // Flushed at once so the error shows while the restore is still running.
    void ShowError(const QString& message) override
    {
        cli.err << message << "\n";
        cli.err.flush();
        failed = true;
    }

    bool ChooseItems(const QStringList& points, qint32 index, QStringList& items) override
    {
        items = only;
        // An empty --only list means the whole point. The items are checked only when some were
        // given.
        if (only.isEmpty())
            return true;
        // Each missing item is reported on err. wrongItem makes the exit a usage error.
        if (!CheckRestoreItems(cli.err, job, points, index, only)) {
            wrongItem = true;
            return false;
        }
        return true;
    }

    TNewerFiles NewerFiles() const override { return newer; }

    bool failed = false;     // an error ended the preparation
    bool wrongPoint = false; // the asked point does not exist
    bool wrongItem = false;  // an item to restore is not in the backup

private:
    TCliContext& cli;
    TJob_FilesAndFolders& job;
    QString folder;
    TPointChoice choice;
    QStringList only;
    TNewerFiles newer;
};

// The refusal of a drive image job by points and restore ends with this.
constexpr const char* kImageJobNote = "; its images are restored with zorvan-imagetool";

// Prints the run log lines from `printed` on and returns the new count.
qsizetype printLogFrom(QTextStream& out, const TJob& job, qsizetype printed)
{
    // Line by line: a copy of the whole list would share its storage with the worker's appends.
    const qsizetype count = job.LastJobResult.Log.size();
    for (qsizetype i = printed; i < count; ++i)
        out << job.LastJobResult.Log.at(i) << "\n";
    out.flush();
    // qMax keeps the count from going back if the log holds fewer lines than were already printed.
    return qMax(printed, count);
}

} // namespace

int RunPointsCommand(TCliContext& cli, const QStringList& args)
{
    QString name;
    for (const QString& arg : args) {
        // Only one plain word is accepted; a second word or any -- option is unexpected.
        if (name.isEmpty() && !arg.startsWith("--"))
            name = arg;
        else
            return cli.usageError(QStringLiteral("points: unexpected argument: %1").arg(arg));
    }
    if (name.isEmpty())
        return cli.usageError(QStringLiteral("points: a job name is required"));
    TCliPointsAccess access(cli, QStringLiteral("points"), kImageJobNote);
    // kUsage is the default, and each failing step overwrites it with its own code.
    int code = TCliContext::kUsage;
    if (!access.findJob(name, code))
        return code;
    const TJob_FilesAndFolders& job = access.job();
    const auto jobFileError = [&job] {
        return FillPlaceholders(
            job.Translate(QStringLiteral("Unable to copy the job file \"%s\" from the backup directory.")),
            {job.stJobName + QStringLiteral(".kxj")});
    };
    if (!access.readPoints(code, jobFileError))
        return code;
    const QStringList& points = access.points();
    // A mirror has no numbered points. The hint goes to standard output and the unfinished-run
    // note to err, still with exit 0.
    if (access.type() == btSync) {
        cli.out << "The backup is a mirror: it has no restore points. Restore it with\n"
                << "  zorvanbackup-cli restore \"" << job.stJobName << "\" --to DIR\n";
        if (access.list().StartFlagFound)
            cli.err << "The last backup of this mirror did not finish: the mirror cannot be restored.\n";
        return TCliContext::kOk;
    }
    if (points.isEmpty())
        cli.out << "No restore points.\n";
    // The numbers printed are the indexes that --point accepts in ls and restore.
    for (qsizetype i = 0; i < points.size(); ++i)
        cli.out << i << "  " << RestorePointLabel(points.at(i)) << "\n";
    return TCliContext::kOk;
}

int RunRestoreCommand(TCliContext& cli, const QStringList& args)
{
    QString name;
    QString folder;
    TPointChoice choice;
    bool pointGiven = false;
    QStringList only;
    TNewerFiles newer = nfKeepBoth;
    bool newerGiven = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A repeated --existing, --to or --point, or one with no value left, falls to the last
        // branch as an unexpected argument. --only may repeat.
        if (arg == "--existing" && i + 1 < args.size() && !newerGiven) {
            const QString value = args.at(++i);
            if (value == "replace")
                newer = nfReplace;
            else if (value == "keep-both")
                newer = nfKeepBoth;
            else if (value == "skip")
                newer = nfSkip;
            else
                return cli.usageError(QStringLiteral("restore: --existing takes replace, keep-both or skip"));
            newerGiven = true;
        } else if (arg == "--to" && i + 1 < args.size() && folder.isEmpty()) {
            folder = args.at(++i);
        } else if (arg == "--point" && i + 1 < args.size() && !pointGiven) {
            bool number = false;
            choice.index = args.at(++i).toInt(&number);
            if (!number || choice.index < 0)
                return cli.usageError(QStringLiteral("restore: --point takes a number from 'points'"));
            choice.latest = false;
            pointGiven = true;
        } else if (arg == "--only" && i + 1 < args.size()) {
            only.append(args.at(++i));
        } else if (arg == "--latest" && !pointGiven) {
            pointGiven = true;
        } else if (name.isEmpty() && !arg.startsWith("--")) {
            name = arg;
        } else {
            return cli.usageError(QStringLiteral("restore: unexpected argument: %1").arg(arg));
        }
    }
    if (name.isEmpty() || folder.isEmpty())
        return cli.usageError(QStringLiteral("restore: a job name and --to DIR are required"));
    TCliPointsAccess access(cli, QStringLiteral("restore"), kImageJobNote);
    int code = TCliContext::kUsage;
    if (!access.findJob(name, code))
        return code;
    TJob_FilesAndFolders* job = &access.job();
    // This tests the job's own type, before the storage is read, whereas ls uses the type found on
    // the storage.
    if (pointGiven && job->Settings.Backup.BackupType == btSync)
        return access.mirrorTakesNoPoint();
    // A folder that does not exist yet is made, as a copy into a new folder would.
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    // An existing folder is used as it is; mkpath also makes any missing parents.
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        cli.err << "zorvanbackup-cli: cannot create the folder " << folder << "\n";
        return TCliContext::kUsage;
    }

    std::unique_ptr<TStopSignals> stop;
    // Ctrl-C is watched only when a Qt application exists.
    if (QCoreApplication::instance())
        stop = std::make_unique<TStopSignals>();
    TCliRestoreInteraction ui(cli, *job, folder, choice, only, newer);
    // A false return means the restore did not start, and that is reported as the job running.
    if (!job->Restore(ui))
        return cli.jobIsRunning(*job);
    qsizetype printed = 0;
    bool cancelAsked = false;
    // Each pass processes events, forwards the first Ctrl-C as a Cancel, prints new log lines,
    // then waits up to 100 ms.
    while (!job->isIdle()) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // Cancel is asked only once; later signals change nothing.
        if (stop && stop->received() != 0 && !cancelAsked) {
            job->Cancel();
            cancelAsked = true;
        }
        printed = printLogFrom(cli.out, *job, printed);
        // Returns as soon as the restore ends; otherwise the log and Ctrl-C are looked at again.
        job->WaitUntil([job] { return job->isIdle(); }, std::chrono::milliseconds(100));
    }
    // Prints log lines written after the last pass.
    printLogFrom(cli.out, *job, printed);
    cli.printEvents();
    // The preparation's flags come first: a bad point or item is a usage error, any other error is
    // a cancel, and otherwise the run's own result decides.
    if (ui.wrongPoint || ui.wrongItem)
        return TCliContext::kUsage;
    if (ui.failed)
        return TCliContext::kCancelled;
    return TCliContext::runResultCode(*job);
}

int RunImportCommand(TCliContext& cli, const QStringList& args)
{
    if (args.size() != 1 || args.first().startsWith("--"))
        return cli.usageError(QStringLiteral("import: one job file (*.kxj) is required"));
    const QString path = args.first();
    if (!path.contains(QLatin1String(".kxj")))
        return cli.usageError(QStringLiteral("import: the job file must be a *.kxj file from the storage"));
    const TJobImportResult result = ImportJobFromStorage(cli.catalogue(), path);
    // Events are printed whether or not the import worked.
    cli.printEvents();
    if (!result.Job) {
        if (!result.ErrorMessage.isEmpty())
            cli.err << result.ErrorMessage << "\n";
        // A refused name is a usage error; any other failure is finished with errors.
        return result.Status == TJobImportResult::irNameRefused ? TCliContext::kUsage
                                                                : TCliContext::kFinishedWithErrors;
    }
    cli.out << "Job \"" << result.Job->stJobName << "\" is imported; its schedule is disabled.\n";
    return TCliContext::kOk;
}
