/*
 * Runs the options dialog on the global options, then applies what acts outside the options file.
 * The autorun and priority values are read before the dialog, so only values that really changed
 * reach the system. A failed autorun change is rolled back and reported. After every accepted
 * dialog the options file and two separately stored settings are written.
 */
#include "app/OptionsCommand.h"

#include "app/core/DesktopSettings.h"
#include "i18n/Translate.h"
#include "options/RunAtLogon.h"
#include "options/uOptions.h"
#include "platform/desktop/Autorun.h"
#include "platform/process/ProcessPriority.h"
#include "ui/dialogs/MessageDialog.h"
#include "ui/dialogs/TfrmOptions.h"

TOptionsCommand::TOptionsCommand(TfrmPassword& passwordDialog, QWidget* parent)
    : parent(parent), frmOptions(new TfrmOptions(passwordDialog, parent))
{
}

TOptionsCommand::~TOptionsCommand() = default;

void TOptionsCommand::ActionOptionsExecute()
{
    TGeneralOptions& general = GlobalOptions.General;
    const bool runAtLogon = general.RunProgramAtLogon;
    const qint32 priority = general.ProcessPriority;
    frmOptions->OptionsToControls(GlobalOptions);
    // A zero result leaves the global options as they were and saves nothing.
    if (frmOptions->ShowModalResult() == 0)
        return;
    frmOptions->ControlsToOptions(GlobalOptions);

    // Only a failed autorun change is undone, so the saved option keeps matching what the system
    // really does.
    if (general.RunProgramAtLogon != runAtLogon && !SetAutorun(general.RunProgramAtLogon)) {
        general.RunProgramAtLogon = runAtLogon;
        ShowMessageDialog(
            Translate(QStringLiteral("Unable to change the autorun option. Make sure you have the "
                                     "rights to create/remove files in the following folder:")) +
                QStringLiteral("\n\n") + AutorunFolder(),
            mtError, mbOK, 0, parent);
    }
    if (general.ProcessPriority != priority)
        ApplyProcessPriority(general.ProcessPriority);
    SaveOptions();
    SaveVerifyCopiesAfterBackup(GlobalOptions.Processing.VerifyCopiesAfterBackup);
    SaveCheckForNewVersionAtStart(GlobalOptions.General.CheckForNewVersionAtStart);
}
