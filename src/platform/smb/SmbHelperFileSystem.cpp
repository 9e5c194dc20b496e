/*
 * Forwards each supported file-system call to the helper over its socket with TSmbHelper::call.
 * Each request packs the path, a second path and two numbers, and any fixed-size reply record is
 * decoded here. A file opened for writing is represented by a handle that streams data in bounded
 * blocks and ends the write with a finish request. Failing calls return the helper's errno, or
 * EPIPE when the helper could not be started or has gone.
 */
#include "platform/smb/SmbHelperFileSystem.h"

#include "platform/smb/SmbHelper.h"
#include "platform/smb/SmbHelperService.h"
#include "platform/smb/SmbPath.h"

#include <algorithm>

using namespace SmbHelperProtocol;

namespace {

// The file a helper holds open for writing; its data goes over the socket in blocks.
class TSmbHelperFileHandle final : public TFileHandle
{
public:
    // The handle keeps a plain pointer to the helper owned by the file system, so it must be
    // closed or destroyed before that file system.
    explicit TSmbHelperFileHandle(TSmbHelper& helper) : helper(&helper) {}
    ~TSmbHelperFileHandle() override { close(); }
    TSmbHelperFileHandle(const TSmbHelperFileHandle&) = delete;
    TSmbHelperFileHandle& operator=(const TSmbHelperFileHandle&) = delete;

    qint64 read(char*, qint64) override { return -EBADF; }

    qint64 write(const char* buffer, qint64 size) override
    {
        if (!helper)
            return -EBADF;
        qint64 done = 0;
        while (done < size) {
            // The service rejects blocks longer than kLongestBlock, so a large buffer goes out as
            // several requests; for example, two and a half blocks of data take three requests.
            const qint64 part = std::min<qint64>(size - done, kLongestBlock);
            qint64 written = 0;
            const int error = helper->call(kData, QByteArray::fromRawData(buffer + done, qsizetype(part)),
                                           QByteArray(), 0, 0, &written, sizeof written);
            if (error != 0)
                return -error;
            // A short write by the service counts as an I/O error, not as a partial result.
            if (written != part)
                return -EIO;
            done += part;
        }
        return done;
    }

    int close() override
    {
        if (!helper)
            return 0;
        const int error = helper->call(kFinish, QByteArray(), QByteArray(), 0, 0);
        // Cleared even on failure, so a later close or the destructor sends nothing more.
        helper = nullptr;
        return error;
    }

private:
    TSmbHelper* helper;
};

} // namespace

TSmbHelperFileSystem::TSmbHelperFileSystem(const QString& user, const QString& password,
                                           const QString& program)
    : helper(std::make_unique<TSmbHelper>(user, password, program))
{
}

TSmbHelperFileSystem::~TSmbHelperFileSystem() = default;

bool TSmbHelperFileSystem::canStart(const QString& program)
{
    return !TSmbHelper::programPath(program).isEmpty();
}

int TSmbHelperFileSystem::stat(const QString& path, TFileStat& out, bool followLinks)
{
    TStatRecord record;
    const int error =
        helper->call(kStat, path.toUtf8(), QByteArray(), followLinks ? 1 : 0, 0, &record, sizeof record);
    // On failure `out` is left as it was, even though a record still arrives.
    if (error != 0)
        return error;
    // The bits are the ones the service packs into flags: 1 folder, 2 regular file, 4 symbolic
    // link.
    out.isFolder = (record.flags & 1) != 0;
    out.isRegular = (record.flags & 2) != 0;
    out.isSymlink = (record.flags & 4) != 0;
    out.size = record.size;
    out.lastWrite = timespec{time_t(record.seconds), long(record.nanoseconds)};
    out.mode = quint32(record.mode);
    return 0;
}

int TSmbHelperFileSystem::list(const QString&, QList<TDirEntry>&)
{
    return ENOTSUP;
}

int TSmbHelperFileSystem::makeFolder(const QString&)
{
    return ENOTSUP;
}

int TSmbHelperFileSystem::removeFile(const QString& path)
{
    return helper->call(kRemoveFile, path.toUtf8(), QByteArray(), 0, 0);
}

int TSmbHelperFileSystem::removeFolder(const QString&)
{
    return ENOTSUP;
}

int TSmbHelperFileSystem::rename(const QString& from, const QString& to, bool replace)
{
    return helper->call(kRename, from.toUtf8(), to.toUtf8(), replace ? 1 : 0, 0);
}

int TSmbHelperFileSystem::setPermissions(const QString& path, quint32 mode)
{
    return helper->call(kSetPermissions, path.toUtf8(), QByteArray(), mode, 0);
}

int TSmbHelperFileSystem::setLastWriteTime(const QString& path, const timespec& when)
{
    return helper->call(kSetLastWriteTime, path.toUtf8(), QByteArray(), when.tv_sec, when.tv_nsec);
}

int TSmbHelperFileSystem::openRead(const QString&, std::unique_ptr<TFileHandle>&, const TOpenOptions&)
{
    return ENOTSUP;
}

int TSmbHelperFileSystem::openWrite(const QString& path, std::unique_ptr<TFileHandle>& out,
                                    const TOpenOptions& options)
{
    const int error =
        helper->call(kOpenWrite, path.toUtf8(), QByteArray(), options.exclusive ? 1 : 0, options.mode);
    if (error == 0)
        out = std::make_unique<TSmbHelperFileHandle>(*helper);
    return error;
}

QString TSmbHelperFileSystem::volumeOf(const QString& path)
{
    // Worked out from the path alone, without asking the helper.
    return ParseSmbPath(path).shareKey();
}
