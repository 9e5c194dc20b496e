#pragma once
// The commands of zorvanbackup-cli: the word a command line starts with, the function that runs the
// rest of it, and the command's lines of the help text.
#include <QString>
#include <QStringList>

class TCliContext;

struct TCliCommand
{
    const char* Name;
    int (*Run)(TCliContext& cli, const QStringList& args);
    const char* Help; // empty for another name of a command listed before it
};

// The command named `name`, or null.
const TCliCommand* FindCliCommand(const QString& name);
// The help text: every command in the table's order, the schedule options and the exit codes.
QString CliHelpText();
