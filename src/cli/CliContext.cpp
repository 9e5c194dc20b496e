/*
 * Shares the output and error streams, a lazily loaded catalogue and the common error messages
 * among the commands. Each of these messages returns one of the ExitCode values and is flushed at
 * once, so it appears before any later output.
 */
#include "cli/CliContext.h"

#include "app/core/AppStartup.h"
#include "events/EventsLog.h"
#include "jobs/JobCatalogue.h"
#include "jobs/uJob.h"

TCliContext::TCliContext(QTextStream& out, QTextStream& err) : out(out), err(err) {}

TCliContext::~TCliContext() = default;

TJobCatalogue& TCliContext::catalogue()
{
    // The catalogue is loaded only once. jobs is set before the load, so after a load that
    // reported errors, later calls return the same catalogue without loading again.
    if (!jobs) {
        jobs = std::make_unique<TJobCatalogue>();
        TStartupSteps steps;
        // Autorun settings and process priority are left as they are; the other startup steps run
        // as they do in the program.
        steps.WriteAutorunWithDefaults = false;
        steps.ApplyPriority = false;
        const TStartupResult result = PrepareApplication(*jobs, steps);
        for (const QString& message : result.ErrorMessages)
            err << message << "\n";
        printEvents();
    }
    return *jobs;
}

void TCliContext::printEvents()
{
    // takeAll empties the queue, so each event is printed only once.
    const QStringList lines = EventsQueue().takeAll();
    for (const QString& line : lines)
        err << line << "\n";
    err.flush();
}

int TCliContext::usageError(const QString& message)
{
    err << "zorvanbackup-cli: " << message << "\n"
        << "Run 'zorvanbackup-cli --help' for the commands.\n";
    err.flush();
    return kUsage;
}

int TCliContext::jobNotFound(const QString& name)
{
    err << "zorvanbackup-cli: no job named \"" << name << "\"\n";
    err.flush();
    return kUsage;
}

int TCliContext::jobIsRunning(const TJob& job)
{
    err << "zorvanbackup-cli: " << job.stJobName << ": "
        << job.Translate(QStringLiteral("Job is currently running.")) << "\n";
    err.flush();
    return kCancelled;
}

int TCliContext::runResultCode(const TJob& job)
{
    // The checks run in this order: a cancelled run with 2 errors gives 3, and a run with both
    // errors and warnings gives 2.
    if (job.LastJobResult.Cancelled)
        return kCancelled;
    if (job.LastJobResult.ErrorsCount > 0)
        return kFinishedWithErrors;
    if (job.LastJobResult.WarningsCount > 0)
        return kFinishedWithWarnings;
    return kOk;
}
