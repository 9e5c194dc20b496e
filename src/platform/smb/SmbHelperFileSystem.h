#pragma once
// The storage file system of a copy worker on a share: every call is made by a helper program
// (zorvan-smbhelper) on a session of its own. libsmbclient serves one thread of a process at a time, so
// workers that each have their helper work on the share at the same time. It offers what a copy into
// place needs (stat, writing a new file, rename, removing a file, permissions, last-write time); the
// other calls fail with ENOTSUP. Used by one thread at a time.
#include "platform/fs/FileSystem.h"

#include <memory>

class TSmbHelper;

class TSmbHelperFileSystem final : public TFileSystem
{
public:
    // Starts `program` (default: zorvan-smbhelper beside this program) with these credentials.
    TSmbHelperFileSystem(const QString& user, const QString& password, const QString& program = QString());
    ~TSmbHelperFileSystem() override;

    // True when the helper program can be started.
    static bool canStart(const QString& program = QString());

    bool isLocal() const override { return false; }
    int stat(const QString& path, TFileStat& out, bool followLinks = true) override;
    int list(const QString& folder, QList<TDirEntry>& out) override;
    int makeFolder(const QString& path) override;
    int removeFile(const QString& path) override;
    int removeFolder(const QString& path) override;
    int rename(const QString& from, const QString& to, bool replace) override;
    int setPermissions(const QString& path, quint32 mode) override;
    int setLastWriteTime(const QString& path, const timespec& when) override;
    int openRead(const QString& path, std::unique_ptr<TFileHandle>& out,
                 const TOpenOptions& options) override;
    int openWrite(const QString& path, std::unique_ptr<TFileHandle>& out,
                  const TOpenOptions& options) override;
    QString volumeOf(const QString& path) override;

private:
    std::unique_ptr<TSmbHelper> helper;
};
