/*
 * Gives tests that run a real job their shared setup and read-back. prepareRun fixes the clock,
 * empties the event queue, makes fresh source, destination, temp and log folders, and resets the
 * global options with destination retries turned off. runBackup starts the job, polls until it is
 * idle and advances the clock one minute, so consecutive runs get distinct times. Helpers then
 * read back the stored tree, the bookkeeping file beside the backup root and the log lines.
 * TearDown cancels a run still in progress before releasing the test clock.
 */
#include "support/JobRunFixture.h"

#include "base/Clock.h"
#include "events/EventsLog.h"
#include "options/uOptions.h"
#include "platform/desktop/StandardFolders.h"
#include "support/SmbDestination.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>

using namespace TestEnvironment;

// Static, so one server object is shared by every test in the process; UseSmbDestination receives
// it by reference.
std::unique_ptr<SmbServer> JobRunFixture::smb;

void JobRunFixture::prepareRun(const QDateTime& now, int logsPerJob)
{
    Clock::setTestTime(now);
    EventsQueue().takeAll();
    sourceRoot = makeFolder("source");
    destinationFolder = makeFolder("destination");
    QDir().mkpath(StandardFolders::applicationDataFolder());
    // Options are reset before single fields are set, so nothing carries over from an earlier
    // test.
    GlobalOptions = TOptions();
    GlobalOptions.General.PathForTempFiles = makeFolder("tempfiles") + "/ZorvanBackupTmp";
    logFolder = makeFolder("logs");
    GlobalOptions.Logging.PathForLogFiles = logFolder;
    GlobalOptions.Logging.MaxNumberOfLogsForEachJob = logsPerJob;
    GlobalOptions.Logging.MaxNumberOfLinesInHistory = 500;
    // Zero retries and zero wait mean an unavailable destination is not retried.
    GlobalOptions.Processing.IfDestinationNotAvailable_Retry_Times = 0;
    GlobalOptions.Processing.IfDestinationNotAvailable_Wait_Sec = 0;
    GlobalOptions.Processing.IfDestinationNotAvailable_Then = 0;
}

void JobRunFixture::TearDown()
{
    // A run left going by a failed assertion is cancelled and awaited before the clock is reset.
    if (runJob() && !runJob()->isIdle()) {
        runJob()->Cancel();
        waitUntilIdle();
    }
    Clock::resetTestTime();
}

bool JobRunFixture::useSmbDestination()
{
    return UseSmbDestination(smb, *runJob(), destinationFolder);
}

bool JobRunFixture::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    // Polls every 10 ms, e.g. up to 100 checks for 1000 ms. It checks once more after the timeout,
    // so a condition met at the last moment still counts.
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (condition())
            return true;
        QThread::msleep(10);
    }
    return condition();
}

void JobRunFixture::startBackup()
{
    ASSERT_TRUE(runJob()->isIdle());
    ASSERT_TRUE(startJobBackup());
}

void JobRunFixture::waitUntilIdle()
{
    ASSERT_TRUE(waitFor([this] { return runJob()->isIdle(); }, runTimeoutMs))
        << "the run did not end: status " << int(runJob()->JobStatus.load()) << "\n"
        << logLines().join(QLatin1Char('\n')).toStdString();
}

void JobRunFixture::runBackup()
{
    startBackup();
    // startBackup's ASSERT only returns from startBackup; this check avoids waiting on a run that
    // never started.
    if (HasFatalFailure())
        return;
    waitUntilIdle();
    // The next run then sees a later time, e.g. 21:05 and then 21:06.
    Clock::advanceTestTime(60 * 1000);
}

QString JobRunFixture::backupRoot() const
{
    return destinationFolder + '/' + runJob()->stJobName;
}

TRemoteBookkeeping JobRunFixture::storedBookkeeping() const
{
    TRemoteBookkeeping stored;
    TJob_FilesAndFolders reader("reader");
    // The bookkeeping file sits beside the backup root, named as the root with ".kxj" appended.
    EXPECT_TRUE(QFile::exists(backupRoot() + ".kxj"));
    reader.LoadRemoteJobFile(backupRoot() + ".kxj", false, stored);
    return stored;
}

QStringList JobRunFixture::treeOf(const QString& folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Strips the folder and its separator. Real directories (not symlinks) get a trailing '/',
        // so "a/" and "a" stay distinct.
        const QString rel = path.mid(folder.size() + 1);
        entries.append(it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? rel + '/' : rel);
    }
    entries.sort();
    return entries;
}

int JobRunFixture::logCount(const QString& text) const
{
    int count = 0;
    for (const QString& line : logLines())
        count += line.contains(text) ? 1 : 0;
    return count;
}

QString JobRunFixture::logLineWith(const QString& text) const
{
    const QStringList lines = logLines();
    // Searches from the end so the most recent matching line wins; returns empty when none
    // matches.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].contains(text))
            return lines[i];
    }
    return QString();
}
