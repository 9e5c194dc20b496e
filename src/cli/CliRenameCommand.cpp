/*
 * Runs rename. CheckTypedJobName checks the new name against the catalogue, then RenameJob renames
 * the job, and each outcome maps to an exit code, with events printed on failure and on success.
 */
#include "cli/CliRenameCommand.h"

#include "cli/CliContext.h"
#include "events/EventsLog.h"
#include "i18n/Translate.h"
#include "jobs/JobCatalogue.h"
#include "operations/JobRename.h"

int RunRenameCommand(TCliContext& cli, const QStringList& args)
{
    // Exactly two plain words are needed; any -- option makes it a usage error.
    if (args.size() != 2 || args.at(0).startsWith(QLatin1String("--")) ||
        args.at(1).startsWith(QLatin1String("--")))
        return cli.usageError(QStringLiteral("rename: the job's name and its new name are required"));
    TJobCatalogue& jobs = cli.catalogue();
    TJob* job = jobs.findByName(args.at(0));
    if (!job)
        return cli.jobNotFound(args.at(0));
    const TJobNameCheck check = CheckTypedJobName(jobs, args.at(1), job);
    if (check.Outcome == TJobNameCheck::ncRefused) {
        cli.err << "zorvanbackup-cli: " << check.ErrorMessage << "\n";
        return TCliContext::kUsage;
    }
    // Nothing to do with an empty name is a usage error. Otherwise it is success with nothing
    // changed.
    if (check.Outcome == TJobNameCheck::ncNothingToDo) {
        if (check.Name.isEmpty())
            return cli.usageError(QStringLiteral("rename: the new name is empty"));
        return TCliContext::kOk;
    }
    const TJobRenameOutcome outcome = RenameJob(jobs, *job, check.Name);
    if (outcome == rnJobRunning)
        return cli.jobIsRunning(*job);
    // On failure the events are printed first, then the translated summary.
    if (outcome == rnFailed) {
        cli.printEvents();
        cli.err << "zorvanbackup-cli: "
                << Translate(QStringLiteral(
                       "Unable to rename the job. Please learn last error messages in the Events log."))
                << "\n";
        return TCliContext::kFinishedWithErrors;
    }
    // On success the remaining events go to standard output.
    for (const QString& line : EventsQueue().takeAll())
        cli.out << line << '\n';
    return TCliContext::kOk;
}
