#pragma once
// `zorvanbackup-cli edit NAME [OPTIONS]`: changes the settings given and nothing else, with the checks
// of the wizards, while no run of the job can start; the job file is replaced in one step.
#include <QStringList>

class TCliContext;

int RunEditCommand(TCliContext& cli, const QStringList& args);
