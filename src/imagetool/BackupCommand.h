#pragma once
// "start backup": images the included volumes into a new version on the target. Run() opens the
// target and the volumes, takes the operation lock, starts a partial version, writes one image per
// volume into it and completes it; a failure after the start removes the partial version.
#include "imagetool/ImageToolCommand.h"

#include <QString>
#include <QStringList>

class TBackupStore;
class TMountTable;
class TTargetFileSystem;
class TToolConsole;
struct TManifestImage;
struct TVersionManifest;
struct TVolumeSource;

class TBackupCommand
{
public:
    TBackupCommand(const TImageToolCommand& command, TToolConsole& console, const QString& host);
    // Returns the exit code.
    int Run();

private:
    struct TOpenVolume;
    class TOpenVolumes;
    // A version that is still being written, in a folder of its own until it is completed.
    struct TPartialVersion
    {
        QString Name;
        QString Folder;
    };

    // Each step returns ecSuccess or the exit code the command ends with, its message written.

    // The -include volumes and, with -allCritical, the critical ones.
    int ListVolumes(const TMountTable& mounts, QStringList& items);
    // Every item resolved and opened for reading, once per volume, each with a name of its own.
    int OpenVolumes(const QStringList& items, const TMountTable& mounts, const TTargetFileSystem& target,
                    TOpenVolumes& volumes);
    // Resolves `item` and appends it, opened and with its size, unless its volume is already there.
    int OpenVolume(const QString& item, const TMountTable& mounts, TOpenVolumes& volumes);
    // The backup goes on, but an image of a volume mounted read-write may be inconsistent.
    void WarnOfWritableMounts(const TOpenVolumes& volumes, const TMountTable& mounts);
    int StartVersion(TBackupStore& store, TPartialVersion& version);
    // One image per volume into the version's folder, each listed in `manifest`.
    int WriteImages(const TOpenVolumes& volumes, const TBackupStore& store, const QString& folder,
                    TVersionManifest& manifest);
    int WriteImage(const TOpenVolume& volume, const TBackupStore& store, const QString& folder, int workers,
                   TManifestImage& image);
    int CompleteVersion(TBackupStore& store, const TPartialVersion& version,
                        const TVersionManifest& manifest);

    TImageToolCommand command;
    TToolConsole& console;
    QString host;
};
