/*
 * Reads the files-and-folders options of create and edit into optional fields, so that only what
 * was given is written into a job. It also holds the helpers that turn a settings check into
 * command-line text. Source paths are put into their stored form while parsing. apply() first puts
 * in a --source replacement, then removes, then adds, and a removal that matches no entry refuses
 * the change. Last, apply() sets whether each backup gets a new subfolder, based on the resulting
 * backup type.
 */
#include "cli/CliFilesOptions.h"

#include "cli/CliContext.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A source as the job stores it: a folder as its path followed by "/*", a file as its path.
bool sourceEntry(const QString& given, QString& entry, QString& problem)
{
    const bool markedFolder = given.endsWith(QLatin1String("/*")) || given == QLatin1String("*");
    QString path = markedFolder ? given.chopped(given == QLatin1String("*") ? 1 : 2) : given;
    if (path.isEmpty() && markedFolder)
        path = QStringLiteral("/");
    path = QDir::cleanPath(QDir(path).absolutePath());
    const QFileInfo info(path);
    if (markedFolder || info.isDir()) {
        entry = (path == QLatin1String("/") ? QString() : path) + QStringLiteral("/*");
        return true;
    }
    if (info.isFile()) {
        entry = path;
        return true;
    }
    // An unmarked path that is neither a folder nor a file is refused.
    problem = QStringLiteral("the source does not exist: %1 (write a folder as %1/* to add it while it is "
                             "missing)")
                  .arg(path);
    return false;
}

// The path a source to remove names, as the job's entries are compared: absolute, without "/*".
QString removedPath(const QString& given)
{
    QString path = given;
    if (path.endsWith(QLatin1String("/*")))
        path.chop(2);
    return path.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(QDir(path).absolutePath());
}

bool readCount(const QString& text, std::optional<qint32>& value)
{
    bool ok = false;
    const qint32 number = text.toInt(&ok);
    // The value is set even when the text is refused; the caller then sets a problem, which ends
    // the parse.
    value = number;
    return ok && number >= 0;
}

} // namespace

QString CheckMessageText(const TSettingsCheck& check)
{
    QString text = check.Message;
    // Check messages break lines with CR LF; the terminal gets LF only.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

bool CheckSourcesOf(TCliContext& cli, TJob_FilesAndFolders& job, QString& problem)
{
    TSourceSettings& sources = job.Settings.Sources;
    const TSettingsCheck check = CheckFilesSources(sources.List, sources.FilterType, sources.Extensions);
    if (check.Refused()) {
        problem = CheckMessageText(check);
        return false;
    }
    // A check that is not refused but has a code other than ccPassed is printed as a warning, and
    // the sources are kept.
    if (check.Code != ccPassed)
        cli.err << CheckMessageText(check) << "\n";
    return true;
}

void TCliFilesOptions::takeSources(const QStringList& args, qsizetype& i, QString& problem, QStringList& into,
                                   bool toRemove)
{
    const QString option = args.at(i);
    // At least one value is needed. The values run up to the next argument that starts with "--",
    // so "--source a b --dest x" takes a and b.
    if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--")))
        problem = option + QStringLiteral(" needs a path");
    while (problem.isEmpty() && i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--"))) {
        const QString& given = args.at(++i);
        if (toRemove) {
            into.append(removedPath(given));
            continue;
        }
        QString entry;
        // The loop stops at the first refused source. Duplicate additions are dropped, while paths
        // to remove are kept as given.
        if (sourceEntry(given, entry, problem) && !into.contains(entry))
            into.append(entry);
    }
}

bool TCliFilesOptions::take(const QStringList& args, qsizetype& i, QString& problem)
{
    const QString& arg = args.at(i);
    bool taken = true;
    if (arg == QLatin1String("--source")) {
        // A second --source adds to the same list rather than starting a new one.
        if (!sources)
            sources = QStringList();
        takeSources(args, i, problem, *sources, false);
    } else if (editing && arg == QLatin1String("--add-source")) {
        takeSources(args, i, problem, added, false);
    } else if (editing && arg == QLatin1String("--remove-source")) {
        takeSources(args, i, problem, removed, true);
    } else if (arg == QLatin1String("--remove-before")) {
        removeBefore = true;
    } else if (editing && arg == QLatin1String("--no-remove-before")) {
        removeBefore = false;
    } else if (editing && arg == QLatin1String("--no-filter")) {
        // Only one filter choice may be given; a second one sets a problem.
        if (filter)
            problem = QStringLiteral("give one of --include, --exclude and --no-filter, once");
        filter = ftNoFilters;
    } else if (i + 1 >= args.size()) {
        taken = false;
    } else if (arg == QLatin1String("--type")) {
        const QString type = args.at(++i);
        if (type == QLatin1String("mirror"))
            backupType = btSync;
        else if (type == QLatin1String("full"))
            backupType = btFull;
        else if (type == QLatin1String("incremental"))
            backupType = btInc;
        else
            problem = QStringLiteral("--type is mirror, full or incremental");
    } else if (arg == QLatin1String("--full-every")) {
        if (!readCount(args.at(++i), fullEvery))
            problem = QStringLiteral("--full-every takes a number of 0 or more");
    } else if (arg == QLatin1String("--keep-full")) {
        if (!readCount(args.at(++i), keepFull))
            problem = QStringLiteral("--keep-full takes a number of 0 or more");
    } else if (arg == QLatin1String("--include") || arg == QLatin1String("--exclude")) {
        if (filter)
            problem = editing ? QStringLiteral("give one of --include, --exclude and --no-filter, once")
                              : QStringLiteral("give either --include or --exclude, once");
        filter = arg == QLatin1String("--include") ? ftIncludeOnly : ftExclude;
        // Checked and brought into the stored form with the other sources checks.
        extensions = args.at(++i);
    } else {
        taken = false;
    }
    anyGiven = anyGiven || taken;
    return taken;
}

bool TCliFilesOptions::apply(TJob_FilesAndFolders& job, QString& problem) const
{
    TFilesAndFoldersSettings& settings = job.Settings;
    // A --source list replaces the job's sources before the removals and additions are applied to
    // it.
    if (sources)
        settings.Sources.List = *sources;
    for (const QString& path : removed) {
        const auto before = settings.Sources.List.size();
        // Every entry whose path matches is removed; a path that matches no entry refuses the
        // whole change.
        settings.Sources.List.removeIf(
            [&path](const QString& entry) { return SourceEntryPath(entry) == path; });
        if (settings.Sources.List.size() == before) {
            problem = QStringLiteral("%1 is not a source of the job").arg(path);
            return false;
        }
    }
    // Additions skip entries the job already has.
    for (const QString& entry : added) {
        if (!settings.Sources.List.contains(entry))
            settings.Sources.List.append(entry);
    }
    if (filter)
        settings.Sources.FilterType = *filter;
    if (extensions)
        settings.Sources.Extensions = *extensions;
    if (backupType)
        settings.Backup.BackupType = *backupType;
    if (fullEvery)
        settings.Backup.PerformFullBackup_EveryCopies = *fullEvery;
    if (keepFull)
        settings.Backup.NumberFullCopiesToKeep = *keepFull;
    if (removeBefore)
        settings.Backup.RemoveOldBackupsBeforeStartingNewBackup = *removeBefore;
    // Worked out from the resulting type every time: a mirror job makes no new subfolder per
    // backup, while full and incremental jobs do.
    job.NewSubfolderIsCreatedForEachBackup = settings.Backup.BackupType != btSync;
    return true;
}
