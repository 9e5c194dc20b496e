#pragma once
// zorvanbackup-cli rename: a job's new name, given to its backup folder, files and logs as well.
#include <QStringList>

class TCliContext;

// rename NAME NEW_NAME
int RunRenameCommand(TCliContext& cli, const QStringList& args);
