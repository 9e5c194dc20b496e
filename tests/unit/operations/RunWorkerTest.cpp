// The worker thread of a backup run: the run lock is held while it runs, and an error that escapes the
// run ends it as failed instead of ending the program.
#include "events/EventsLog.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "operations/RunLifecycle.h"
#include "platform/process/JobRunLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

// Polls the job's status every 10 ms, up to 500 times or about five seconds, and reports whether
// it reached jsNone. A run that never ends makes this return false instead of hanging the test.
bool waitUntilIdle(const TJob& job)
{
    for (int i = 0; i < 500 && job.JobStatus.load() != jsNone; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return job.JobStatus.load() == jsNone;
}

} // namespace

TEST(RunWorker, AnEscapingErrorEndsTheRunAsFailedAndFreesTheJob)
{
    TJob_FilesAndFolders job(QStringLiteral("Worker job"));
    // Drains earlier events so that the count below sees only this run's.
    EventsQueue().takeAll();
    auto lock = std::make_unique<TJobRunLock>(QStringLiteral("worker job"));
    // The lock must already be held when the worker receives it; from then on the worker, not this
    // scope, owns it.
    ASSERT_TRUE(lock->tryLock());
    BeginBackupRun(job);
    // The run body throws at once. The worker must catch the error, count one error, set an end
    // time and let the lock go.
    StartRunWorker(job, std::move(lock),
                   [](const std::function<void()>&) { throw std::runtime_error("the disk is on fire"); });
    ASSERT_TRUE(waitUntilIdle(job));
    EXPECT_EQ(job.LastJobResult.ErrorsCount.load(), 1);
    EXPECT_NE(job.LastJobResult.EndTime.load(), 0);
    const QStringList events = EventsQueue().takeAll();
    ASSERT_EQ(events.size(), 2);
    EXPECT_TRUE(
        events[1].endsWith(QStringLiteral("Error occured in job \"Worker job\": the disk is on fire")))
        << events[1].toStdString();
    // A fresh lock of the same name succeeds only if the failed run released its own.
    TJobRunLock again(QStringLiteral("worker job"));
    EXPECT_TRUE(again.tryLock()) << "the run lock went with the failed run";
}

TEST(RunWorker, TheLockIsHeldUntilTheRunLetsItGo)
{
    TJob_FilesAndFolders job(QStringLiteral("Worker job 2"));
    auto lock = std::make_unique<TJobRunLock>(QStringLiteral("worker job 2"));
    ASSERT_TRUE(lock->tryLock());
    // Atomic because the run body writes it on the worker thread while the test thread reads it.
    std::atomic<bool> heldDuringRun{false};
    BeginBackupRun(job);
    StartRunWorker(job, std::move(lock), [&](const std::function<void()>& releaseLock) {
        // While the body runs, a second lock of the same name must fail to lock.
        TJobRunLock other(QStringLiteral("worker job 2"));
        heldDuringRun = !other.tryLock();
        releaseLock();
        // The body sets jsNone itself, and waitUntilIdle waits for that value.
        job.JobStatus = jsNone;
    });
    ASSERT_TRUE(waitUntilIdle(job));
    EXPECT_TRUE(heldDuringRun.load());
    EXPECT_EQ(job.LastJobResult.ErrorsCount.load(), 0);
}
