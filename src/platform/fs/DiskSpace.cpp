/*
 * Asks QStorageInfo for free bytes, giving -1 when unready.
 */
#include "platform/fs/DiskSpace.h"

#include <QStorageInfo>

qint64 FreeBytesAt(const QString& path)
{
    const QStorageInfo storage(path);
    return storage.isValid() && storage.isReady() ? storage.bytesAvailable() : -1;
}
