#pragma once
// File names as the kernel holds them (any bytes but '/' and NUL) and as the program holds them (a
// QString that is always valid Unicode, so that catalogs, logs and shares can carry it). Valid UTF-8
// reads as itself. Each byte that is not part of valid UTF-8 reads as one character of U+F780..U+F7FF
// (U+F700 plus the byte), and so does each byte of a character of that range met in a name: every name
// comes back byte for byte, and names that are valid UTF-8 (but for that rare range) look as they are.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

QString DecodeFileName(QByteArrayView bytes);
QByteArray EncodeFileName(QStringView name);

// What is at a local path, without following a final link.
enum class TNativeEntry
{
    Missing,
    Link,
    Other
};
TNativeEntry LookAtNativeEntry(const QString& path);
// The path with every link resolved; empty when some part of it does not exist.
QString CanonicalNativePath(const QString& path);
