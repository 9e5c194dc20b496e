/*
 * Loads and clears the previous run's lists and reads their stamps by index. Loading resets the
 * seen flags to one false per previous file and folder.
 */
#include "engine/BackupRunState.h"

void TBackupRunState::setPrevious(TPathList files, TStampList stamps, QStringList dirs)
{
    PreviousLocalFilesList = std::move(files);
    PreviousLocalFilesTimeList = std::move(stamps);
    PreviousLocalDirsList.assign(dirs);
    PreviousFileSeen.assign(size_t(PreviousLocalFilesList.size()), false);
    PreviousDirSeen.assign(size_t(PreviousLocalDirsList.size()), false);
}

void TBackupRunState::clearPrevious()
{
    setPrevious({}, {}, {});
}

TFileStamp TBackupRunState::previousStamp(qsizetype index) const
{
    // A negative index, or one past the stamps, which may be fewer than the files, gives kNoStamp.
    return index >= 0 && size_t(index) < PreviousLocalFilesTimeList.size()
               ? PreviousLocalFilesTimeList[size_t(index)]
               : kNoStamp;
}
