/*
 * Holds both ends of the helper protocol and the loop run by the helper process. The send and
 * receive routines move raw data exactly, handle length-prefixed blocks, and pass a kind byte that
 * may carry a file descriptor. The loop reads the user and password blocks, builds one
 * libsmbclient session, and then serves requests in order until the program closes the socket.
 * File-system requests go through a TSmbFileSystem on that session, while timed and chunked writes
 * call libsmbclient directly on a file kept open between requests. Every reply starts with an
 * errno as a 32-bit number, followed by fields whose size depends on the request kind.
 */
#include "platform/smb/SmbHelperService.h"

#include "base/ContentChecksum.h"
#include "platform/fs/FileSystemLocal.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbFileSystem.h"

#include <libsmbclient.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace SmbHelperProtocol {

namespace {

// Runs `step` (send or recv) until `size` bytes have gone through.
template <typename Step> bool transferAll(char* bytes, size_t size, Step step)
{
    while (size > 0) {
        // A return of 0 means the peer closed the socket, which fails the transfer like any error
        // other than an interruption.
        const ssize_t n = step(bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

bool sendAll(int socket, const void* data, size_t size)
{
    return transferAll(
        const_cast<char*>(static_cast<const char*>(data)), size,
        [socket](char* bytes, size_t left) { return ::send(socket, bytes, left, MSG_NOSIGNAL); });
}

bool receiveAll(int socket, void* data, size_t size)
{
    return transferAll(static_cast<char*>(data), size,
                       [socket](char* bytes, size_t left) { return ::recv(socket, bytes, left, 0); });
}

bool sendBlock(int socket, const QByteArray& block)
{
    // The 4-byte length goes in host byte order, which both ends of a Unix socket share; an empty
    // block is just a zero length.
    const quint32 size = quint32(block.size());
    return sendAll(socket, &size, sizeof size) && sendAll(socket, block.constData(), size);
}

bool receiveBlock(int socket, QByteArray& block)
{
    quint32 size = 0;
    // The limit keeps a bad length from causing a huge allocation. The body is then left unread,
    // so the stream is out of step and the caller ends the session.
    if (!receiveAll(socket, &size, sizeof size) || size > kLongestBlock)
        return false;
    block.resize(qsizetype(size));
    return receiveAll(socket, block.data(), size);
}

bool sendByteWithFile(int socket, char byte, int fd)
{
    iovec part{&byte, 1};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // The buffer is attached to the message only when a descriptor is passed, and is left unset
    // otherwise.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (fd >= 0) {
        std::memset(control, 0, sizeof control);
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        // SCM_RIGHTS has the kernel install a copy of the descriptor in the receiving process.
        std::memcpy(CMSG_DATA(header), &fd, sizeof(int));
    }
    for (;;) {
        const ssize_t n = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // The kind byte is the only data byte, so anything other than exactly one sent byte is a
        // failure.
        return n == 1;
    }
}

bool receiveByteWithFile(int socket, char& byte, int& fd)
{
    fd = -1;
    iovec part{&byte, 1};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    // A result of 0 means the program closed the socket; the service loop ends on it.
    if (n != 1)
        return false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
            std::memcpy(&fd, CMSG_DATA(header), sizeof(int));
    }
    return true;
}

bool IsFileSystemRequest(char kind)
{
    // True for any of the kind letters in the string; those requests share one body layout of two
    // blocks and two numbers.
    return std::string_view("SODFRXML").find(kind) != std::string_view::npos;
}

} // namespace SmbHelperProtocol

namespace {

int lastError()
{
    // Callers clear errno before each call, so a failure that set no errno still gives a nonzero
    // result.
    return errno != 0 ? errno : EIO;
}

// The helper's side of the session: at most one file open for writing at a time.
class TSmbHelperSession
{
public:
    // Both members share the one context: `smb` for direct libsmbclient calls, and `files` for the
    // file-system requests.
    explicit TSmbHelperSession(std::shared_ptr<TSmbContext> session) : smb(session), files(std::move(session))
    {
    }
    ~TSmbHelperSession() { close(); }

