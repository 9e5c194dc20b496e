// The logind clients against a private D-Bus daemon with a test peer that answers as
// org.freedesktop.login1 would: Inhibit hands out a pipe's write end, PowerOff accepts or refuses.
#include "platform/desktop/PowerControlLogind.h"
#include "platform/desktop/SleepInhibitorDBus.h"
#include "support/MissingFacility.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Answers on the private bus as the login manager. Inhibit creates a pipe, hands the write end to
// the caller and keeps the read end, so the test can see when the caller lets go. PowerOff records
// its argument and, when told to, replies with an access-denied error. The slots run on the
// service thread while the test thread reads the results, so every field is guarded by the mutex.
class TLoginManagerPeer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~TLoginManagerPeer() override
    {
        // Only the read end from the latest Inhibit is still open here; earlier ones were closed
        // when they were replaced.
        if (readEnd >= 0)
            ::close(readEnd);
    }

    // What the peer saw; read by the test thread.
    QStringList inhibitArguments() const
    {
        QMutexLocker lock(&mutex);
        return inhibitArgs;
    }
    QList<bool> powerOffCalls() const
    {
        QMutexLocker lock(&mutex);
        return powerOffs;
    }
    void setRefusePowerOff(bool refuse)
    {
        QMutexLocker lock(&mutex);
        refusePowerOff = refuse;
    }
    // True once every copy of the handed-out descriptor has been closed.
    bool inhibitReleased() const
    {
        QMutexLocker lock(&mutex);
        // Before any Inhibit there is nothing to watch, so the answer is false.
        if (readEnd < 0)
            return false;
        pollfd entry{readEnd, POLLIN, 0};
        // A zero timeout makes this a check, not a wait. While a write end is open and nothing has
        // been written, the pipe is not readable, poll returns 0, and this returns false.
        if (::poll(&entry, 1, 0) != 1)
            return false;
        char byte = 0;
        // A read of 0 bytes is end of file, which the pipe reports only once no write end remains
        // open anywhere.
        return ::read(readEnd, &byte, 1) == 0;
    }

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode)
    {
        int ends[2] = {-1, -1};
        // On failure the slot returns a default-constructed descriptor, which holds no file and is
        // invalid.
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return {};
        QMutexLocker lock(&mutex);
        inhibitArgs = {what, who, why, mode};
        // A second Inhibit replaces the watched read end, so only the most recent lock is tracked.
        if (readEnd >= 0)
            ::close(readEnd);
        readEnd = ends[0];
        // The descriptor object duplicates the write end: the peer keeps no copy of its own.
        QDBusUnixFileDescriptor handed(ends[1]);
        ::close(ends[1]);
        return handed;
    }

    void PowerOff(bool interactive)
    {
        QMutexLocker lock(&mutex);
        // The call is recorded before any refusal, so refused calls still appear in powerOffCalls.
        powerOffs.append(interactive);
        if (refusePowerOff)
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                           QStringLiteral("Not allowed"));
    }

private:
    mutable QMutex mutex;
    QStringList inhibitArgs;
    QList<bool> powerOffs;
    bool refusePowerOff = false;
    int readEnd = -1;
};

// Runs this thread's event loop in short slices until the predicate holds or msecs (5 s by
// default) pass. The inhibitor's D-Bus replies are delivered as events on this thread, so sleeping
// alone would never let them arrive.
template <class Predicate> bool processEventsUntil(Predicate done, int msecs = 5000)
{
    QDeadlineTimer deadline(msecs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

class LogindBusTest : public testing::Test
{
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__)
        // Qt's D-Bus thread lives in uninstrumented Qt and glib code whose locks ThreadSanitizer cannot see.
        GTEST_SKIP() << "Qt D-Bus internals are not instrumented";
#endif
        // Without dbus-daemon on the path the test is skipped rather than failed.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        ZORVAN_SKIP_UNLESS(!daemon.isEmpty(), "dbus-daemon is not installed");
        const QString folder = TestEnvironment::makeFolder("bus");
        // The daemon listens on a socket inside a fresh test folder. --print-address=1 makes it
        // write its address to standard output, and waiting for that output means the bus is ready
        // before anyone connects.
        bus.start(daemon, {"--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:path=" + folder + "/socket"});
        ASSERT_TRUE(bus.waitForStarted());
        ASSERT_TRUE(bus.waitForReadyRead(10000)) << qPrintable(bus.readAllStandardError());
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The peer is moved onto this thread, so its slots answer calls without the test thread
        // having to run its own event loop.
        serviceThread.start();
    }

    void TearDown() override
    {
        // Nothing is registered when a test never calls registerPeer, so there is nothing to
        // unregister.
        if (peer) {
            QDBusConnection service(kServiceConnection);
            service.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
            service.unregisterService(QStringLiteral("org.freedesktop.login1"));
        }
        QDBusConnection::disconnectFromBus(kServiceConnection);
        // The thread is stopped before the peer is destroyed. Deleting the object while the thread
        // that owns it may still be delivering calls to it would race.
        serviceThread.quit();
        serviceThread.wait();
        peer.reset();
        // The daemon is stopped last, after every connection to it is gone.
        if (bus.state() != QProcess::NotRunning) {
            bus.terminate();
            bus.waitForFinished(5000);
        }
    }

    // Puts the peer on the bus under logind's name.
    void registerPeer()
    {
        // A named connection separate from the one used by the code under test, so the peer is a
        // different client on the bus. TearDown finds it again by the same name.
        QDBusConnection service = QDBusConnection::connectToBus(address, kServiceConnection);
        ASSERT_TRUE(service.isConnected());
        peer = std::make_unique<TLoginManagerPeer>();
        peer->moveToThread(&serviceThread);
        ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/login1"), peer.get(),
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.login1")));
    }

    static inline const QString kServiceConnection = QStringLiteral("logind-peer");
    QProcess bus;
    QString address;
    QThread serviceThread;
    std::unique_ptr<TLoginManagerPeer> peer;
};

