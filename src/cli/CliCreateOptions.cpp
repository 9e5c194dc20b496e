/*
 * Parses and checks the options that create and edit share, then writes them into a job. The calls
 * go in this order: parse(), then validate() for a new job or validateEdit() for an existing one,
 * then applyTo(), which add() calls for a new job. validateDestination() sets network and reads
 * password, and applyTo() depends on both. An option that was not given stays a null QString,
 * which is how "not given" is told apart from "given empty". Each failing step prints a usage
 * error before it returns false.
 */
#include "cli/CliCreateOptions.h"

#include "base/DateTime.h"
#include "cli/CliContext.h"
#include "cli/CliFilesOptions.h"
#include "jobs/JobCatalogue.h"
#include "jobs/uJob.h"
#include "platform/smb/SmbPath.h"
#include "storage/DestinationIdentity.h"

#include <QDir>
#include <QFile>

namespace {

// The first line of `file` ("-": standard input).
bool readPassword(const QString& file, QString& password)
{
    QFile in;
    // The name "-" reads standard input; otherwise the comma expression sets the file name first
    // and then opens the file.
    const bool opened = file == QLatin1String("-") ? in.open(stdin, QIODevice::ReadOnly)
                                                   : (in.setFileName(file), in.open(QIODevice::ReadOnly));
    if (!opened)
        return false;
    // Only the first line is used, with its line endings stripped: a line "secret" followed by CR
    // LF gives "secret".
    password = QString::fromUtf8(in.readLine());
    while (password.endsWith('\n') || password.endsWith('\r'))
        password.chop(1);
    return true;
}

} // namespace

TCliCreateOptions::TCliCreateOptions(TCliContext& cli, const QString& kind, const QString& command)
    : cli(cli), kindWord(kind), commandWord(command)
{
}

int TCliCreateOptions::usage(const QString& problem)
{
    return cli.usageError(commandWord + QStringLiteral(": ") + problem);
}

// A single-valued option given twice is refused: which of the two was meant is anybody's guess.
bool TCliCreateOptions::takeValue(const QStringList& args, qsizetype& i, QString& value)
{
    // A missing value, or a second use of the same option, returns false, and parse() reports that
    // as an unexpected argument. For example, "--dest /a --dest /b" gives "create: unexpected
    // argument: --dest".
    if (i + 1 >= args.size() || !value.isNull())
        return false;
    value = args.at(++i);
    return true;
}

bool TCliCreateOptions::parse(const QStringList& args, const TKindOption& kindOption)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        bool taken = false;
        QString problem;
        // A --kind with no value after it falls through to the last branch and is reported as an
        // unexpected argument.
        if (arg == QLatin1String("--kind") && i + 1 < args.size()) {
            const QString& word = args.at(i + 1);
            // Any word other than files or image is refused at once. In edit, kindWord is empty,
            // so even a valid word is left untaken and is reported as unexpected.
            if (word != QLatin1String("files") && word != QLatin1String("image")) {
                usage(QStringLiteral("--kind is files or image"));
                return false;
            }
            // The other kind's word, or the kind given twice, is an unexpected argument.
            if (word == kindWord && !kindGiven) {
                kindGiven = taken = true;
                ++i;
            }
        } else if (arg == QLatin1String("--dest")) {
            taken = takeValue(args, i, destination);
        } else if (arg == QLatin1String("--user")) {
            taken = takeValue(args, i, user);
        } else if (arg == QLatin1String("--password-file")) {
            taken = takeValue(args, i, passwordFile);
        } else {
            // Schedule options are tried before the kind's options, and the kind's reader is not
            // called when a schedule option took the argument. A problem from either one ends the
            // parse.
            taken = schedule.take(args, i, problem) || kindOption(args, i, problem);
            if (!problem.isEmpty()) {
                usage(problem);
                return false;
            }
            // The first bare word that no option took becomes the job name. It does not count as
            // an option given, and a second bare word is unexpected.
            if (!taken && jobName.isNull() && !arg.startsWith(QLatin1String("--"))) {
                jobName = arg;
                continue;
            }
        }
        if (!taken) {
            usage(QStringLiteral("unexpected argument: %1").arg(arg));
            return false;
        }
        optionGiven = true;
    }
    return true;
}

