/*
 * Parses the drive image options that create and edit share into a TCliImageOptions and writes
 * them into a TJob_DriveImage; RunCreateImageJob ties them to the common create options. The
 * create parser passes each argument it does not know to take(), which either consumes an option
 * with its value or declines it. The job is built only after parsing and validation pass, and only
 * then does apply() write the options into it.
 */
#include "cli/CliImageCommands.h"

#include "cli/CliContext.h"
#include "cli/CliCreateOptions.h"
#include "jobs/uJob_DriveImage.h"

#include <QDir>

#include <memory>

bool TCliImageOptions::take(const QStringList& args, qsizetype& i, QString& problem)
{
    const QString& arg = args.at(i);
    // --no-keep-versions takes no value, so it is checked before the value count below. It is
    // recognised only when editing. A repeat, or use together with --keep-versions, sets the
    // problem but still consumes the switch.
    if (editing && arg == QLatin1String("--no-keep-versions")) {
        if (!keepVersions.isNull() || noKeepVersions)
            problem = QStringLiteral("give either --keep-versions or --no-keep-versions, once");
        noKeepVersions = true;
        return true;
    }
    // Every other option here needs a value. If args[i] is the last argument, false is returned as
    // for an unknown option.
    if (i + 1 >= args.size())
        return false;
    if (arg == QLatin1String("--volume")) {
        const QString volume = args.at(++i);
        if (!volumes)
            volumes = QStringList();
        // Absolute paths are normalised, e.g. /dev//sda/ becomes /dev/sda. Other forms are kept as
        // typed. Each --volume appends, so together they replace the job's list.
        volumes->append(volume.startsWith('/') ? QDir::cleanPath(volume) : volume);
        return true;
    }
    // A second --keep-versions is not consumed here. It returns false, just as an unknown option
    // would.
    if (arg != QLatin1String("--keep-versions") || !keepVersions.isNull())
        return false;
    if (noKeepVersions)
        problem = QStringLiteral("give either --keep-versions or --no-keep-versions, once");
    keepVersions = args.at(++i);
    // The value is stored before it is checked, so i has moved past it in either case. "0" parses
    // but is refused, and "x" does not parse.
    bool number = false;
    // Keeping no version at all would delete the image a run has just made.
    if (keepVersions.toInt(&number) < 1 || !number)
        problem = QStringLiteral("--keep-versions takes a number of 1 or more");
    return true;
}

void TCliImageOptions::apply(TJob_DriveImage& job) const
{
    if (volumes)
        job.Settings.SourceDrivesList = *volumes;
    // A number turns autoclean on and is stored in normalised form, e.g. "007" becomes "7".
    if (!keepVersions.isNull()) {
        job.Settings.AutocleanOldBackups = true;
        job.Settings.NumberOfBackupVersionsToKeep = QString::number(keepVersions.toInt());
    }
    // This runs after the number, so when both options were given, autoclean ends up off.
    if (noKeepVersions)
        job.Settings.AutocleanOldBackups = false;
    // This is set on every apply, in create and edit alike, whatever options were given.
    job.NewSubfolderIsCreatedForEachBackup = true;
}

namespace CliImageCommands {

bool IsImageCreate(const QStringList& args)
{
    // Only the first --kind counts. A --kind given last, or with any other value, means a files
    // job.
    const qsizetype at = args.indexOf(QStringLiteral("--kind"));
    return at >= 0 && at + 1 < args.size() && args.at(at + 1) == QStringLiteral("image");
}

int RunCreateImageJob(TCliContext& cli, const QStringList& args)
{
    TCliCreateOptions create(cli, QStringLiteral("image"));
    TCliImageOptions image(false);
    const auto imageOption = [&](const QStringList& list, qsizetype& i, QString& problem) {
        return image.take(list, i, problem);
    };
    if (!create.parse(args, imageOption) ||
        !create.validate(image.volumesGiven(), QStringLiteral("a drive image job needs a name, --dest and at "
                                                              "least one --volume")))
        return TCliContext::kUsage;

    auto job = std::make_unique<TJob_DriveImage>(create.name());
    image.apply(*job);
    return create.add(std::move(job),
                      QStringLiteral("Drive image job \"%1\" is created.").arg(create.name()));
}

} // namespace CliImageCommands
