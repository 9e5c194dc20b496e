/*
 * Starts an image tool command detached from this process and returns at once; false when the
 * variant's executable cannot be found. With variables the tool runs directly with them, otherwise
 * it runs through the elevation command.
 */
#include "driveimage/ElevatedToolCommand.h"

#include "driveimage/ImageToolCommandLine.h"
#include "platform/desktop/ElevationCommand.h"
#include "platform/process/ChildProcess.h"

namespace ElevatedToolCommand {

bool Start(const QString& variant, const QStringList& arguments, const QHash<QString, QString>& variables)
{
    const QString executable = ImageToolCommandLine::ToolExecutable(variant);
    if (executable.isEmpty())
        return false;
    if (!variables.isEmpty())
        return TChildProcess::StartDetached(executable, arguments, variables);
    // Elevated, with no variables given, the password variable is named so that this process's own
    // value never reaches the tool.
    const QStringList line = TElevationCommand(executable).commandLine(arguments);
    return TChildProcess::StartDetached(line.first(), line.mid(1), {},
                                        {QString::fromLatin1(ImageToolCommandLine::kPasswordVariable)});
}

} // namespace ElevatedToolCommand
