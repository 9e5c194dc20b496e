/*
 * Keeps the jobs in memory in their display order and mirrors their names into the jobs list file.
 * Every write of that file goes through updateJobsList, which takes a lock file, rereads the list
 * from disk, applies one edit and writes the whole list back, so an edit made through one
 * catalogue does not overwrite one made through another. Job lookups compare names after
 * FoldJobName. loadJob builds each job from its own file, by the kind recorded there.
 */
#include "jobs/JobCatalogue.h"

#include "base/Placeholders.h"
#include "events/EventsLog.h"
#include "i18n/Translate.h"
#include "jobs/JobFiles.h"
#include "jobs/uJob_DriveImage.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "platform/desktop/AskingUser.h"
#include "platform/desktop/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>

QString JobsListFilePath()
{
    return StandardFolders::applicationDataFolder() + QStringLiteral("/jobslist.obl");
}

namespace {
// A writer holds the lock for the few milliseconds of one read and write.
constexpr int kListLockWaitMs = 10000;

// The names of the list file, in order; false when it is missing or cannot be read.
bool readJobsList(QStringList& names)
{
    names.clear();
    QFile file(JobsListFilePath());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError)
        return false;
    // A leading byte order mark, as writeJobsList puts there, would otherwise become part of the
    // first name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines ended by LF or by CR LF are both accepted. Empty lines, including the one after the
    // final CR LF, are skipped.
    for (QString name : text.split('\n')) {
        if (name.endsWith('\r'))
            name.chop(1);
        if (!name.isEmpty())
            names.append(name);
    }
    return true;
}

bool writeJobsList(const QStringList& names)
{
    QByteArray content("\xEF\xBB\xBF");
    for (const QString& name : names)
        content += name.toUtf8() + "\r\n";
    // QSaveFile writes to a temporary file and replaces the list only on commit, so a failed write
    // leaves the old list in place.
    QSaveFile file(JobsListFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        return false;
    GiveToAskingUser(JobsListFilePath());
    return true;
}

// Reads the list, lets `change` edit it and writes it back, all under the list's lock.
bool updateJobsList(const std::function<void(QStringList&)>& change)
{
    // The folder must exist before the lock file can be created in it.
    QDir().mkpath(StandardFolders::applicationDataFolder());
    QLockFile lock(JobsListFilePath() + QStringLiteral(".lock"));
    // Waits up to 10 s for another writer. On timeout nothing is read or written, and the caller
    // gets false.
    if (!lock.tryLock(kListLockWaitMs))
        return false;
    QStringList names;
    // A missing or unreadable list counts as empty here, so the first save creates the file.
    readJobsList(names);
    change(names);
    return writeJobsList(names);
}

qsizetype indexOfFolded(const QStringList& names, const QString& name)
{
    // Linear search; the first entry whose folded form matches is returned.
    const QString folded = FoldJobName(name);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (FoldJobName(names.at(i)) == folded)
            return i;
    }
    return -1;
}
} // namespace

QStringList TJobCatalogue::JobsListNames()
{
    QStringList names;
    readJobsList(names);
    return names;
}

bool TJobCatalogue::LoadJobsListAndJobs()
{
    QStringList names;
    if (!readJobsList(names))
        return false;
    for (const QString& name : std::as_const(names))
        loadJob(name);
    return true;
}

TJob* TJobCatalogue::loadJob(const QString& name)
{
    // A name that is not a valid job name has no job file of its own and must never reach a path
    // join: ".." or "../options" would name something outside the data folder.
    if (!IsValidJobName(name)) {
        AddEvent(Translate(QStringLiteral("The jobs list holds a name that cannot name a job; it is "
                                          "left out:")) +
                 QStringLiteral(" \"") + PrintableJobName(name) + '"');
        return nullptr;
    }
    if (indexOfName(name) >= 0)
        return nullptr;
    const QString path = LocalJobFilePath(name);
    std::unique_ptr<TJob> job = NewJobOfKind(GetJobFileKind(path), name);
    if (!job)
        return nullptr;
    // The job is kept in the catalogue whatever LoadLocalJobFile returns.
    job->LoadLocalJobFile(path);
    jobs.push_back(std::move(job));
    return jobs.back().get();
}

bool TJobCatalogue::SaveJobsList() const
{
    QStringList names;
    for (const auto& job : jobs)
        names.append(job->stJobName);
    return updateJobsList([&names](QStringList& list) { list = names; });
}

bool TJobCatalogue::SaveJobAdded(const QString& name) const
{
    return updateJobsList([&name](QStringList& list) {
        if (indexOfFolded(list, name) < 0)
            list.append(name);
    });
}

bool TJobCatalogue::SaveJobRemoved(const QString& name) const
{
    return updateJobsList([&name](QStringList& list) { list.removeAll(name); });
}

bool TJobCatalogue::SaveJobRenamed(const QString& oldName, const QString& newName) const
{
    return updateJobsList([&](QStringList& list) {
        // The old name is matched exactly. When it is not on disk, the new name is appended unless
        // a name equal after folding is already there.
        const qsizetype at = list.indexOf(oldName);
        if (at >= 0)
            list[at] = newName;
        else if (indexOfFolded(list, newName) < 0)
            list.append(newName);
    });
}

