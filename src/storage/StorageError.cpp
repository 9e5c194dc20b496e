/*
 * Turns errno values into the program's error texts, and writes the failures that the file system
 * collected for deferred work to the job's run log, one line for each failure.
 */
#include "storage/StorageError.h"

#include "jobs/uJob.h"
#include "logs/RunLog.h"
#include "platform/fs/FileSystem.h"

#include <cstring>

QString SystemErrorDescription(int error)
{
    char buffer[256];
    // The GNU variant: returns a pointer to the text, which may or may not be the buffer.
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

// With a job, the format is translated before the code goes in, so a translation must keep "%d".
// The result has two lines: the coded line, then the system's description.
QString SystemErrorText(int error, const TJob* job)
{
    const QString format = QStringLiteral("System Error.  Code: %d.");
    QString text = job ? job->Translate(format) : format;
    text.replace(QStringLiteral("%d"), QString::number(error));
    return text + '\n' + SystemErrorDescription(error);
}

QString WithoutLineBreaks(const QString& text)
{
    QString result = text;
    result.remove(QStringLiteral("\r\n"));
    // Windows line ends are removed as pairs first, then lone ones. The parts join with nothing
    // between them, so the description follows the coded line's last period directly.
    result.remove('\n');
    return result;
}

void LogDeferredFailures(TJob& job, TFileSystem& fileSystem, bool finish)
{
    // Finishing first lets pending deferred work end and add its failures before they are taken.
    if (finish)
        fileSystem.finishDeferred();
    const QList<TDeferredFailure> failures = fileSystem.takeDeferredFailures();
    for (const TDeferredFailure& failure : failures)
        LogError(job, WithoutLineBreaks(SystemErrorText(failure.error, &job)) + ' ' + failure.path);
}
