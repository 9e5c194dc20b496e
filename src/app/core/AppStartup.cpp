/*
 * Prepares the program at start: the application and shared data folders are made first, then
 * options, two flags from the window layout file, the translation, the temporary and log folders,
 * the process priority and the job catalogue follow. The order matters: the temporary and log
 * paths come from the options just loaded. Only a failed application or shared folder stops
 * preparation, with MustTerminate set. Later failures only add to ErrorMessages, which collects
 * one message per folder that could not be made.
 */
#include "app/core/AppStartup.h"

#include "app/core/DesktopSettings.h"
#include "base/AppState.h"
#include "events/EventsLog.h"
#include "i18n/Translate.h"
#include "i18n/TranslationFile.h"
#include "jobs/JobCatalogue.h"
#include "options/uOptions.h"
#include "platform/desktop/AskingUser.h"
#include "platform/desktop/Autorun.h"
#include "platform/desktop/StandardFolders.h"
#include "platform/process/ProcessPriority.h"

#include <QDir>
#include <QFile>

namespace {

const QString kRestartAdvice =
    QStringLiteral("Please make sure the directory is accessible, and restart the program.");

// Creates `path` with its parents when it is missing. Events and, on failure, the error message use
// the given texts. Returns false when the folder is missing and could not be created.
bool ensureFolder(const QString& path, const QString& createdText, const QString& failedText,
                  TStartupResult& result)
{
    // An existing folder yields no event and no message.
    if (QDir(path).exists())
        return true;
    if (MakePathForAskingUser(path)) {
        AddEvent(Translate(createdText) + ' ' + path);
        return true;
    }
    AddEvent(Translate(failedText) + ' ' + path);
    result.ErrorMessages.append(Translate(failedText) + path + QStringLiteral("\n\n") +
                                Translate(kRestartAdvice));
    return false;
}

} // namespace

QString TemporaryFolderName()
{
    // Spaces are removed from the title, so a title "Foo Bar" gives "FooBarTmp".
    return QStringLiteral(ZORVAN_APP_TITLE).remove(' ') + QStringLiteral("Tmp");
}

TStartupResult PrepareApplication(TJobCatalogue& catalogue, const TStartupSteps& steps)
{
    TStartupResult result;
    const QString appCreated = QStringLiteral("Application directory is created:");
    const QString appFailed = QStringLiteral("ERROR: Unable to create application directory:");
    // The `||` stops at the first failure: when the application folder cannot be made, the shared
    // folder is not tried.
    if (!ensureFolder(StandardFolders::applicationDataFolder(), appCreated, appFailed, result) ||
        !ensureFolder(StandardFolders::sharedDataFolder(), appCreated, appFailed, result)) {
        result.MustTerminate = true;
        // The global flag is set as well as the result, so code reading AppTerminating sees it
        // too.
        AppTerminating = true;
        return result;
    }

    if (!LoadOptions()) {
        if (steps.WriteAutorunWithDefaults) {
            SetDefaultOptions();
        } else {
            SetDefaultOptions(false);
            // Without autorun defaults, run-at-logon follows whether the autorun entry file
            // exists.
            GlobalOptions.General.RunProgramAtLogon = QFile::exists(AutorunEntryPath());
        }
    }
    // These two flags come from the window layout file and override whatever the options file
    // held.
    GlobalOptions.Processing.VerifyCopiesAfterBackup = LoadVerifyCopiesAfterBackup();
    GlobalOptions.General.CheckForNewVersionAtStart = LoadCheckForNewVersionAtStart();
    LoadTranslationFile(TranslationFilePath(), GlobalOptions.Language);

    // The results are ignored: a missing temporary or log folder does not stop start-up.
    ensureFolder(GlobalOptions.General.PathForTempFiles, QStringLiteral("Temporary directory is created:"),
                 QStringLiteral("ERROR: Unable to create temporary directory:"), result);
    ensureFolder(GlobalOptions.Logging.PathForLogFiles, QStringLiteral("Log directory is created:"),
                 QStringLiteral("ERROR: Unable to create log directory:"), result);

    if (steps.ApplyPriority)
        ApplyProcessPriority(GlobalOptions.General.ProcessPriority);

    // JobsLoaded is returned either way; only success adds an event.
    result.JobsLoaded = catalogue.LoadJobsListAndJobs();
    if (result.JobsLoaded)
        AddEvent(Translate(QStringLiteral("Backup jobs are loaded.")));
    return result;
}
