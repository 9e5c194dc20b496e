#pragma once
// Notices changes that other programs made to the jobs list (a job created, removed or renamed on the
// command line, or by a second instance) and brings the catalogue in line at the next tick: new names are
// loaded from their job files, idle jobs whose names are gone leave the catalogue, and the order follows
// the list's.
#include <QDateTime>

#include <functional>

class TJobCatalogue;

class TJobsListWatch
{
public:
    // True when the catalogue changed. `mayDrop` false keeps every job in the catalogue for now (a
    // window holds one in an open dialog): the change is taken in at a later call.
    bool TakeChanges(TJobCatalogue& jobs, bool mayDrop);

private:
    struct TStamp
    {
        QDateTime Modified;
        QDateTime Changed; // the status change: each writer puts a new file in place
        qint64 Size = -1;
        bool operator==(const TStamp&) const = default;
    };
    static TStamp StampOfList();

    TStamp seen;
};
