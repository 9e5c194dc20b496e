/*
 * Runs the command named by the first argument with the rest. No arguments prints help and returns
 * kUsage, and an unknown name is a usage error.
 */
#include "cli/CliApp.h"

#include "cli/CliCommandTable.h"

CliApp::CliApp(QTextStream& out, QTextStream& err) : cli(out, err) {}

int CliApp::run(const QStringList& arguments)
{
    if (arguments.isEmpty()) {
        cli.out << CliHelpText();
        return kUsage;
    }
    const QString name = arguments.first();
    const TCliCommand* command = FindCliCommand(name);
    const int code = command ? command->Run(cli, arguments.mid(1))
                             : cli.usageError(QStringLiteral("unknown command: %1").arg(name));
    // Both streams are flushed before the code is returned.
    cli.out.flush();
    cli.err.flush();
    return code;
}
