// The production starter under the tick: a due job whose run lock is held elsewhere (the command line
// running the same job) waits, and runs for real once that run has ended.
#include "scheduler/JobRunStarter.h"
#include "base/AppState.h"
#include "base/Clock.h"
#include "events/EventsLog.h"
#include "jobs/JobCatalogue.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "platform/desktop/Elevation.h"
#include "platform/desktop/PowerControl.h"
#include "platform/desktop/SleepInhibitor.h"
#include "platform/process/JobRunLock.h"
#include "scheduler/Scheduler.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QThread>

namespace {

// Stands in for the sleep inhibitor, elevation and power control that the scheduler takes. A tick
// therefore holds no sleep lock, starts no elevated process and powers nothing off. Each override
// does nothing, and the two that return a value report false.
class TNoSystem : public TSleepInhibitor, public TElevation, public TPowerControl
{
public:
    void requestBusy() override {}
    void requestIdle() override {}
    bool StartElevated(const QStringList&) override { return false; }
    bool PowerOffComputer() override { return false; }
};

// Polls every 10 ms because the run goes on away from the test thread. Returns false once msecs
// (30 s by default) have passed with the job still busy, so a run that hangs fails the assertion
// rather than hanging the test.
bool waitIdle(const TJob& job, int msecs = 30000)
{
    QDeadlineTimer deadline(msecs);
    while (!job.isIdle()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

TEST(JobRunStarterTest, JobRunningElsewhereWaitsAndRunsWhenItHasEnded)
{
    // The options are reset here and again at the end, so the log limit and folders set for this
    // test do not carry over into other tests.
    GlobalOptions = TOptions();
    GlobalOptions.Logging.MaxNumberOfLinesInEventsLog = 50;
    GlobalOptions.General.PathForTempFiles = TestEnvironment::makeFolder("temp");
    GlobalOptions.Logging.PathForLogFiles = TestEnvironment::makeFolder("logs");
    // Set for the length of this test and stored back as false at its end.
    ElevatedInstance.store(true);
    const QString source = TestEnvironment::makeFolder("source");
    const QString destination = TestEnvironment::makeFolder("destination");
    TestEnvironment::writeFile(source + "/notes.txt", "notes\n");

    TJobCatalogue jobs;
    auto created = std::make_unique<TJob_FilesAndFolders>("Notes");
    created->Settings.Sources.List = {source + "/*"};
    created->Settings.Backup.BackupType = btSync;
    created->DestinationPath = destination;
    TJob_FilesAndFolders& job = *created;
    jobs.append(std::move(created));
    TJobRunStarter runs;
    TNoSystem system;
    TScheduler scheduler(jobs, runs, system, system, system);

    // Taking the job's run lock under its folded name plays the other process that is already
    // running "Notes".
    TJobRunLock elsewhere(FoldJobName("Notes"));
    ASSERT_TRUE(elsewhere.tryLock());
    job.JobStatus.store(jsWaiting);
    // Two ticks with the lock held must leave the job waiting and record no start time, so the
    // starter neither ran it nor dropped it.
    scheduler.TimerSchedulerTimer();
    EXPECT_EQ(job.JobStatus.load(), jsWaiting);
    scheduler.TimerSchedulerTimer();
    EXPECT_EQ(job.JobStatus.load(), jsWaiting);
    EXPECT_EQ(job.LastJobResult.StartTime.load(), 0);

    elsewhere.unlock();
    // With the lock released, a single tick must take the job out of waiting.
    scheduler.TimerSchedulerTimer();
    EXPECT_NE(job.JobStatus.load(), jsWaiting);
    ASSERT_TRUE(waitIdle(job));
    EXPECT_GT(job.LastJobResult.EndTime.load(), 0);
    EXPECT_EQ(job.LastJobResult.ErrorsCount.load(), 0);
    // The panel lines are read after one more tick. Each message must appear exactly once, so the
    // ticks that waited logged no start.
    scheduler.TimerSchedulerTimer();
    const QStringList lines = scheduler.EventsPanel.Lines;
    EXPECT_EQ(lines.filter("Starting the \"Notes\" backup.").size(), 1) << qPrintable(lines.join('\n'));
    EXPECT_EQ(lines.filter("Backup job \"Notes\" is finished.").size(), 1) << qPrintable(lines.join('\n'));
    GlobalOptions = TOptions();
    ElevatedInstance.store(false);
}

} // namespace
