/*
 * Parses the verify arguments, finds the job and reads its restore points through
 * TCliPointsAccess, then runs VerifyPoint on each chosen point and prints a line per problem and a
 * summary per point. TVerifyFollower links Ctrl-C and SIGTERM to the job's
 * CancelCurrentFileOperation flag and, on a terminal, draws a progress line on the error stream
 * between the summaries. The exit code is the highest code of the verified points, and a cancelled
 * point ends the loop after its summary.
 */
#include "cli/CliVerifyCommand.h"

#include "base/ByteSize.h"
#include "cli/CliContext.h"
#include "cli/CliPointsAccess.h"
#include "engine/PointVerification.h"
#include "platform/process/StopSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <memory>
#include <unistd.h>

namespace {

// The parsed command line; a later --point overrides an earlier one.
struct TVerifyArguments
{
    QString name;
    qint32 point = -1; // -1: the latest
    bool all = false;
    bool readData = false;
};

// Returns kOk or the code of usageError. A trailing "--point" with no value, a second name or an
// unknown option all end as "unexpected argument", because none of the earlier branches takes
// them.
int parseArguments(TCliContext& cli, const QStringList& args, TVerifyArguments& out)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == "--read-data") {
            out.readData = true;
        } else if (arg == "--all") {
            out.all = true;
        } else if (arg == "--point" && i + 1 < args.size()) {
            bool ok = false;
            // The pre-increment consumes the value, so "--point 3" uses two arguments and the loop
            // goes on after the 3.
            out.point = args.at(++i).toInt(&ok);
            if (!ok || out.point < 0)
                return cli.usageError(QStringLiteral("verify: --point takes a number: %1").arg(args.at(i)));
        } else if (out.name.isEmpty() && !arg.startsWith("--")) {
            out.name = arg;
        } else {
            return cli.usageError(QStringLiteral("verify: unexpected argument: %1").arg(arg));
        }
    }
    if (out.name.isEmpty())
        return cli.usageError(QStringLiteral("verify: a job name is required"));
    // out.point is at least 0 only when --point was given, because the default is -1.
    if (out.all && out.point >= 0)
        return cli.usageError(QStringLiteral("verify: --point and --all exclude each other"));
    return TCliContext::kOk;
}

