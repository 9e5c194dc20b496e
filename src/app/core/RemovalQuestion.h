#pragma once
// The question before a job's backups are deleted with it: what would go (the folder, and on a local
// drive how many restore points or files and how many bytes), so that nobody deletes every backup of a
// job without seeing what that is.
#include <QString>

class TJob;

// What the backup folder of a job holds, as far as it can be seen without connecting to a share.
struct TStoredBackups
{
    QString Folder;        // where the job's backups are
    bool Counted = false;  // the folder is local and was read
    int RestorePoints = 0; // subfolders of a files-and-folders job that makes one per run
    qint64 Files = 0;
    qint64 Bytes = 0;
};

TStoredBackups LookAtStoredBackups(const TJob& job);

// "Do you want also to remove the backup folder with all its contents?" with what it deletes.
QString RemoveBackupsQuestion(const TStoredBackups& backups);