TEST_F(LogindBusTest, InhibitionIsHeldWhileBusyAndReleasedWhenIdle)
{
    registerPeer();
    TSleepInhibitorDBus inhibitor(address);
    inhibitor.requestBusy();
    // The inhibitor's request is answered asynchronously, so the test runs events until the lock
    // is held. It then checks the exact what, who, why and mode arguments the inhibitor sent.
    ASSERT_TRUE(processEventsUntil([&] { return inhibitor.isHeld(); }));
    EXPECT_EQ(peer->inhibitArguments(), (QStringList{"sleep:idle", "Zorvan Backup",
                                                     "Backup jobs are running or about to run", "block"}));
    // While the lock is held, the inhibitor's copy of the write end keeps the pipe open.
    EXPECT_FALSE(peer->inhibitReleased());

    inhibitor.requestBusy(); // already held: no second lock
    inhibitor.requestIdle();
    // isHeld drops at once on requestIdle, while the peer sees the release only after events have
    // run.
    EXPECT_FALSE(inhibitor.isHeld());
    EXPECT_TRUE(processEventsUntil([&] { return peer->inhibitReleased(); }));
}

TEST_F(LogindBusTest, IdleBeforeTheAnswerDropsTheLockWhenItArrives)
{
    registerPeer();
    TSleepInhibitorDBus inhibitor(address);
    inhibitor.requestBusy();
    // Idle is requested before the answer to busy has come back. Once nothing is pending, the lock
    // that arrived must have been closed rather than kept.
    inhibitor.requestIdle();
    ASSERT_TRUE(processEventsUntil([&] { return !inhibitor.isPending(); }));
    EXPECT_FALSE(inhibitor.isHeld());
    EXPECT_TRUE(processEventsUntil([&] { return peer->inhibitReleased(); }));
}

TEST_F(LogindBusTest, BusWithoutLogindIsQuiet)
{
    // No peer is registered, so nobody owns the login manager's name. The request must still
    // finish with a signal and leave nothing held.
    TSleepInhibitorDBus inhibitor(address);
    bool answered = false;
    QObject::connect(&inhibitor, &TSleepInhibitorDBus::busyRequestFinished, [&](bool) { answered = true; });
    inhibitor.requestBusy();
    ASSERT_TRUE(processEventsUntil([&] { return answered; }));
    EXPECT_FALSE(inhibitor.isHeld());

    // PowerOff falls back to the command when nobody owns logind's name.
    const QString marker = TestEnvironment::makeFolder("fallback") + "/ran";
    // The fallback command touches a marker file, so the test can see whether it ran.
    TPowerControlLogind power(address, {"sh", "-c", "touch '" + marker + "'"});
    EXPECT_TRUE(power.PowerOffComputer());
    EXPECT_FALSE(power.lastRequestUsedLogind());
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST_F(LogindBusTest, PowerOffGoesToLogindWhichAcceptsOrRefuses)
{
    registerPeer();
    const QString marker = TestEnvironment::makeFolder("fallback") + "/ran";
    TPowerControlLogind power(address, {"sh", "-c", "touch '" + marker + "'"});
    EXPECT_TRUE(power.PowerOffComputer());
    EXPECT_TRUE(power.lastRequestUsedLogind());
    // Exactly one call reached the peer, and its interactive flag was false.
    EXPECT_EQ(peer->powerOffCalls(), QList<bool>{false}) << "never interactive";

    peer->setRefusePowerOff(true);
    EXPECT_FALSE(power.PowerOffComputer()) << "a refusal by logind is the answer";
    EXPECT_TRUE(power.lastRequestUsedLogind());
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the fallback is only for a missing logind";
}

} // namespace

#include "LogindBusTest.moc"
