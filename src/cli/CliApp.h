#pragma once
// The command-line front end: runs the command a command line names, writing to the given streams so
// that tests can read what a user would see.
#include "cli/CliContext.h"

#include <QStringList>
#include <QTextStream>

class CliApp
{
public:
    // The exit codes of every command, as CliApp::kOk and so on.
    using enum TCliContext::ExitCode;

    CliApp(QTextStream& out, QTextStream& err);
    int run(const QStringList& arguments);
    // The streams, the job catalogue and the shared messages the commands work with.
    TCliContext& context() { return cli; }

private:
    TCliContext cli;
};
