/*
 * Runs a fixed number of threads that make a backup run's copies. Copies wait in two queues under
 * one mutex. A worker takes a large copy first whenever none is under way, which keeps large
 * copies to one at a time while the other workers handle small ones. A worker notifies `finished`
 * only when the walk waits for that copy, or when the unfinished count falls below the walk's
 * limit. The destructor sets stopping: workers finish the copy they hold, and queued copies are
 * left undone.
 */
#include "engine/CopyPool.h"

#include "i18n/RunLanguage.h"
#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<int> copyWorkers{0};
} // namespace

void SetCopyWorkers(int workers)
{
    // Negative values count as 0, which means the processor-based default.
    copyWorkers = std::max(workers, 0);
}

TCopyPool::TCopyPool(TJob& job, int workers, TShareSession shareSession)
    : job(job), shareSession(std::move(shareSession))
{
    for (int i = 0; i < workers; ++i)
        threads.emplace_back([this] { work(); });
}

TCopyPool::~TCopyPool()
{
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so a worker cannot check the predicate and then miss the notify.
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

int TCopyPool::workersForRun()
{
    if (const int workers = copyWorkers.load(); workers > 0)
        return workers;
    // For example, 8 processors give 4. If hardware_concurrency reports 0, the result is 1.
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

void TCopyPool::submit(std::shared_ptr<TBackupCopy> copy)
{
    {
        std::lock_guard lock(mutex);
        (copy->large ? waitingLarge : waiting).push_back(std::move(copy));
        // Counted at submit, so unfinished() includes queued copies as well as running ones.
        ++unfinishedCopies;
    }
    wake.notify_one();
}

bool TCopyPool::isDone(const TBackupCopy& copy)
{
    return copy.done.load(std::memory_order_acquire);
}

void TCopyPool::waitFor(const TBackupCopy& copy)
{
    std::unique_lock lock(mutex);
    // Lets the worker that finishes this copy know it must notify.
    awaited = &copy;
    finished.wait(lock, [&copy] { return copy.done.load(std::memory_order_acquire); });
    awaited = nullptr;
}

int TCopyPool::unfinished()
{
    return unfinishedCopies.load(std::memory_order_relaxed);
}

void TCopyPool::waitUntilUnfinishedBelow(int count)
{
    std::unique_lock lock(mutex);
    wakeBelow = count;
    // wakeBelow is published to the workers, which compare against it after each copy.
    finished.wait(lock, [this, count] { return unfinishedCopies < count; });
    wakeBelow = 0;
}

void TCopyPool::work()
{
    // Like the run's own thread, a worker writes its lines in the run's language.
    const TRunLanguageScope language(job.JobOptions.Language);
    // A share's session is made for the first copy: a run that copies nothing starts no helper.
    std::unique_ptr<TFileSystem> share;
    for (;;) {
        std::shared_ptr<TBackupCopy> copy;
        {
            std::unique_lock lock(mutex);
            // takeNext runs inside the predicate and fills copy. stopping is tested first, so once
            // it is set no further copy is taken.
            wake.wait(lock, [this, &copy] { return stopping || (copy = takeNext()); });
            if (stopping)
                return;
        }
        // Each worker makes its own session, once, on its first copy.
        if (shareSession && !share)
            share = shareSession();
        RunBackupCopy(job, *copy, share.get());
        bool wakeWalk;
        bool wakeWorker = false;
        {
            std::lock_guard lock(mutex);
            // Stored under the mutex, so a waiter's predicate cannot miss it. The release store
            // pairs with the acquire loads in isDone and waitFor.
            copy->done.store(true, std::memory_order_release);
            --unfinishedCopies;
            // For example, with wakeBelow 3, a count going from 3 to 2 wakes the walk; 0 disables
            // this.
            wakeWalk = awaited == copy.get() || unfinishedCopies < wakeBelow;
            if (copy->large) {
                largeUnderWay = false;
                // Workers may be asleep while a large copy waits behind the running one, so one of
                // them is woken now that it can start.
                wakeWorker = !waitingLarge.empty();
            }
        }
        // Notified after the lock is released.
        if (wakeWalk)
            finished.notify_one();
        if (wakeWorker)
            wake.notify_one();
    }
}

std::shared_ptr<TBackupCopy> TCopyPool::takeNext()
{
    // The next large copy first, so that it is under way early, unless one already is.
    std::deque<std::shared_ptr<TBackupCopy>>* from = nullptr;
    if (!largeUnderWay && !waitingLarge.empty()) {
        from = &waitingLarge;
        largeUnderWay = true;
    } else if (!waiting.empty()) {
        from = &waiting;
    } else {
        return nullptr;
    }
    std::shared_ptr<TBackupCopy> copy = std::move(from->front());
    from->pop_front();
    return copy;
}
