#pragma once
// What every command of zorvanbackup-cli works with: the output and error streams, the job catalogue
// (loaded on first use), the exit codes and the messages the commands share.
#include <QString>
#include <QTextStream>

#include <memory>

class TJob;
class TJobCatalogue;

class TCliContext
{
public:
    // Exit codes shared by every command.
    enum ExitCode
    {
        kOk = 0,
        kFinishedWithWarnings = 1,
        kFinishedWithErrors = 2,
        kCancelled = 3,
        kUsage = 64
    };

    TCliContext(QTextStream& out, QTextStream& err);
    ~TCliContext();
    TCliContext(const TCliContext&) = delete;
    TCliContext& operator=(const TCliContext&) = delete;

    // Loads the options and the job catalogue from the application data folder, as the program does
    // at start; events of the load go to the error stream.
    TJobCatalogue& catalogue();
    // Writes the queued events (one per line) to the error stream.
    void printEvents();
    int usageError(const QString& message);
    // "no job named ..." on the error stream; exit code 64.
    int jobNotFound(const QString& name);
    // "NAME: Job is currently running." on the error stream; exit code 3.
    int jobIsRunning(const TJob& job);
    // The exit code of a run that has ended: cancelled, finished with errors, with warnings, or done.
    static int runResultCode(const TJob& job);

    QTextStream& out;
    QTextStream& err;

private:
    std::unique_ptr<TJobCatalogue> jobs;
};
