/*
 * Runs edit. It looks up the job named by the first argument, then parses the changes with the
 * shared create options plus the reader for the job's kind. While holding the job's run lock, it
 * loads the job from its file, applies and checks the changes on that loaded copy, and writes the
 * file back. Exit codes are 64 for usage errors, 3 while the job runs, 2 when the job file cannot
 * be read or written, and 0 once the file is saved.
 */
#include "cli/CliEditCommand.h"

#include "cli/CliContext.h"
#include "cli/CliCreateOptions.h"
#include "cli/CliFilesOptions.h"
#include "cli/CliImageCommands.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobSettingsReload.h"
#include "jobs/uJob_DriveImage.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "platform/process/JobRunLock.h"
#include "scheduler/RunControl.h"

namespace {

// The kind's own options, read and written into a job.
struct TKindOptions
{
    TCliFilesOptions files{true};
    TCliImageOptions image{true};
    bool take(const TJob& job, const QStringList& args, qsizetype& i, QString& problem)
    {
        // The listed job's kind chooses the reader; every job that is not a drive image gets the
        // files options.
        return job.Kind() == jkDriveImage ? image.take(args, i, problem) : files.take(args, i, problem);
    }
    // False with `problem` set when the result is refused by the wizard's checks of the kind.
    bool apply(TCliContext& cli, TJob& job, QString& problem) const
    {
        // problem is set from the check whatever the result; the caller reads it only when false
        // is returned.
        if (job.Kind() == jkDriveImage) {
            auto& image = static_cast<TJob_DriveImage&>(job);
            this->image.apply(image);
            const TSettingsCheck check = CheckDriveImageSources(image.Settings.SourceDrivesList);
            problem = CheckMessageText(check);
            return !check.Refused();
        }
        auto& filesJob = static_cast<TJob_FilesAndFolders&>(job);
        // A removal that names no source fails in files.apply. Warnings from the sources check go
        // to the error stream without refusing the change.
        return files.apply(filesJob, problem) && CheckSourcesOf(cli, filesJob, problem);
    }
};

int refuseWhileRunning(TCliContext& cli, const TJob& job)
{
    const int code = cli.jobIsRunning(job);
    cli.err << TRunControl::RefusalText() << "\n";
    return code;
}

} // namespace

int RunEditCommand(TCliContext& cli, const QStringList& args)
{
    // The name must come first, so "edit --dest /x NAME" is refused.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return cli.usageError(QStringLiteral("edit: the job's name comes first"));
    const TJob* listed = cli.catalogue().findByName(args.first());
    if (!listed)
        return cli.jobNotFound(args.first());

    // The empty kind word makes any --kind an unexpected argument.
    TCliCreateOptions common(cli, QString(), QStringLiteral("edit"));
    TKindOptions kind;
    const auto kindOption = [&](const QStringList& list, qsizetype& i, QString& problem) {
        return kind.take(*listed, list, i, problem);
    };
    // parse() reads args.first() again and takes it as the job name.
    if (!common.parse(args, kindOption))
        return TCliContext::kUsage;
    if (!common.anyGiven())
        return common.usage(QStringLiteral("nothing to change: give the settings to change"));

    // Held from reading the job file to replacing it, so that no run of the job starts meanwhile and
    // what a run that has just ended saved is the base of the change.
    TJobRunLock runLock(FoldJobName(listed->stJobName));
    // Refused when this process sees the job as busy, or when another process holds the lock. The
    // lock stays held until the function returns, which is after the save.
    if (!listed->isIdle() || !runLock.tryLock())
        return refuseWhileRunning(cli, *listed);
    const QString path = LocalJobFilePath(listed->stJobName);
    // The changes go onto the copy read from the file, not onto the listed job, so settings that a
    // finished run saved are kept.
    const std::unique_ptr<TJob> job = LoadJobFromFile(*listed, path);
    if (!job) {
        cli.printEvents();
        cli.err << "zorvanbackup-cli: cannot read the job file " << path << "\n";
        return TCliContext::kFinishedWithErrors;
    }
    // Every check and apply step comes before the single save, so any refusal leaves the job file
    // untouched.
    if (!common.validateEdit(*job))
        return TCliContext::kUsage;
    QString problem;
    if (!kind.apply(cli, *job, problem))
        return common.usage(problem);
    if (!common.applyTo(*job))
        return TCliContext::kUsage;
    if (!job->SaveLocalJobFile(path)) {
        cli.printEvents();
        return TCliContext::kFinishedWithErrors;
    }
    cli.out << QStringLiteral("Job \"%1\" is changed.").arg(job->stJobName) << "\n";
    return TCliContext::kOk;
}
