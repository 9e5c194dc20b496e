#pragma once
// The program's end of a helper's SMB session: starts the helper program (zorvan-smbhelper) and
// hands it one request at a time, which runs while this process goes on with its own session (or
// with other helpers). Used by one thread at a time.
#include "base/ContentChecksum.h"

#include <QByteArray>
#include <QString>

#include <ctime>
#include <sys/types.h>

class TSmbContext;

class TSmbHelper
{
public:
    // Starts `program` (default: zorvan-smbhelper beside this program) with the credentials of `owner`.
    explicit TSmbHelper(const TSmbContext& owner, const QString& program = QString());
    TSmbHelper(const QString& user, const QString& password, const QString& program = QString());
    ~TSmbHelper();
    TSmbHelper(const TSmbHelper&) = delete;
    TSmbHelper& operator=(const TSmbHelper&) = delete;

    static QString defaultProgram();
    // The program to start for `program` (empty: the default one), or empty when it cannot be run.
    static QByteArray programPath(const QString& program);

    // False when the helper is not there (or has gone): the caller does the work itself.
    bool available() const { return socket >= 0; }

    // Each start returns false when the helper is not available or a request is still in flight.
    bool startSetTime(const QByteArray& url, const timespec& when);
    // Writes `length` bytes of the local file `fd` from `offset` at the same offset of `url` (opened
    // for writing on the first such request and kept open until startClose()).
    bool startWrite(const QByteArray& url, int fd, qint64 offset, qint64 length);
    bool startClose();
    // Waits for the request in flight: 0 or errno (0 when there is none; EPIPE when the helper went).
    int wait();
    // One file-system request (see SmbHelperProtocol), sent and waited for: 0 or errno (EPIPE when the
    // helper is not there or went). The `extraSize` bytes that its reply carries go to `extra`.
    int call(char kind, const QByteArray& first, const QByteArray& second, qint64 a, qint64 b,
             void* extra = nullptr, size_t extraSize = 0);
    // After the wait for a write: the bytes it wrote and their digest (see ChunkDigest).
    qint64 lastWritten() const { return writtenBytes; }
    const TChecksumDigest& lastWrittenDigest() const { return writtenDigest; }

private:
    bool startRequest(char kind, int fd, const QByteArray& url, const qint64 (&numbers)[2], bool withPayload);
    void stop();

    int socket = -1;
    pid_t child = -1;
    bool inFlight = false;
    char inFlightKind = 0;
    qint64 writtenBytes = 0;
    TChecksumDigest writtenDigest{};
};
