#pragma once
// The commands of zorvanbackup-cli that show the job catalogue: every job in a table, or all settings
// of one job.
#include <QStringList>

class TCliContext;

// list [--json]: name, kind, destination, schedule and last result of every job, in order.
int RunListCommand(TCliContext& cli, const QStringList& args);
// show NAME [--json]
int RunShowCommand(TCliContext& cli, const QStringList& args);
