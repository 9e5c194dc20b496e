/*
 * Starts the helper program as a child process joined by a Unix socket pair, and drives the
 * program's side of the request stream. The constructor sends the two credential blocks first.
 * After that, either one start request stays in flight until wait() reads its reply, or call()
 * sends a request and reads its reply at once. Any failed send or receive goes through stop(),
 * which closes the socket and reaps the child, so available() turns false and later requests fail.
 */
#include "platform/smb/SmbHelper.h"

#include "platform/desktop/StandardFolders.h"
#include "platform/smb/SmbContext.h"
#include "platform/smb/SmbHelperService.h"

#include <cerrno>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

QString TSmbHelper::defaultProgram()
{
    const QString folder = StandardFolders::programFolder();
    // Empty when the program folder is not known, so programPath() then finds nothing to run.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/zorvan-smbhelper");
}

TSmbHelper::TSmbHelper(const TSmbContext& owner, const QString& program)
    : TSmbHelper(owner.user(), owner.password(), program)
{
}

QByteArray TSmbHelper::programPath(const QString& program)
{
    const QByteArray path = (program.isEmpty() ? defaultProgram() : program).toLocal8Bit();
    // Only a path that exists and is executable by this process is returned; otherwise the helper
    // is treated as unavailable.
    return !path.isEmpty() && ::access(path.constData(), X_OK) == 0 ? path : QByteArray();
}

TSmbHelper::TSmbHelper(const QString& user, const QString& password, const QString& program)
{
    const QByteArray path = programPath(program);
    if (path.isEmpty())
        return;
    int ends[2];
    // Both ends close on exec. The dup2 actions below give the child copies without that flag as
    // its stdin and stdout, so only the child's end survives into it.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    char* const arguments[] = {const_cast<char*>(path.constData()), nullptr};
    const int spawned = ::posix_spawn(&child, path.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    socket = ends[0];
    if (spawned != 0) {
        // There is no child to reap, so stop() only closes the socket.
        child = -1;
        stop();
        return;
    }
    using namespace SmbHelperProtocol;
    // The credentials are the first two blocks the service reads, before it builds its session.
    if (!sendBlock(socket, user.toUtf8()) || !sendBlock(socket, password.toUtf8()))
        stop();
}

TSmbHelper::~TSmbHelper()
{
    // A reply still owed is read first, so the request in flight completes before the socket is
    // closed.
    wait();
    stop();
}

void TSmbHelper::stop()
{
    if (socket >= 0)
        ::close(socket); // the helper ends at the end of its input
    socket = -1;
    inFlight = false;
    if (child > 0) {
        // Blocks until the child has exited, which it does once its request loop sees the closed
        // socket; interrupted waits are retried.
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    child = -1;
}

bool TSmbHelper::startRequest(char kind, int fd, const QByteArray& url, const qint64 (&numbers)[2],
                              bool withPayload)
{
    if (socket < 0 || inFlight)
        return false;
    using namespace SmbHelperProtocol;
    if (!sendByteWithFile(socket, kind, fd) ||
        (withPayload && (!sendBlock(socket, url) || !sendAll(socket, numbers, sizeof numbers)))) {
        stop();
        return false;
    }
    inFlight = true;
    inFlightKind = kind;
    return true;
}

bool TSmbHelper::startSetTime(const QByteArray& url, const timespec& when)
{
    return startRequest(SmbHelperProtocol::kSetTime, -1, url, {qint64(when.tv_sec), qint64(when.tv_nsec)},
                        true);
}

bool TSmbHelper::startWrite(const QByteArray& url, int fd, qint64 offset, qint64 length)
{
    return startRequest(SmbHelperProtocol::kWrite, fd, url, {offset, length}, true);
}

bool TSmbHelper::startClose()
{
    return startRequest(SmbHelperProtocol::kClose, -1, QByteArray(), {0, 0}, false);
}

int TSmbHelper::wait()
{
    if (!inFlight)
        return 0;
    // Cleared first, so that after a failed receive no reply is awaited any more.
    inFlight = false;
    qint32 result = 0;
    writtenBytes = 0;
    using namespace SmbHelperProtocol;
    // Only a write reply carries the byte count and the digest after the result, matching what the
    // service sends.
    if (!receiveAll(socket, &result, sizeof result) ||
        (inFlightKind == kWrite && (!receiveAll(socket, &writtenBytes, sizeof writtenBytes) ||
                                    !receiveAll(socket, writtenDigest.data(), writtenDigest.size())))) {
        writtenBytes = 0;
        stop();
        return EPIPE;
    }
    return result;
}

int TSmbHelper::call(char kind, const QByteArray& first, const QByteArray& second, qint64 a, qint64 b,
                     void* extra, size_t extraSize)
{
    using namespace SmbHelperProtocol;
    // A reply owed for a start request is read and dropped here, because the socket carries one
    // request at a time.
    wait();
    if (socket < 0)
        return EPIPE;
    const qint64 numbers[2] = {a, b};
    qint32 result = 0;
    if (!sendByteWithFile(socket, kind, -1) || !sendBlock(socket, first) || !sendBlock(socket, second) ||
        !sendAll(socket, numbers, sizeof numbers) || !receiveAll(socket, &result, sizeof result) ||
        (extraSize > 0 && !receiveAll(socket, extra, extraSize))) {
        stop();
        return EPIPE;
    }
    return result;
}
