#pragma once
// Work off the window thread: reading a storage or a share while the windows keep painting. Two forms
// of one idea: wait for the work with the windows painting, or go on and get its result later.
#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <functional>
#include <thread>

// Runs `work` on a helper thread and returns when it is done; meanwhile the window thread keeps
// painting (user input waits).
void RunWhilePainting(const std::function<void()>& work);

// Runs `work` on a helper thread and returns at once; `done` gets its result on the window thread,
// unless `owner` has gone by then.
template <class Result, class Owner>
void RunThenCallback(Owner* owner, std::function<Result()> work, std::function<void(const Result&)> done)
{
    const QPointer<Owner> guard(owner);
    std::thread([guard, work = std::move(work), done = std::move(done)] {
        const Result result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, result] {
                if (guard)
                    done(result);
            },
            Qt::QueuedConnection);
    }).detach();
}
