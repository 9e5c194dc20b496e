/*
 * Implements create, backup and remove for the jobs in the catalogue that TCliContext holds.
 * create sends a drive image request to CliImageCommands. Otherwise it parses the
 * files-and-folders options, applies them to a new job and runs the sources checks before adding
 * it. backup and remove share a small parser for a name plus one switch. Output goes to the
 * context's out and err streams, with queued events printed after the action, and each command
 * returns one of TCliContext's exit codes.
 */
#include "cli/CliJobCommands.h"

#include "app/core/JobRemoval.h"
#include "cli/CliBackupRun.h"
#include "cli/CliContext.h"
#include "cli/CliCreateOptions.h"
#include "cli/CliFilesOptions.h"
#include "cli/CliImageCommands.h"
#include "events/EventsLog.h"
#include "jobs/JobCatalogue.h"
#include "jobs/uJob_DriveImage.h"
#include "jobs/uJob_FilesAndFolders.h"

#include <QTextStream>

#include <memory>

namespace {

// The events of a command that went well, as the program's events panel would show them.
void printEventsTo(QTextStream& stream)
{
    for (const QString& line : EventsQueue().takeAll())
        stream << line << '\n';
}

// A job name and an optional switch, in any order: false with the first argument that is neither.
bool nameAndSwitch(const QStringList& args, const char* option, QString& name, bool& given,
                   QString& unexpected)
{
    // The switch may repeat without error. A second plain word, or any other option, stops the
    // loop at that argument: "a b" gives name a and unexpected b.
    for (const QString& arg : args) {
        if (arg == QLatin1String(option))
            given = true;
        else if (name.isNull() && !arg.startsWith(QLatin1String("--")))
            name = arg;
        else {
            unexpected = arg;
            return false;
        }
    }
    return true;
}

} // namespace

int RunCreateCommand(TCliContext& cli, const QStringList& args)
{
    if (CliImageCommands::IsImageCreate(args))
        return CliImageCommands::RunCreateImageJob(cli, args);
    TCliCreateOptions create(cli, QStringLiteral("files"));
    TCliFilesOptions files(false);
    const auto filesOption = [&](const QStringList& list, qsizetype& i, QString& problem) {
        return files.take(list, i, problem);
    };
    if (!create.parse(args, filesOption) ||
        !create.validate(files.sourcesGiven(),
                         QStringLiteral("a job name, at least one --source and --dest are required")))
        return TCliContext::kUsage;

    auto job = std::make_unique<TJob_FilesAndFolders>(create.name());
    QString problem;
    // Both failures, the job rejecting the sources and the checks refusing them, go back through
    // create.usage with the text in problem.
    if (!files.apply(*job, problem) || !CheckSourcesOf(cli, *job, problem))
        return create.usage(problem);
    return create.add(std::move(job), QStringLiteral("Job \"%1\" is created.").arg(create.name()));
}

int RunBackupCommand(TCliContext& cli, const QStringList& args)
{
    QString name;
    bool acceptNewDestination = false;
    QString unexpected;
    if (!nameAndSwitch(args, "--accept-new-destination", name, acceptNewDestination, unexpected))
        return cli.usageError(QStringLiteral("backup: unexpected argument: %1").arg(unexpected));
    if (name.isNull())
        return cli.usageError(QStringLiteral("backup: one job name is required"));
    TJob* job = cli.catalogue().findByName(name);
    if (!job)
        return cli.jobNotFound(name);
    // The flag is written just before Backup(), inside the callback that RunBackupInForeground
    // runs. job is the catalogue pointer, captured by value.
    return RunBackupInForeground(cli, *job, [job, acceptNewDestination] {
        job->AcceptNewDestination = acceptNewDestination;
        return job->Backup();
    });
}

int RunRemoveCommand(TCliContext& cli, const QStringList& args)
{
    QString name;
    bool withBackups = false;
    QString unexpected;
    if (!nameAndSwitch(args, "--with-backups", name, withBackups, unexpected))
        return cli.usageError(QStringLiteral("remove: unexpected argument: %1").arg(unexpected));
    if (name.isNull())
        return cli.usageError(QStringLiteral("remove: a job name is required"));
    TJobCatalogue& jobs = cli.catalogue();
    const int index = jobs.indexOfName(name);
    if (index < 0)
        return cli.jobNotFound(name);
    const TJob& job = *jobs.at(index);
    // Taken before the removal. It decides the extra note in ShowError and the background-deletion
    // line below.
    const bool image = job.Kind() == jkDriveImage;
    int code = TCliContext::kOk;
    TJobRemoval removal;
    removal.RemoveBackups = withBackups;
    // Remove calls this for a failure. It prints the note on an image job's kept versions first,
    // then the pending events and the message. It also turns the final code into
    // kFinishedWithErrors, even when the removal goes on.
    removal.ShowError = [&](const QString& message) {
        // The image tool deletes versions only for a job that keeps a number of them.
        if (image && !static_cast<const TJob_DriveImage&>(job).Settings.AutocleanOldBackups)
            cli.err << "zorvanbackup-cli: \"" << job.stJobName
                    << "\" keeps no number of versions (no --keep-versions): its image versions are left "
                       "on the storage\n";
        cli.printEvents();
        cli.err << message << "\n";
        code = TCliContext::kFinishedWithErrors;
    };
    const TJobRemovalResult result = removal.Remove(jobs, index);
    // A running job is not removed, so the index still reaches it.
    if (result.Step == jrJobRunning)
        return cli.jobIsRunning(*jobs.at(index));
    if (image && result.BackupsRemoved)
        cli.out << "zorvan-imagetool deletes the image versions in the background.\n";
    // A job file left in place or a job list not saved overrides the code from ShowError. The
    // events are printed to explain it.
    if (result.Step == jrFileNotRemoved || !result.ListSaved) {
        cli.printEvents();
        return TCliContext::kFinishedWithErrors;
    }
    // On success the events go to standard output through the local helper rather than through
    // cli.printEvents.
    printEventsTo(cli.out);
    return code;
}
