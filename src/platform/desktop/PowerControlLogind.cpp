/*
 * Powers the computer off through logind's PowerOff call, on the system bus or a given bus
 * address. A fallback command runs only when logind gave no answer at all. askLogind reports
 * through its out flag whether logind was reached. A refusal counts as reached, so it is returned
 * as false without trying the fallback. PowerOffComputer records which route was taken for
 * lastRequestUsedLogind.
 */
#include "platform/desktop/PowerControlLogind.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QProcess>

namespace {
// Ten seconds for logind to answer the D-Bus call; thirty for the fallback command to finish.
constexpr int kCallTimeoutMsecs = 10000;
constexpr int kFallbackTimeoutMsecs = 30000;
} // namespace

TPowerControlLogind::TPowerControlLogind(const QString& busAddress, const QStringList& fallbackCommand)
    : busAddress(busAddress), fallbackCommand(fallbackCommand)
{
}

bool TPowerControlLogind::PowerOffComputer()
{
    bool reached = false;
    const bool accepted = askLogind(&reached);
    usedLogind = reached;
    if (reached)
        return accepted;
    return runFallback();
}

bool TPowerControlLogind::askLogind(bool* reached)
{
    const QString name = QStringLiteral("zorvan-poweroff");
    QDBusConnection bus =
        busAddress.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection::connectToBus(busAddress, name);
    bool accepted = false;
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
        // Not interactive: no authentication prompt; the policy decides.
        call << false;
        // Blocks the calling thread until logind replies, fails, or the ten-second timeout passes.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMsecs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            *reached = true;
            accepted = true;
        } else {
            // A refusal by logind (policy, missing rights) is an answer; a missing service is not.
            const QString error = reply.errorName();
            *reached = error != QDBusError::errorString(QDBusError::ServiceUnknown) &&
                       error != QDBusError::errorString(QDBusError::NoReply) &&
                       error != QDBusError::errorString(QDBusError::Disconnected) &&
                       error != QDBusError::errorString(QDBusError::NoServer) &&
                       error != QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
        }
    }
    if (!busAddress.isEmpty())
        QDBusConnection::disconnectFromBus(name);
    return accepted;
}

bool TPowerControlLogind::runFallback() const
{
    if (fallbackCommand.isEmpty())
        return false;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(fallbackCommand.first(), fallbackCommand.mid(1));
    // A command that fails to start, or is still running after thirty seconds, counts as failed.
    if (!process.waitForStarted() || !process.waitForFinished(kFallbackTimeoutMsecs))
        return false;
    // Only a normal exit with code 0 is success; a crash or nonzero code is not.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