bool TCliCreateOptions::validateDestination(bool storedNetwork, const QString& storedUser)
{
    // When --dest is not given, the stored kind of destination decides; for a new job, callers
    // pass false, which means local.
    network = destination.isNull() ? storedNetwork : IsSmbPath(destination);
    QString problem;
    if (!network && !user.isNull())
        problem = QStringLiteral("--user applies to network destinations only");
    else if (!passwordFile.isNull() && user.isEmpty() && (!user.isNull() || storedUser.isEmpty()))
        problem = QStringLiteral("--password-file goes with --user");
    else if (!passwordFile.isNull() && !readPassword(passwordFile, password))
        problem = QStringLiteral("cannot read the password file %1").arg(passwordFile);
    else if (network && !destination.isNull()) {
        const TSettingsCheck unc = CheckNetworkDestination(destination);
        // A network path that names no share is no more usable than one too short to name anything.
        if (unc.Refused())
            problem = CheckMessageText(unc);
        else if (!ParseSmbPath(destination).isValid())
            problem = CheckMessageText({ccBadUncPath, false, CheckNetworkDestination(QString()).Message});
    }
    if (!problem.isEmpty()) {
        usage(problem);
        return false;
    }
    // The stored form: network paths are normalised, and local paths are made absolute and
    // cleaned, so "b/../c" given from /home/u becomes /home/u/c.
    if (!destination.isNull())
        destination =
            network ? NormaliseSmbPath(destination) : QDir::cleanPath(QDir(destination).absolutePath());
    return true;
}

bool TCliCreateOptions::validate(bool kindComplete, const QString& required)
{
    QString problem;
    // isEmpty covers both a missing --dest and an empty one, so both get the required message.
    if (jobName.isNull() || destination.isEmpty() || !kindComplete)
        problem = required;
    else if (!IsValidJobName(jobName))
        problem = QStringLiteral("\"%1\" cannot name a job (not \".\" or \"..\", no control characters, no "
                                 "leading or trailing blanks, none of < > : \" / \\ | ? *)")
                      .arg(PrintableJobName(jobName));
    else if (!IsSmbPath(destination) && !user.isNull())
        problem = QStringLiteral("--user applies to network destinations only");
    else if (!user.isEmpty() && passwordFile.isNull())
        problem = QStringLiteral("--user needs --password-file");
    if (!problem.isEmpty()) {
        usage(problem);
        return false;
    }
    // A new job has no stored destination or user to fall back on.
    if (!validateDestination(false, QString()))
        return false;
    // The name clash is checked last, after every option has passed.
    if (cli.catalogue().indexOfName(jobName) >= 0) {
        usage(QStringLiteral("a job named \"%1\" exists already").arg(jobName));
        return false;
    }
    return true;
}

bool TCliCreateOptions::validateEdit(const TJob& job)
{
    // An empty --dest is refused here; validate() catches it through destination.isEmpty()
    // instead.
    if (destination.isEmpty() && !destination.isNull()) {
        usage(QStringLiteral("--dest needs a path"));
        return false;
    }
    return validateDestination(job.DestinationType == dtNetwork, job.Destination_NetworkUsername);
}

bool TCliCreateOptions::applyTo(TJob& job)
{
    if (!destination.isNull()) {
        // Any destination that is not a network path is stored as dtExternalDevice.
        job.DestinationType = network ? dtNetwork : dtExternalDevice;
        job.DestinationPath = destination;
    }
    // Switching to a local destination keeps the stored network user and password, as the wizards do.
    if (!user.isNull())
        job.Destination_NetworkUsername = user;
    if (!passwordFile.isNull())
        job.Destination_NetworkPassword = password;
    // The destination and credentials are already in the job when the schedule is refused. Both
    // callers return before saving, so none of it reaches the job file.
    const TSettingsCheck check = schedule.apply(job.SchedulingSettings);
    if (check.Refused()) {
        usage(CheckMessageText(check));
        return false;
    }
    // Starts before this change do not count, as when a wizard writes its controls into the job.
    job.SchedulingSettings.LastModificationDateTime = Now();
    return true;
}

int TCliCreateOptions::add(std::unique_ptr<TJob> job, const QString& created)
{
    // Set before applyTo() writes the given schedule options.
    job->SchedulingSettings.RunJobAsSoonAsPossibleAfterAScheduledStartIsMissed = true;
    if (!applyTo(*job))
        return TCliContext::kUsage;
    // A failure is queued as an event by the job.
    if (!job->SaveLocalJobFile(LocalJobFilePath(job->stJobName))) {
        cli.printEvents();
        return TCliContext::kFinishedWithErrors;
    }
    // A drive remembered for an earlier job of this name is not this job's.
    ForgetDestinationIdentity(job->stJobName);
    TJobCatalogue& jobs = cli.catalogue();
    // The name is copied before the move, because the move leaves job empty.
    const QString name = job->stJobName;
    jobs.append(std::move(job));
    // When only the list save fails, the job file exists and the job is in the in-memory
    // catalogue; the exit code is 2.
    if (!jobs.SaveJobAdded(name)) {
        cli.err << "zorvanbackup-cli: unable to save the jobs list " << JobsListFilePath() << "\n";
        return TCliContext::kFinishedWithErrors;
    }
    cli.out << created << "\n";
    return TCliContext::kOk;
}
