/*
 * Turns SIGINT and SIGTERM into a Qt signal by the self-pipe method. The handler writes the signal
 * number as one byte into a socket pair, and a socket notifier in the main thread's event loop
 * reads it back and emits stopRequested. The pair and the previous handlers are globals of this
 * file, which is why only one instance may exist at a time.
 */
#include "platform/process/StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
struct sigaction previousInt;
struct sigaction previousTerm;

// Only async-signal-safe work here: one byte into the pipe.
void onSignal(int number)
{
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

TStopSignals::TStopSignals(QObject* parent) : QObject(parent)
{
    // When the socket pair cannot be made, no handler is installed and notifier stays null, which
    // the destructor checks before restoring anything.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    notifier = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, &TStopSignals::onReadable);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt);
    ::sigaction(SIGTERM, &action, &previousTerm);
}

TStopSignals::~TStopSignals()
{
    if (!notifier)
        return;
    ::sigaction(SIGINT, &previousInt, nullptr);
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    notifier.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TStopSignals::onReadable()
{
    char byte = 0;
    // The read end is non-blocking, so this loop drains every queued byte and stops when none is
    // left: two signals that arrive before the notifier fires are each reported.
    while (::read(signalPipe[0], &byte, 1) == 1) {
        const int number = static_cast<unsigned char>(byte);
        if (receivedSignal == 0)
            receivedSignal = number;
        Q_EMIT stopRequested(number);
    }
}
