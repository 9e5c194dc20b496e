/*
 * Holds the single table of commands that both the lookup and the help text read, so a row added
 * to kCommands can be found by name and appears in the help at the same time. FindCliCommand walks
 * the rows in table order and returns the first row whose name matches. CliHelpText joins each
 * row's help lines in that same order, then adds the help of the schedule options, the data folder
 * and the exit codes. Rows with empty help are other names for the row above them, so each command
 * is described only once.
 */
#include "cli/CliCommandTable.h"

#include "cli/CliCatalogueCommands.h"
#include "cli/CliContext.h"
#include "cli/CliEditCommand.h"
#include "cli/CliJobCommands.h"
#include "cli/CliListCommand.h"
#include "cli/CliRenameCommand.h"
#include "cli/CliRestoreCommands.h"
#include "cli/CliScheduleOptions.h"
#include "cli/CliSchedulerCommand.h"
#include "cli/CliVerifyCommand.h"

namespace {

// Ignores its arguments, so "help list" also prints the whole text; the help goes to standard
// output and the exit code is 0.
int runHelp(TCliContext& cli, const QStringList&)
{
    cli.out << CliHelpText();
    return TCliContext::kOk;
}

// The order of the rows is the order of the help text. The help columns line up because each
// command part plus its padding fills 24 characters, and each continuation line starts with 24
// spaces. Every non-empty help string ends with a newline, so the strings can simply be joined.
const TCliCommand kCommands[] = {
    {"list", RunListCommand,
     "  list [--json]         every backup job in order: name, kind, destination, schedule, last result\n"},
    {"show", RunShowCommand, "  show NAME [--json]    all settings of one job\n"},
    {"create", RunCreateCommand,
     "  create NAME [--kind files] --source PATH... --dest PATH [--type mirror|full|incremental]\n"
     "         [--full-every N] [--keep-full N] [--remove-before] [--include EXT;...|--exclude EXT;...]\n"
     "         [--user U --password-file FILE] [SCHEDULE OPTIONS]\n"
     "                        a files-and-folders job; a folder source is backed up with its contents\n"
     "  create NAME --kind image --dest PATH --volume V... [--keep-versions N]\n"
     "         [--user U --password-file FILE] [SCHEDULE OPTIONS]\n"
     "                        a drive image job of the volumes (mount points, devices or image files)\n"},
    {"backup", RunBackupCommand,
     "  backup NAME [--accept-new-destination]\n"
     "                        one backup of the job in the foreground; Ctrl-C cancels it. A run whose\n"
     "                        local destination is no longer on the drive of the earlier backups (a\n"
     "                        drive that is not mounted) is refused unless --accept-new-destination\n"
     "                        takes the new drive on purpose\n"},
    {"rename", RunRenameCommand,
     "  rename NAME NEW_NAME  the job, with its backup folder, the job file beside it and its logs\n"},
    {"remove", RunRemoveCommand,
     "  remove NAME [--with-backups]\n"
     "                        the job, and with --with-backups its backups on the storage\n"},
    {"edit", RunEditCommand,
     "  edit NAME OPTION...   changes only the settings given, with the options of create (but\n"
     "                        --kind) and the schedule options below; refused while the job\n"
     "                        runs (exit code 3). A files job also takes --add-source PATH...,\n"
     "                        --remove-source PATH..., --no-filter and --no-remove-before\n"
     "                        (--source replaces the sources); a drive image job takes\n"
     "                        --no-keep-versions (--volume replaces the volumes)\n"},
    {"points", RunPointsCommand,
     "  points NAME           the restore points of a job, with the index --point takes\n"},
    {"restore", RunRestoreCommand,
     "  restore NAME --to DIR [--point N|--latest] [--only PATH]... [--existing CHOICE]\n"
     "                        restores the job's sources into DIR (made when missing): the latest\n"
     "                        point unless --point is given; a mirror job takes no point; with\n"
     "                        --only, just those files and folders (paths as 'ls' shows them).\n"
     "                        A file in DIR newer than its restored copy: keep-both (default) keeps\n"
     "                        it as 'NAME (before restore TIME)', replace overwrites it, skip\n"
     "                        leaves it and restores nothing in its place\n"},
    {"verify", RunVerifyCommand,
     "  verify NAME [--point N|--all] [--read-data]\n"
     "                        checks that the files a restore point needs are on the storage with\n"
     "                        their recorded sizes; --read-data reads them again against their\n"
     "                        checksums. Exit 0 proven, 1 unverifiable, 2 problems, 3 not done\n"},
    {"ls", RunListPointCommand,
     "  ls NAME [--point N] [PATH]\n"
     "                        the files and folders of a restore point below PATH, with sizes and\n"
     "                        times\n"},
    {"import", RunImportCommand,
     "  import FILE.kxj       adds the job kept beside its backups, with its schedule disabled\n"},
    {"scheduler", RunSchedulerCommand,
     "  scheduler             starts scheduled jobs as the program does, in the foreground, until\n"
     "                        Ctrl-C or SIGTERM (running jobs are cancelled); exit code 75 when\n"
     "                        the program or another scheduler already schedules the jobs\n"},
    {"--help", runHelp, "  --help                this text\n"},
    {"-h", runHelp, ""},
    {"help", runHelp, ""},
};

} // namespace

// The comparison is exact and case-sensitive. The first row with the name wins, so a later row
// with the same name would never be found. An unknown word gives null.
const TCliCommand* FindCliCommand(const QString& name)
{
    for (const TCliCommand& command : kCommands)
        if (name == QLatin1String(command.Name))
            return &command;
    return nullptr;
}

QString CliHelpText()
{
    // The aliases add nothing to the text because their help strings are empty.
    QString text = QStringLiteral("Usage: zorvanbackup-cli COMMAND [OPTIONS]\n"
                                  "\n"
                                  "Commands:\n");
    for (const TCliCommand& command : kCommands)
        text += QLatin1String(command.Help);
    // A blank line separates the commands from the schedule options' help; the data folder and the
    // exit codes close the text.
    return text + "\n" + TCliScheduleOptions::help() +
           "\n"
           "Jobs are read from the program's data folder ($XDG_DATA_HOME/Zorvan Backup).\n"
           "Exit codes: 0 done, 1 finished with warnings, 2 finished with errors, 3 cancelled, not\n"
           "connected or the job is running, 64 wrong usage or unknown job.\n";
}
