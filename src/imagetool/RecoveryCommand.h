#pragma once
// "start recovery": writes the image of one volume of a version back to a device or a file. Run()
// finds the image, checks the target, takes the operation lock, asks for confirmation, verifies the
// whole image, and only then opens the target and writes the volume to it.
#include "imagetool/ImageToolCommand.h"

#include <QByteArray>
#include <QString>

class TTargetFileSystem;
class TToolConsole;
class TVolumeRestorer;
struct TManifestImage;

class TRecoveryCommand
{
public:
    TRecoveryCommand(const TImageToolCommand& command, TToolConsole& console, const QString& host);
    int Run();

private:
    // The device or file the volume is written to.
    struct TRecoveryTarget
    {
        QByteArray Path; // the command's -recoveryTarget, encoded for the system calls
        bool Exists = false;
        bool IsDevice = false;
        int Fd = -1;
    };

    // Each step returns ecSuccess or the exit code the command ends with, its message written.

    int OpenSource(TTargetFileSystem& source);
    // The image of the command's volume in the command's version, checked to be readable.
    int FindImage(const TTargetFileSystem& source, TManifestImage& image, QString& imagePath);
    // An existing device or file that is free to overwrite, or a new file in an existing folder.
    int CheckTarget(const TTargetFileSystem& source, const QString& imagePath, TRecoveryTarget& target);
    int ConfirmOverwrite();
    // Reads the whole image against its checksum before anything is written.
    int VerifyImage(TVolumeRestorer& restorer, const TManifestImage& image);
    int OpenTarget(TRecoveryTarget& target);
    // A device must hold the volume; a file gets the volume's size.
    int SizeTarget(const TRecoveryTarget& target, const TManifestImage& image);
    int WriteVolume(TVolumeRestorer& restorer, const TRecoveryTarget& target, const TManifestImage& image);
    void FollowProgress(TVolumeRestorer& restorer, const QString& subject, const QString& verb);

    TImageToolCommand command;
    TToolConsole& console;
    QString host;
};