const char* kindText(TVerifyProblemKind kind)
{
    switch (kind) {
    case TVerifyProblemKind::Missing:
        return "missing";
    case TVerifyProblemKind::WrongSize:
        return "wrong size";
    case TVerifyProblemKind::Damaged:
        return "damaged";
    case TVerifyProblemKind::Unreadable:
        return "unreadable";
    case TVerifyProblemKind::NoChecksum:
        return "no checksum recorded";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

void printResult(TCliContext& cli, const QString& label, const TVerifyResult& result)
{
    for (const TVerifyProblem& problem : result.Problems)
        cli.out << kindText(problem.Kind) << ": " << problem.Path << "\n";
    if (!result.ErrorText.isEmpty())
        cli.err << result.ErrorText << "\n";
    // Files without a checksum are counted apart from the problems. With 5 problems of which 2 are
    // NoChecksum, this prints "3 problems (...), 2 without a checksum".
    cli.out << label << ": " << result.FilesChecked << " files checked, "
            << qint64(result.Problems.size()) - result.count(TVerifyProblemKind::NoChecksum) << " problems ("
            << result.count(TVerifyProblemKind::Missing) << " missing, "
            << result.count(TVerifyProblemKind::WrongSize) << " wrong size, "
            << result.count(TVerifyProblemKind::Damaged) << " damaged, "
            << result.count(TVerifyProblemKind::Unreadable) << " unreadable), "
            << result.count(TVerifyProblemKind::NoChecksum) << " without a checksum, " << result.BytesRead
            << " bytes read" << (result.Cancelled ? ", cancelled" : "") << "\n";
    cli.out.flush();
    cli.err.flush();
}

// Ctrl-C and SIGTERM stop the verification between two files or chunks; on a terminal a live line on
// the error stream shows how much has been read (nothing of it reaches a pipe or a file).
class TVerifyFollower
{
public:
    // TStopSignals is made only when a QCoreApplication exists, because stopAsked pumps its
    // events; without one, stopAsked never reports a stop.
    explicit TVerifyFollower(QTextStream& err) : err(err)
    {
        if (QCoreApplication::instance())
            stop = std::make_unique<TStopSignals>();
    }
    ~TVerifyFollower() { clearLine(); }
    TVerifyFollower(const TVerifyFollower&) = delete;
    TVerifyFollower& operator=(const TVerifyFollower&) = delete;

    // Looks at the stop signals; once one came, every later call asks the verification to stop.
    bool stopAsked(TJob& job)
    {
        // After the first signal has been seen, the events are no longer processed and the answer
        // stays true.
        if (stop && !asked) {
            QCoreApplication::processEvents();
            asked = stop->received() != 0;
        }
        if (asked)
            job.CancelCurrentFileOperation = -1;
        return asked;
    }

    TVerifyProgress progress(TJob& job)
    {
        // Captures this and job by reference, so the follower and the job must outlive the
        // verification. The callback is throttled to one refresh per kRefreshMs, and due{0} makes
        // the first call refresh at once.
        return [this, &job](const QString& path, qint64 done, qint64 total) {
            if (asked)
                job.CancelCurrentFileOperation = -1;
            if (asked || !due.hasExpired())
                return;
            due.setRemainingTime(kRefreshMs);
            // Signals are polled here only on a refresh, so at most every 100 ms. When stderr is
            // not a terminal, polling still happens but no line is drawn.
            if (stopAsked(job) || !terminal)
                return;
            // With done 150 and total 1000 this shows "15% of ..."; qMin caps it at 100 if done
            // passes total. When total is 0, only the path is shown.
            QString line = total > 0 ? QStringLiteral("%1% of %2 read - %3")
                                           .arg(qMin<qint64>(100, done * 100 / total))
                                           .arg(FormatByteSize(total), path)
                                     : path;
            // A line of 79 or more characters becomes an ellipsis plus its last 77 characters, so
            // the end of the path stays visible within 78 columns.
            if (line.size() >= kWidth)
                line = QChar(0x2026) + line.right(kWidth - 2);
            clearLine();
            err << line;
            err.flush();
            shown = line.size();
        };
    }

    void clearLine()
    {
        if (shown > 0) {
            // Spaces overwrite the old text and the second carriage return puts the cursor back,
            // so the next line or summary starts in column 0.
            err << '\r' << QString(shown, ' ') << '\r';
            err.flush();
        }
        shown = 0;
    }

private:
    static constexpr int kRefreshMs = 100;
    static constexpr qsizetype kWidth = 79;
    QTextStream& err;
    std::unique_ptr<TStopSignals> stop;
    // Checked once, at construction.
    const bool terminal = isatty(STDERR_FILENO) == 1;
    bool asked = false;
    QDeadlineTimer due{0};
    qsizetype shown = 0;
};

} // namespace

int RunVerifyCommand(TCliContext& cli, const QStringList& args)
{
    TVerifyArguments parsed;
    if (const int code = parseArguments(cli, args, parsed); code != TCliContext::kOk)
        return code;
    TVerifyFollower follower(cli.err);
    TCliPointsAccess access(cli, QStringLiteral("verify"));
    int code = TCliContext::kOk;
    // The catalogs are read through the job's temporary folder, as the list of points is.
    if (!access.findJob(parsed.name, code) || !access.readPoints(code))
        return code;
    TJob_FilesAndFolders& job = access.job();
    const QStringList& points = access.points();
    // A btSync job has only the mirror at index 0, so choosePoint is skipped and --point and --all
    // have no effect.
    QList<qint32> chosen = {0};
    if (access.type() != btSync) {
        qint32 index = 0;
        // choosePoint still runs under --all (with point -1), so its failures end the command
        // before the list is replaced.
        if (!access.choosePoint(parsed.point, index, code))
            return code;
        chosen = {index};
        if (parsed.all) {
            chosen.clear();
            for (qint32 i = 0; i < points.size(); ++i)
                chosen.append(i);
        }
    }
    for (const qint32 index : chosen) {
        TVerifyResult result = VerifyPoint(job, points, index, parsed.readData, follower.progress(job));
        follower.clearLine();
        // A stop that came after the last file still ends the command as cancelled.
        if (follower.stopAsked(job))
            result.Cancelled = true;
        printResult(cli,
                    access.type() == btSync ? QStringLiteral("Mirror") : RestorePointLabel(points.at(index)),
                    result);
        // The worst code wins; for example a point giving 1 followed by a point giving 2 yields 2.
        code = std::max(code, result.exitCode());
        if (result.Cancelled) {
            cli.out << "Verification cancelled.\n";
            cli.out.flush();
            break;
        }
    }
    // Clears the -1 that a stop may have set, so the job does not stay flagged as cancelling after
    // the command.
    job.CancelCurrentFileOperation = 0;
    return code;
}
