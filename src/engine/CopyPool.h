#pragma once
// The copy workers of a backup run: threads that make the run's copies (TBackupCopy) while its walk
// goes on. The walk hands copies over in its order and takes their results back in that order. A worker
// wakes the walk only when what the walk waits for has come: not after every copy. Large copies are made
// one at a time, in their order, while the other workers go on with the small ones.
#include "storage/BackupCopy.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The copy workers each backup run starts with from now on: 0 (the default) picks min(4, processors),
// 1 copies every file on the run's own thread. Each run reads it once, at its start.
void SetCopyWorkers(int workers);

class TFileSystem;

class TCopyPool
{
public:
    // Makes a worker's own session on the storage's share; empty for a local storage.
    using TShareSession = std::function<std::unique_ptr<TFileSystem>()>;

    TCopyPool(TJob& job, int workers, TShareSession shareSession = {});
    // Waits for the copies in progress; those not started are left undone.
    ~TCopyPool();
    TCopyPool(const TCopyPool&) = delete;
    TCopyPool& operator=(const TCopyPool&) = delete;

    void submit(std::shared_ptr<TBackupCopy> copy);
    bool isDone(const TBackupCopy& copy);
    void waitFor(const TBackupCopy& copy);
    // The copies submitted and not finished yet.
    int unfinished();
    // Waits until fewer than `count` copies are unfinished.
    void waitUntilUnfinishedBelow(int count);

    // The number of copy workers a run starts with (see SetCopyWorkers); 1 means none.
    static int workersForRun();

private:
    void work();
    // Under the mutex: the copy a worker may take next, if any.
    std::shared_ptr<TBackupCopy> takeNext();

    TJob& job;
    TShareSession shareSession;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<std::shared_ptr<TBackupCopy>> waiting;
    std::deque<std::shared_ptr<TBackupCopy>> waitingLarge;
    bool largeUnderWay = false;
    // Changed under the mutex; read without it by unfinished(), which the walk asks for every file.
    std::atomic<int> unfinishedCopies{0};
    // What the walk waits for, if it does: a copy, or fewer unfinished copies than this.
    const TBackupCopy* awaited = nullptr;
    int wakeBelow = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};
