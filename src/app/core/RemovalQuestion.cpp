/*
 * Builds the question asked before a job's backup folder is deleted. LookAtStoredBackups reads a
 * local folder for restore points, files and bytes. RemoveBackupsQuestion turns that into text,
 * adding the counts only when the folder was read.
 */
#include "app/core/RemovalQuestion.h"

#include "base/ByteSize.h"
#include "base/Placeholders.h"
#include "i18n/Translate.h"
#include "jobs/JobNames.h"
#include "jobs/uJob.h"

#include <QDirIterator>
#include <QFileInfo>

TStoredBackups LookAtStoredBackups(const TJob& job)
{
    TStoredBackups backups;
    backups.Folder = JobNamedPath(job.DestinationPath, job.stJobName);
    // A network destination, an empty path or a path that is not a folder returns with only Folder
    // set and Counted false.
    if (job.DestinationType == dtNetwork || backups.Folder.isEmpty() || !QFileInfo(backups.Folder).isDir())
        return backups;
    backups.Counted = true;
    // Restore points are the top-level subfolders, hidden ones included, and are counted only for
    // jobs that make one per backup.
    if (job.NewSubfolderIsCreatedForEachBackup) {
        for (QDirIterator it(backups.Folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
             it.hasNext();) {
            it.next();
            ++backups.RestorePoints;
        }
    }
    // Files and Bytes cover every file in the whole tree, hidden and system files included.
    for (QDirIterator it(backups.Folder, QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        it.next();
        ++backups.Files;
        backups.Bytes += it.fileInfo().size();
    }
    return backups;
}

QString RemoveBackupsQuestion(const TStoredBackups& backups)
{
    QString text =
        Translate(QStringLiteral("Do you want also to remove the backup folder with all its contents?"));
    text += QStringLiteral("\r\n\r\n") + Translate(QStringLiteral("This deletes:")) + ' ' + backups.Folder;
    // An uncounted folder gives only the question and its path.
    if (!backups.Counted)
        return text;
    text += QStringLiteral("\r\n");
    // With 3 restore points and 120 files this reads "3 restore points, 120 files, " and the
    // formatted size; with none, the shorter form is used.
    if (backups.RestorePoints > 0)
        text += FillPlaceholders(Translate(QStringLiteral("%s restore points, %s files, %s.")),
                                 {QString::number(backups.RestorePoints), QString::number(backups.Files),
                                  FormatByteSize(backups.Bytes)});
    else
        text += FillPlaceholders(Translate(QStringLiteral("%s files, %s.")),
                                 {QString::number(backups.Files), FormatByteSize(backups.Bytes)});
    return text;
}
