/*
 * Holds a logind sleep and idle block while backups need the computer awake. requestBusy sends an
 * asynchronous Inhibit call, and onInhibitReply keeps the returned file descriptor as the lock.
 * The block lasts while that descriptor stays open, so requestIdle and the destructor simply drop
 * it. wantBusy records the latest request, so a reply arriving after requestIdle is discarded.
 * busyRequestFinished reports after each attempt whether a lock is held.
 */
#include "platform/desktop/SleepInhibitorDBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <atomic>

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int kCallTimeoutMsecs = 5000;

QString uniqueConnectionName()
{
    // Each object on a private address gets its own connection name, zorvan-inhibit-0, -1 and so
    // on, so that disconnecting one leaves the others open. The counter is atomic because objects
    // may be made on different threads.
    static std::atomic<int> counter{0};
    return QStringLiteral("zorvan-inhibit-%1").arg(counter.fetch_add(1));
}

} // namespace

TSleepInhibitorDBus::TSleepInhibitorDBus(const QString& busAddress, QObject* parent) : QObject(parent)
{
    if (busAddress.isEmpty()) {
        // The shared system bus is only named here, and ownConnection stays false so it is never
        // disconnected.
        connectionName = QDBusConnection::systemBus().name();
    } else {
        connectionName = uniqueConnectionName();
        QDBusConnection::connectToBus(busAddress, connectionName);
        ownConnection = true;
    }
}

TSleepInhibitorDBus::~TSleepInhibitorDBus()
{
    // Deleting the watcher first keeps a late reply from reaching onInhibitReply during
    // destruction.
    delete pending;
    pending = nullptr;
    lock = QDBusUnixFileDescriptor();
    if (ownConnection)
        QDBusConnection::disconnectFromBus(connectionName);
}

void TSleepInhibitorDBus::requestBusy()
{
    wantBusy = true;
    // While a lock is held or a call is still pending, a repeated request sends nothing more.
    if (lock.isValid() || pending)
        return;
    QDBusConnection bus(connectionName);
    if (!bus.isConnected()) {
        // Without a connection the request fails at once and reports false.
        Q_EMIT busyRequestFinished(false);
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral(ZORVAN_APP_TITLE)
         << QStringLiteral("Backup jobs are running or about to run") << QStringLiteral("block");
    // Asynchronous, so that a slow or missing logind never holds up the scheduler tick.
    pending = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMsecs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, &TSleepInhibitorDBus::onInhibitReply);
}

void TSleepInhibitorDBus::requestIdle()
{
    wantBusy = false;
    // Closing the descriptor ends the inhibition; a reply still on its way is dropped when it comes.
    lock = QDBusUnixFileDescriptor();
}

void TSleepInhibitorDBus::onInhibitReply(QDBusPendingCallWatcher* watcher)
{
    QDBusPendingReply<QDBusUnixFileDescriptor> reply = *watcher;
    watcher->deleteLater();
    pending = nullptr;
    // An error, or a reply that comes after requestIdle, leaves the lock empty, and the signal
    // then reports false.
    if (!reply.isError() && wantBusy)
        lock = reply.value();
    Q_EMIT busyRequestFinished(lock.isValid());
}