    int setTime(const QByteArray& url, qint64 seconds, qint64 nanoseconds)
    {
        timeval times[2];
        // Access time and modification time both get the requested time. Nanoseconds are cut down
        // to microseconds, so 1999 ns becomes 1 µs.
        times[1].tv_sec = time_t(seconds);
        times[1].tv_usec = suseconds_t(nanoseconds / 1000);
        times[0] = times[1];
        errno = 0;
        return smbc_getFunctionUtimes(smb->handle())(smb->handle(), url.constData(), times) == 0
                   ? 0
                   : lastError();
    }

    // `done` and `digest` tell the bytes written (all of the part that the source still had).
    int write(const QByteArray& url, int source, qint64 offset, qint64 length, qint64& done,
              TChecksumDigest& digest)
    {
        done = 0;
        // A write to another URL first closes the file kept for the previous one. The new file is
        // opened write-only without O_CREAT, so it is not created here.
        if (!file || url != fileUrl) {
            if (const int error = close(); error != 0)
                return error;
            errno = 0;
            file = smbc_getFunctionOpen(smb->handle())(smb->handle(), url.constData(), O_WRONLY, 0);
            if (!file)
                return lastError();
            fileUrl = url;
        }
        errno = 0;
        if (smbc_getFunctionLseek(smb->handle())(smb->handle(), file, off_t(offset), SEEK_SET) < 0)
            return lastError();
        // The buffer is reused across requests and sized to the requested length, not to what the
        // source still holds.
        buffer.resize(size_t(length));
        // A file that became shorter since the copy began: what is there is written.
        const qint64 read = ReadFileAt(source, buffer.data(), length, offset);
        // A negative count is a negated errno from the local read.
        if (read < 0)
            return int(-read);
        qint64 written = 0;
        // A write may take fewer bytes than asked, so the rest is sent again; a zero return ends
        // the loop with EIO.
        while (written < read) {
            errno = 0;
            const ssize_t n = smbc_getFunctionWrite(smb->handle())(
                smb->handle(), file, buffer.data() + written, size_t(read - written));
            if (n <= 0)
                return n < 0 ? lastError() : EIO;
            written += n;
        }
        done = read;
        // The digest covers only the bytes read. For example, a 1 MiB request on a source with 300
        // KiB left reports 300 KiB done, with the digest of those bytes.
        digest = ChunkDigest(buffer.data(), size_t(read));
        return 0;
    }

    int close()
    {
        if (!file)
            return 0;
        errno = 0;
        const int rc = smbc_getFunctionClose(smb->handle())(smb->handle(), file);
        // The file is forgotten even when closing fails, so the next write opens it afresh.
        file = nullptr;
        fileUrl.clear();
        return rc == 0 ? 0 : lastError();
    }

    // One of the file-system requests; `extra` gets what its reply carries after the errno.
    int serveFileSystem(char kind, const QByteArray& first, const QByteArray& second, qint64 a, qint64 b,
                        QByteArray& extra)
    {
        using namespace SmbHelperProtocol;
        const QString path = QString::fromUtf8(first);
        switch (kind) {
        case kStat: {
            TFileStat st;
            const int error = files.stat(path, st, a != 0);
            TStatRecord record;
            if (error == 0) {
                record.flags = (st.isFolder ? 1 : 0) | (st.isRegular ? 2 : 0) | (st.isSymlink ? 4 : 0);
                record.size = st.size;
                record.seconds = st.lastWrite.tv_sec;
                record.nanoseconds = st.lastWrite.tv_nsec;
                record.mode = st.mode;
            }
            // The record is sent whatever the outcome, because the client reads a reply of fixed
            // size.
            extra = QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
            return error;
        }
        case kOpenWrite: {
            // Only one file is open for writing at a time. The previous one is finished first, and
            // if that fails its error is returned without opening the new file.
            if (const int error = finish(); error != 0)
                return error;
            TOpenOptions options;
            options.exclusive = a != 0;
            options.mode = quint32(b);
            return files.openWrite(path, writing, options);
        }
        case kData: {
            const qint64 written = writing ? writing->write(first.constData(), first.size()) : -EBADF;
            // On failure the reply says 0 bytes, and the result carries the errno.
            const qint64 done = std::max<qint64>(written, 0);
            extra = QByteArray(reinterpret_cast<const char*>(&done), sizeof done);
            return written < 0 ? int(-written) : 0;
        }
        case kFinish:
            return finish();
        case kRename:
            return files.rename(path, QString::fromUtf8(second), a != 0);
        case kRemoveFile:
            return files.removeFile(path);
        case kSetPermissions:
            return files.setPermissions(path, quint32(a));
        case kSetLastWriteTime:
            return files.setLastWriteTime(path, timespec{time_t(a), long(b)});
        default:
            return EINVAL;
        }
    }

private:
    int finish()
    {
        if (!writing)
            return 0;
        const int error = writing->close();
        // Dropped even when closing fails.
        writing.reset();
        return error;
    }

