/*
 * Lets a later start of the program pass a request to the running instance over a local socket.
 * The client sends one newline-ended line, "show" or "import <path>", and waits for "ok\n". The
 * server reads one line per connection, passes the decoded request to Handler, acknowledges it and
 * disconnects. Encode and Decode are each other's inverse, so both ends share one format.
 */
#include "app/core/InstanceHandOver.h"

#include "platform/desktop/AskingUser.h"
#include "platform/desktop/StandardFolders.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QVariant>

namespace {

const QByteArray kShow = "show";
const QByteArray kImport = "import ";
const QByteArray kAcknowledgement = "ok\n";
// The longest line a request may have: a path is far shorter.
constexpr qint64 kMaxLineBytes = 65536;
constexpr int kRetryMsecs = 50;

} // namespace

// A job file to import takes precedence; any other command line asks only to show the window.
THandOverRequest HandOverRequestFor(const TCommandLine& commandLine)
{
    const QString path = commandLine.JobFileToImport();
    if (!path.isEmpty())
        return {THandOverRequest::hoImport, path};
    return {THandOverRequest::hoShow, {}};
}

QByteArray EncodeHandOverRequest(const THandOverRequest& request)
{
    if (request.Kind == THandOverRequest::hoImport)
        return kImport + request.Path.toUtf8() + '\n';
    return kShow + '\n';
}

std::optional<THandOverRequest> DecodeHandOverRequest(const QByteArray& line)
{
    QByteArray text = line;
    if (text.endsWith('\n'))
        text.chop(1);
    if (text == kShow)
        return THandOverRequest{THandOverRequest::hoShow, {}};
    // "import " with nothing after it is rejected; "import /a.job\n" gives the path "/a.job".
    if (text.startsWith(kImport) && text.size() > kImport.size())
        return THandOverRequest{THandOverRequest::hoImport, QString::fromUtf8(text.mid(kImport.size()))};
    return std::nullopt;
}

QString HandOverServerName()
{
    // Named, like the instance lock, by the user the process works for: the user's own starts hand over
    // to an elevated instance that works for them.
    return StandardFolders::runtimeFolder() + QStringLiteral("/zorvan-backup-%1.socket").arg(WorkingUserId());
}

// Each try waits kRetryMsecs to connect and then sleeps kRetryMsecs, so connectMsecs of 500 gives
// about five tries. Once connected, writing and reading wait without a timeout.
THandOverResult SendHandOver(const THandOverRequest& request, int connectMsecs)
{
    QLocalSocket socket;
    QDeadlineTimer deadline(connectMsecs);
    for (;;) {
        socket.connectToServer(HandOverServerName());
        if (socket.waitForConnected(kRetryMsecs))
            break;
        if (deadline.hasExpired())
            return hrNoInstance;
        QThread::msleep(kRetryMsecs);
    }
    socket.write(EncodeHandOverRequest(request));
    if (!socket.waitForBytesWritten(-1))
        return hrNoAnswer;
    QByteArray answer;
    while (!answer.endsWith('\n')) {
        if (!socket.waitForReadyRead(-1))
            return hrNoAnswer;
        answer += socket.readAll();
    }
    // Only exactly "ok\n" counts: any extra bytes read as no answer.
    return answer == kAcknowledgement ? hrAcknowledged : hrNoAnswer;
}

THandOverServer::THandOverServer(QObject* parent) : QObject(parent) {}

THandOverServer::~THandOverServer() = default;

bool THandOverServer::listen()
{
    // Listening again replaces an earlier server.
    close();
    server = std::make_unique<QLocalServer>();
    // Only the socket's owner may hand over: this user, or the asking user of an elevated instance, to
    // whom the socket is then given.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server.get(), &QLocalServer::newConnection, this, &THandOverServer::acceptConnections);
    // A socket file left behind by an instance that ended without closing would make listen fail.
    QLocalServer::removeServer(HandOverServerName());
    // When the socket cannot be given to the asking user, the server is dropped and false
    // returned.
    if (server->listen(HandOverServerName()) && GiveToAskingUser(server->fullServerName()))
        return true;
    server.reset();
    return false;
}

bool THandOverServer::isListening() const
{
    return server && server->isListening();
}

void THandOverServer::close()
{
    if (server)
        server->close();
    server.reset();
}

void THandOverServer::acceptConnections()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // Read at once: the line may have arrived before readyRead was connected.
        readRequest(socket);
    }
}

void THandOverServer::readRequest(QLocalSocket* socket)
{
    // The "handled" mark keeps each connection to one request; later data is ignored.
    if (socket->property("handled").toBool())
        return;
    if (!socket->canReadLine()) {
        // A connection holding more than kMaxLineBytes with no newline yet is dropped.
        if (socket->bytesAvailable() > kMaxLineBytes)
            socket->disconnectFromServer();
        return;
    }
    socket->setProperty("handled", true);
    const std::optional<THandOverRequest> request = DecodeHandOverRequest(socket->readLine(kMaxLineBytes));
    // The handler may show dialogs, during which the sender can go away.
    QPointer<QLocalSocket> alive(socket);
    if (request && Handler)
        Handler(*request);
    // The QPointer turns null when the socket was deleted after a disconnect during the handler.
    if (!alive)
        return;
    // An undecodable line gets no acknowledgement, so the sender reports hrNoAnswer.
    if (request)
        socket->write(kAcknowledgement);
    socket->flush();
    socket->disconnectFromServer();
}
