/*
 * Writes configuration bytes scrambled and owner-only through a save file that replaces the old
 * one only on commit, and reads them back unscrambled, telling a missing file from one that cannot
 * be read.
 */
#include "platform/fs/ConfigurationFile.h"

#include "base/encryptor.h"
#include "platform/desktop/AskingUser.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

bool WriteScrambledFile(const QString& path, const QByteArray& plain, QString* error)
{
    const QByteArray scrambled = ScrambleConfiguration(plain);
    QSaveFile file(path);
    // The steps short-circuit in order; a short write counts as failure and skips the commit, so
    // the old file stays.
    const bool ok = file.open(QIODevice::WriteOnly) &&
                    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                    file.write(scrambled) == scrambled.size() && file.commit();
    if (ok)
        GiveToAskingUser(path);
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

TScrambledReadStatus ReadScrambledFile(const QString& path, QByteArray& plain)
{
    QFile file(path);
    // A path that exists but is not a regular file, such as a folder, is a read error rather than
    // missing.
    if (!QFileInfo(path).isFile())
        return QFileInfo::exists(path) ? TScrambledReadStatus::ReadError : TScrambledReadStatus::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return TScrambledReadStatus::ReadError;
    const QByteArray scrambled = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return TScrambledReadStatus::ReadError;
    plain = UnscrambleConfiguration(scrambled);
    return TScrambledReadStatus::Ok;
}
