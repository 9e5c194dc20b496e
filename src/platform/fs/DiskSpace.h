#pragma once
// The room left on the file system that holds a path.
#include <QString>

// Bytes an unprivileged user may still write on the file system of the existing `path`; -1 when it
// cannot be told.
qint64 FreeBytesAt(const QString& path);