bool TJobCatalogue::SaveJobOrder() const
{
    return updateJobsList([this](QStringList& list) {
        // Example: disk list {A, X, B} and catalogue jobs [B, A] give [B, A], then X, so [B, A,
        // X]. Catalogue jobs missing from the disk list are not added.
        QStringList ordered;
        for (const auto& job : jobs) {
            if (list.contains(job->stJobName))
                ordered.append(job->stJobName);
        }
        for (const QString& name : std::as_const(list)) {
            if (!ordered.contains(name))
                ordered.append(name);
        }
        list = ordered;
    });
}

bool TJobCatalogue::IsSomeJobRunning() const
{
    return FirstRunningJob() != nullptr;
}

TJob* TJobCatalogue::FirstRunningJob() const
{
    for (const auto& job : jobs) {
        // JobStatus is read with one atomic load per job.
        const TJobStatus status = job->JobStatus.load();
        if (status == jsRunning || status == jsCancelling || status == jsPaused)
            return job.get();
    }
    return nullptr;
}

bool TJobCatalogue::FollowOrder(const QStringList& names)
{
    // A job's place is its index in `names`. Jobs not named get names.size(), one past the last
    // index, so they sort after every named one. Example: names {B, A} and jobs [A, C, B] give
    // places 1, 2, 0 and the order [B, A, C].
    const auto place = [&names](const std::unique_ptr<TJob>& job) {
        const qsizetype at = names.indexOf(job->stJobName);
        return at < 0 ? names.size() : at;
    };
    // Already in order: nothing moves and false tells the caller that no change happened.
    if (std::is_sorted(jobs.begin(), jobs.end(),
                       [&](const auto& a, const auto& b) { return place(a) < place(b); }))
        return false;
    // stable_sort keeps the existing relative order of jobs with equal places, which means of all
    // unnamed jobs.
    std::stable_sort(jobs.begin(), jobs.end(),
                     [&](const auto& a, const auto& b) { return place(a) < place(b); });
    return true;
}

bool TJobCatalogue::MoveUp(int index)
{
    // Index 0 has nothing above it, and count() is one past the last index.
    if (index <= 0 || index >= count())
        return false;
    std::swap(jobs[std::size_t(index)], jobs[std::size_t(index - 1)]);
    SaveJobOrder(); // a failure to save after a move is not reported
    return true;
}

bool TJobCatalogue::MoveDown(int index)
{
    // The last job, at count() - 1, cannot move down. An empty catalogue rejects every index.
    if (index < 0 || index >= count() - 1)
        return false;
    std::swap(jobs[std::size_t(index)], jobs[std::size_t(index + 1)]);
    SaveJobOrder();
    return true;
}

int TJobCatalogue::indexOfName(const QString& name) const
{
    const QString folded = FoldJobName(name);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (FoldJobName(jobs[i]->stJobName) == folded)
            return int(i);
    }
    return -1;
}

TJob* TJobCatalogue::findByName(const QString& name) const
{
    const int index = indexOfName(name);
    return index < 0 ? nullptr : at(index);
}

void TJobCatalogue::append(std::unique_ptr<TJob> job)
{
    jobs.push_back(std::move(job));
}

std::unique_ptr<TJob> TJobCatalogue::takeAt(int index)
{
    // jobs.at throws std::out_of_range on a bad index before anything is erased.
    auto job = std::move(jobs.at(std::size_t(index)));
    jobs.erase(jobs.begin() + index);
    return job;
}

TJobNameCheck CheckTypedJobName(const TJobCatalogue& catalogue, const QString& typed, const TJob* renamed)
{
    TJobNameCheck check;
    qsizetype first = 0;
    qsizetype end = typed.size();
    // Only the space character is trimmed; tabs and other blanks stay part of the name.
    while (first < end && typed.at(first) == ' ')
        ++first;
    while (end > first && typed.at(end - 1) == ' ')
        --end;
    check.Name = typed.mid(first, end - first);
    // Empty after trimming: Outcome stays ncNothingToDo and no message is set.
    if (check.Name.isEmpty())
        return check;
    check.ErrorMessage = JobNameRefusalMessage(JobNameProblem(check.Name));
    if (!check.ErrorMessage.isEmpty()) {
        check.Outcome = TJobNameCheck::ncRefused;
        return check;
    }
    // Exact match only. A rename that changes letter case alone falls through to indexOfName,
    // which finds the job's own name and refuses it.
    if (renamed && check.Name == renamed->stJobName)
        return check;
    if (catalogue.indexOfName(check.Name) >= 0) {
        check.Outcome = TJobNameCheck::ncRefused;
        // The message quotes the text as typed, blanks at either end included, not the trimmed
        // name.
        check.ErrorMessage = FillPlaceholders(
            Translate(QStringLiteral("Job \"%s\" already exists. Please specify another name.")), {typed});
        return check;
    }
    check.Outcome = TJobNameCheck::ncAccepted;
    return check;
}
