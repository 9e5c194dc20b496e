/*
 * Evaluates job schedules as local calendar days counted from 1899-12-30, each paired with a time
 * of day in milliseconds. IsScheduledDay applies the week-day or month-day rule.
 * IsScheduledXDaysFrom, NearestPastStart and NextScheduledStart combine that rule with the
 * timetable times read through TimetableEntryMsecs. NearestPastStart searches up to 100 days back
 * and NextScheduledStart up to 400 days ahead. The TJob wrappers at the end ask the same questions
 * at the program clock's current moment.
 */
#include "scheduler/Schedule.h"

#include "base/Clock.h"
#include "scheduler/Timetable.h"

#include <QVarLengthArray>

#include <algorithm>

namespace {

const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
constexpr int kDaysLookedBack = 100;
constexpr int kDaysLookedAhead = 400;

// ISO day of the week (1 Monday ... 7 Sunday); 1899-12-30 was a Saturday.
int isoDayOfWeek(qint64 day)
{
    // Day 0 gives (0+5)%7 = 5, plus 1 is 6, Saturday, and day 2 gives 1, Monday. A negative day
    // can leave a negative remainder, which is lifted by 7: day -6 gives -1, then 6, then 7,
    // Sunday.
    const qint64 shifted = (day + 5) % 7;
    return int(shifted < 0 ? shifted + 7 : shifted) + 1;
}

using TTimesOfDay = QVarLengthArray<qint32, 16>;

// The timetable's well-formed entries as milliseconds of the day, in the timetable's order.
TTimesOfDay timesOfDay(const TSchedulingSettings& schedule)
{
    TTimesOfDay times;
    for (const QString& entry : schedule.TimeTable) {
        if (const std::optional<qint32> msecs = TimetableEntryMsecs(entry))
            times.append(*msecs);
    }
    return times;
}

} // namespace

TScheduleMoment TScheduleMoment::fromLocal(const QDateTime& when)
{
    const QDateTime local = when.toLocalTime();
    // The date and time are taken after conversion to local time, so Day and MsecsOfDay are
    // wall-clock values.
    return {local.date().toJulianDay() - kEpochJulianDay, local.time().msecsSinceStartOfDay()};
}

TScheduleMoment TScheduleMoment::current()
{
    return fromLocal(Clock::currentDateTime());
}

TDateTime TScheduleMoment::toDateTime() const
{
    // The same arithmetic as DateTimeFromQDateTime, so values compare exactly with stored times.
    return double(Day) + MsecsOfDay / double(kMsecsPerDay);
}

qint64 TScheduleMoment::totalMsecs() const
{
    return Day * kMsecsPerDay + MsecsOfDay;
}

bool IsScheduledDay(const TSchedulingSettings& schedule, qint64 day)
{
    switch (schedule.SchedulingType) {
    case stDaysOfWeek:
        // The week array is indexed by ISO day 1..7 and the month array by day of month from 1, so
        // neither lookup uses index 0.
        return schedule.DaysOfWeek[std::size_t(isoDayOfWeek(day))];
    case stDaysOfMonth:
        return schedule.DaysOfMonth[std::size_t(QDate::fromJulianDay(kEpochJulianDay + day).day())];
    default:
        return false;
    }
}

bool IsScheduledXDaysFrom(const TSchedulingSettings& schedule, qint32 daysCount, const TScheduleMoment& now)
{
    if (schedule.SchedulingType == stDisabled)
        return false;
    // Only today looks at the timetable. A later day counts as soon as it is scheduled, so with
    // daysCount 1 on a Friday at 23:00 and only Saturday scheduled, the result is true.
    if (IsScheduledDay(schedule, now.Day)) {
        for (const QString& entry : schedule.TimeTable) {
            const std::optional<qint32> msecs = TimetableEntryMsecs(entry);
            if (msecs && *msecs > now.MsecsOfDay)
                return true;
        }
    }
    for (qint32 i = 1; i <= daysCount; ++i) {
        if (IsScheduledDay(schedule, now.Day + i))
            return true;
    }
    return false;
}

std::optional<TScheduleMoment> NearestPastStart(const TSchedulingSettings& schedule,
                                                const TScheduleMoment& now)
{
    const TTimesOfDay times = timesOfDay(schedule);
    if (times.isEmpty())
        return std::nullopt;
    // Walks back one calendar day at a time, keeping the day of the week and of the month by
    // arithmetic rather than converting every day into a date.
    const QDate today = QDate::fromJulianDay(kEpochJulianDay + now.Day);
    int weekDay = today.dayOfWeek();
    int monthDay = today.day();
    QDate month(today.year(), today.month(), 1);
    // j runs from 0 to kDaysLookedBack, so today and the 100 days before it are tried.
    for (int j = 0; j <= kDaysLookedBack; ++j) {
        const qint64 day = now.Day - j;
        bool scheduled = true;
        // A disabled schedule, or any other type, leaves scheduled true, so every day counts here.
        if (schedule.SchedulingType == stDaysOfWeek)
            scheduled = schedule.DaysOfWeek[std::size_t(weekDay)];
        else if (schedule.SchedulingType == stDaysOfMonth)
            scheduled = schedule.DaysOfMonth[std::size_t(monthDay)];
        if (scheduled) {
            for (qsizetype k = times.size() - 1; k >= 0; --k) {
                const TScheduleMoment candidate{day, times[k]};
                // With times 08:00 and 20:00 and now at 12:00, 20:00 is tried first and rejected,
                // then 08:00 today is returned. On an earlier day the last entry always passes.
                if (candidate.totalMsecs() < now.totalMsecs())
                    return candidate;
            }
        }
        // The week day wraps from Monday back to Sunday. When the month day passes 1, it takes the
        // previous month's length, so March 1 steps back to February 28 or 29.
        weekDay = weekDay == 1 ? 7 : weekDay - 1;
        if (--monthDay == 0) {
            month = month.addMonths(-1);
            monthDay = month.daysInMonth();
        }
    }
    return std::nullopt;
}

std::optional<TScheduleMoment> NextScheduledStart(const TSchedulingSettings& schedule,
                                                  const TScheduleMoment& now)
{
    if (schedule.SchedulingType == stDisabled)
        return std::nullopt;
    TTimesOfDay times = timesOfDay(schedule);
    if (times.isEmpty())
        return std::nullopt;
    // After sorting, the first time found strictly after now is the earliest start of that day,
    // whatever order the timetable has.
    std::sort(times.begin(), times.end());
    for (int j = 0; j <= kDaysLookedAhead; ++j) {
        const qint64 day = now.Day + j;
        if (!IsScheduledDay(schedule, day))
            continue;
        for (const qint32 msecs : times) {
            const TScheduleMoment candidate{day, msecs};
            if (candidate.totalMsecs() > now.totalMsecs())
                return candidate;
        }
    }
    return std::nullopt;
}

TDateTime NearestPastTaskBefore(const TSchedulingSettings& schedule, const TScheduleMoment& now)
{
    const std::optional<TScheduleMoment> start = NearestPastStart(schedule, now);
    // Without a past start the result is 0.
    return start ? start->toDateTime() : 0;
}

bool IsScheduledXDaysFromNow(const TJob& job, qint32 DaysCount)
{
    return IsScheduledXDaysFrom(job.SchedulingSettings, DaysCount, TScheduleMoment::current());
}

TDateTime GetDateTimeOfNearestPastTask(const TJob& job)
{
    return NearestPastTaskBefore(job.SchedulingSettings, TScheduleMoment::current());
}
