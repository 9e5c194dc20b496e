/*
 * Imports a job from a job file on the backup storage, local or SMB. The name comes from the file
 * name without its last four characters, and it is refused when the catalogue already has it or it
 * is not a valid job name. Otherwise the file is fetched into the temporary folder of a scratch
 * job of that name, read as the kind it declares and added to the catalogue. The result carries a
 * status, an error text and, on success, the added job.
 */
#include "operations/JobImport.h"

#include "events/EventsLog.h"
#include "i18n/Translate.h"
#include "jobs/JobCatalogue.h"
#include "jobs/JobFiles.h"
#include "jobs/JobPaths.h"
#include "logs/RunLog.h"
#include "platform/desktop/AskingUser.h"
#include "platform/fs/FileSystem.h"
#include "platform/smb/SmbPath.h"
#include "storage/DestinationIdentity.h"
#include "storage/StorageSteps.h"

#include <QFileInfo>

#include <memory>

namespace {
QString fillName(const QString& text, const QString& name)
{
    QString filled = text;
    // Only the first "%s" is filled; a text without one comes back unchanged.
    const qsizetype at = filled.indexOf(QLatin1String("%s"));
    if (at >= 0)
        filled.replace(at, 2, name);
    return filled;
}

// The loaded job, or null when the file cannot be read as the kind it announces.
std::unique_ptr<TJob> loadJob(int kind, const QString& name, const QString& file)
{
    try {
        std::unique_ptr<TJob> job = NewJobOfKind(kind, name);
        if (job)
            job->LoadRemoteJobFile(file, true);
        return job;
    } catch (const TJobFileError&) {
    }
    return nullptr;
}
} // namespace

QString ImportedJobName(const QString& path)
{
    // The last four characters, the ".kxj" extension, are dropped: a path ending in "Docs.kxj"
    // gives "Docs".
    return LastPathComponent(NormaliseSmbPath(path)).chopped(4);
}

TJobImportResult ImportJobFromStorage(TJobCatalogue& catalogue, const QString& path)
{
    TJobImportResult result;
    const QString errorText = QStringLiteral("Unable to open the job file from the backup storage.");
    // A local path given relative to the current folder is taken from there.
    const QString source = IsSmbPath(path) ? NormaliseSmbPath(path) : QFileInfo(path).absoluteFilePath();
    if (LastPathComponent(source).size() < 4) {
        result.Status = TJobImportResult::irNotOpened;
        result.ErrorMessage = Translate(errorText);
        return result;
    }
    const QString name = ImportedJobName(source);
    if (catalogue.indexOfName(name) >= 0) {
        result.Status = TJobImportResult::irNameRefused;
        result.ErrorMessage = fillName(
            Translate(QStringLiteral("Job \"%s\" already exists. Please specify another name.")), name);
        return result;
    }
    // The name comes from a file name, which may hold what a job name must not ("...kxj" gives "..").
    if (const TJobNameProblem problem = JobNameProblem(name); problem != jnNone) {
        result.Status = TJobImportResult::irNameRefused;
        result.ErrorMessage = JobNameRefusalMessage(problem);
        if (result.ErrorMessage.isEmpty())
            result.ErrorMessage = fillName(
                Translate(QStringLiteral("The file name does not make a valid job name: \"%s\".")), name);
        return result;
    }

    // The scratch job never joins the catalogue; it only supplies this name's temporary folder and
    // copy path, and DeleteTempFiles below removes both whichever branch is taken.
    TJob_FilesAndFolders scratch(name);
    scratch.OptionsToJobOptions();
    MakePathForAskingUser(JobTempFolder(scratch));
    const QString copy = JobTempRemoteJobFile(scratch);
    if (FetchFromStorage(scratch, source, copy, 0, true) != orSuccess) {
        result.ErrorMessage = Translate(errorText);
    } else if (const int kind = GetJobFileKind(copy); kind == 0) {
        result.Status = TJobImportResult::irUnknownKind;
    } else {
        std::unique_ptr<TJob> job = loadJob(kind, name, copy);
        if (!job) {
            result.ErrorMessage = Translate(errorText);
        } else {
            result.Status = TJobImportResult::irImported;
            AddEvent(fillName(Translate(QStringLiteral("Job is open: \"%s\".")), name));
            // Taken before the move: the catalogue then owns the job, and the pointer stays valid
            // while the catalogue keeps it.
            result.Job = job.get();
            // What was remembered about an earlier job of this name is not this job's.
            ForgetDestinationIdentity(name);
            catalogue.append(std::move(job));
            result.Job->SaveLocalJobFile(LocalJobFilePath(name));
            catalogue.SaveJobAdded(name);
        }
    }
    DeleteTempFiles(scratch);
    return result;
}
