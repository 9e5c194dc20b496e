/*
 * Counts down once the scheduler has armed the end-of-run shutdown, one second per timer step from
 * kSeconds, then asks TPowerControl to turn the computer off. The window follows along through the
 * Opened, Changed and Closed callbacks. The user can cut the wait short with shutdownNow, or stop
 * it with cancel or closeByUser. Cancelling clears ShutdownPending and restarts the scheduler
 * timer, which runTick stopped before opening the countdown.
 */
#include "scheduler/ShutdownCountdown.h"

#include "base/AppState.h"
#include "i18n/Translate.h"
#include "platform/desktop/PowerControl.h"
#include "scheduler/Scheduler.h"

TShutdownCountdown::TShutdownCountdown(TScheduler& scheduler, TPowerControl& power)
    : scheduler(scheduler), power(power)
{
    timer.setInterval(kStepMsecs);
    QObject::connect(&timer, &QTimer::timeout, [this] { step(); });
}

void TShutdownCountdown::open()
{
    // Count and flags are reset, so a countdown opened again starts afresh.
    SecondsLeft = kSeconds;
    opened = true;
    accepted = false;
    timer.start();
    if (Callbacks.Opened)
        Callbacks.Opened();
}

void TShutdownCountdown::step()
{
    // A step arriving after close does nothing.
    if (!opened)
        return;
    // Power-off comes on the step after SecondsLeft reaches 0, not on the step that reaches it.
    if (SecondsLeft > 0) {
        --SecondsLeft;
        if (Callbacks.Changed)
            Callbacks.Changed();
        return;
    }
    timer.stop();
    // AppTerminating is set before the power request, and cancel clears it again if the request is
    // refused.
    AppTerminating.store(true);
    if (!power.PowerOffComputer()) {
        // Refused (missing rights, policy): silently back to the schedule.
        cancel();
        return;
    }
    // The system now ends the user's session, which ends the program.
    accepted = true;
    close();
}

void TShutdownCountdown::shutdownNow()
{
    // The next step then goes straight to power-off, without a Changed callback.
    SecondsLeft = 0;
}

void TShutdownCountdown::cancel()
{
    timer.stop();
    scheduler.ShutdownPending = false;
    scheduler.enableTimer();
    AppTerminating.store(false);
    close();
}

void TShutdownCountdown::closeByUser()
{
    // After an accepted power-off only the timer stops, and ShutdownPending stays set. A countdown
    // that is not open is left alone.
    if (accepted) {
        timer.stop();
        return;
    }
    if (opened)
        cancel();
}

QString TShutdownCountdown::captionText()
{
    return ' ' + Translate(QStringLiteral("Warning!"));
}

QString TShutdownCountdown::shutdownButtonText()
{
    return Translate(QStringLiteral("Shutdown"));
}

QString TShutdownCountdown::cancelButtonText()
{
    return Translate(QStringLiteral("Cancel"));
}

QString TShutdownCountdown::labelText() const
{
    // Shown from the start, so the first second already reads 60.
    return Translate(QStringLiteral("All backup tasks are done. According to the program settings, the "
                                    "computer will be turned off after %s seconds."))
        .replace(QStringLiteral("%s"), QString::number(SecondsLeft));
}

void TShutdownCountdown::close()
{
    opened = false;
    if (Callbacks.Closed)
        Callbacks.Closed();
}