    std::shared_ptr<TSmbContext> smb;
    TSmbFileSystem files;
    std::unique_ptr<TFileHandle> writing;
    // The target of write requests, kept apart from `writing`, which serves the data requests.
    SMBCFILE* file = nullptr;
    QByteArray fileUrl;
    std::vector<char> buffer;
};

} // namespace

int RunSmbHelperService(int socket)
{
    using namespace SmbHelperProtocol;
    QByteArray user, password;
    // Exit code 1 when the credentials never arrive.
    if (!receiveBlock(socket, user) || !receiveBlock(socket, password))
        return 1;
    int sessionError = 0;
    std::shared_ptr<TSmbContext> context =
        TSmbContext::create(QString::fromUtf8(user), QString::fromUtf8(password), sessionError);
    // The password bytes are overwritten once the session has been built.
    password.fill(0);
    std::unique_ptr<TSmbHelperSession> session;
    if (context)
        session = std::make_unique<TSmbHelperSession>(std::move(context));

    for (;;) {
        char kind = 0;
        int fd = -1;
        if (!receiveByteWithFile(socket, kind, fd))
            return 0; // the program closed the socket: done
        // Without a session, each request is still read in full so the stream stays in step, and
        // its reply carries sessionError.
        qint32 result = session ? 0 : sessionError;
        qint64 written = 0;
        TChecksumDigest digest{};
        QByteArray extra;
        bool ok = true;
        if (IsFileSystemRequest(kind)) {
            QByteArray first, second;
            qint64 numbers[2];
            ok = receiveBlock(socket, first) && receiveBlock(socket, second) &&
                 receiveAll(socket, numbers, sizeof numbers);
            if (ok && session)
                result = session->serveFileSystem(kind, first, second, numbers[0], numbers[1], extra);
            // Replies for these kinds must have a fixed size, so a request that was not served
            // gets zero bytes of the expected length.
            if (kind == kStat && extra.isEmpty())
                extra = QByteArray(sizeof(TStatRecord), '\0');
            if (kind == kData && extra.isEmpty())
                extra = QByteArray(sizeof(qint64), '\0');
        } else if (kind == kSetTime) {
            QByteArray url;
            qint64 time[2];
            ok = receiveBlock(socket, url) && receiveAll(socket, time, sizeof time);
            if (ok && session)
                result = session->setTime(url, time[0], time[1]);
        } else if (kind == kWrite) {
            QByteArray url;
            qint64 range[2];
            ok = receiveBlock(socket, url) && receiveAll(socket, range, sizeof range);
            if (ok && session)
                result = fd < 0 ? EBADF : session->write(url, fd, range[0], range[1], written, digest);
        } else if (kind == kClose) {
            if (session)
                result = session->close();
        } else {
            // For an unknown kind the body length is unknown, so the loop ends without a reply and
            // returns 1.
            ok = false;
        }
        // The service's copy of the passed descriptor is closed after each request.
        if (fd >= 0)
            ::close(fd);
        // The reply goes in this order: the result, then for writes the byte count and digest,
        // then the kind's extra bytes. A failed send ends the service with 0.
        if (!ok || !sendAll(socket, &result, sizeof result) ||
            (kind == kWrite && (!sendAll(socket, &written, sizeof written) ||
                                !sendAll(socket, digest.data(), digest.size()))) ||
            !sendAll(socket, extra.constData(), size_t(extra.size())))
            return ok ? 0 : 1;
    }
}
