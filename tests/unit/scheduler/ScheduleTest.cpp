/*
 * Checks the "HH:MM:SS" timetable text against TDateTime day fractions and the schedule queries
 * built on it: whether a start falls a given number of days from now, the nearest past start and
 * the next start, for week-day, month-day and disabled schedules. Clock's test time supplies "now"
 * for the job-based queries and is reset after each fixture test; the TScheduleMoment-based ones
 * take the moment directly. Times are compared as TDateTime values, whose fraction is the time of
 * day.
 */
#include "scheduler/Schedule.h"
#include "base/Clock.h"
#include "jobs/uJob_FilesAndFolders.h"
#include "scheduler/Timetable.h"

#include <gtest/gtest.h>

namespace {

// Builds a local time; 2024-03-04, used below, is a Monday.
QDateTime at(int year, int month, int day, int hour, int minute, int second = 0, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

// Gives the TDateTime form in which the schedule functions return their results.
TDateTime value(const QDateTime& when)
{
    return DateTimeFromQDateTime(when);
}

TEST(TimetableTest, FormatsTimesOfDayDroppingMilliseconds)
{
    const struct
    {
        QTime time;
        const char* text;
    } cases[] = {
        {QTime(0, 0, 0), "00:00:00"},       {QTime(7, 30, 0), "07:30:00"},
        {QTime(7, 5, 9, 999), "07:05:09"},  {QTime(23, 59, 59, 999), "23:59:59"},
        {QTime(12, 0, 0, 500), "12:00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatTimetableTime(c.time), c.text) << c.text;
        // The same time of day carried in a date-time value.
        const TDateTime dateTime = 45000 + c.time.msecsSinceStartOfDay() / 86400000.0;
        EXPECT_EQ(FormatTimetableTime(dateTime), c.text) << c.text;
    }
}

TEST(TimetableTest, ParsesEveryWellFormedEntryBackToItsTime)
{
    // Every seventh second of the day, 12343 times in all: the parsed value is the fraction of the
    // day, and formatting it gives the text back.
    for (int second = 0; second < 86400; second += 7) {
        const QTime time = QTime(0, 0).addSecs(second);
        const QString text = FormatTimetableTime(time);
        EXPECT_DOUBLE_EQ(ParseTimetableTime(text), time.msecsSinceStartOfDay() / 86400000.0)
            << qPrintable(text);
        EXPECT_EQ(FormatTimetableTime(ParseTimetableTime(text)), text);
    }
    // 7.5 hours out of 24 is 0.3125.
    EXPECT_DOUBLE_EQ(ParseTimetableTime("07:30:00"), 0.3125);
}

TEST(TimetableTest, RejectsTextThatIsNotAnEntry)
{
    for (const char* text : {"", "7:30:00", "07:30", "07:30:00 ", " 07:30:00", "24:00:00", "07:60:00",
                             "07:30:60", "07-30-00", "ab:cd:ef", "07:3a:00", "+7:30:00", "07:30:000"}) {
        // Only exactly two digits per field, colons, hour 0 to 23 and minutes and seconds 0 to 59,
        // with nothing around them, pass; both the throwing parser and the optional form must
        // refuse the rest.
        EXPECT_THROW(ParseTimetableTime(text), TTimetableError) << '"' << text << '"';
        EXPECT_FALSE(TimetableEntryMsecs(text).has_value()) << text;
    }
}

class ScheduleTest : public testing::Test
{
protected:
    void TearDown() override { Clock::resetTestTime(); }
};

TEST_F(ScheduleTest, ComparisonsAreStrictAtTheExactMoment)
{
    TJob_FilesAndFolders job("Monday");
    job.SchedulingSettings.SchedulingType = stDaysOfWeek;
    job.SchedulingSettings.DaysOfWeek[1] = true;
    job.SchedulingSettings.TimeTable = {"08:00:00", "20:00:00"};

    // At 20:00:00.000 the 20:00 start is neither later today nor yet past, so the nearest past
    // start is 08:00.
    Clock::setTestTime(at(2024, 3, 4, 20, 0, 0, 0));
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 0)) << "20:00:00 is not later than 20:00:00";
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 3, 4, 8, 0)));

    Clock::setTestTime(at(2024, 3, 4, 19, 59, 59, 999));
    EXPECT_TRUE(IsScheduledXDaysFromNow(job, 0));

    // One millisecond later the 20:00 start counts as past.
    Clock::setTestTime(at(2024, 3, 4, 20, 0, 0, 1));
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 3, 4, 20, 0)));
}

TEST_F(ScheduleTest, WeekDayScheduleFindsLaterTodayAndThePreviousStart)
{
    TJob_FilesAndFolders job("Monday");
    job.SchedulingSettings.SchedulingType = stDaysOfWeek;
    job.SchedulingSettings.DaysOfWeek[1] = true;
    job.SchedulingSettings.TimeTable = {"08:00:00", "20:00:00"};

    Clock::setTestTime(at(2024, 3, 4, 12, 0));
    EXPECT_TRUE(IsScheduledXDaysFromNow(job, 0));
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 3, 4, 8, 0)));

    // Before the day's first start the previous Monday's last start is the nearest.
    Clock::setTestTime(at(2024, 3, 4, 7, 0));
    // Monday 07:00: the previous start is 2024-02-26 20:00, a week back.
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 2, 26, 20, 0)));

    // Monday night: nothing later today, and Tuesday is not a scheduled day.
    Clock::setTestTime(at(2024, 3, 4, 21, 0));
    // One day from Monday is Tuesday, which is not ticked.
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 1));
    // Sunday night: Monday is tomorrow.
    Clock::setTestTime(at(2024, 3, 3, 21, 0));
    EXPECT_TRUE(IsScheduledXDaysFromNow(job, 1));
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 0));
}

TEST_F(ScheduleTest, EmptyTimetableHasNoPastStartButTomorrowStillCounts)
{
    TJob_FilesAndFolders job("Empty");
    job.SchedulingSettings.SchedulingType = stDaysOfWeek;
    job.SchedulingSettings.DaysOfWeek[2] = true; // Tuesday
    Clock::setTestTime(at(2024, 3, 4, 12, 0));   // Monday
    // With no time in the timetable there is no past start and the result is 0.
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), 0);
    // For days ahead only the day counts, so Tuesday qualifies with no times; today needs a later
    // time and gets none.
    EXPECT_TRUE(IsScheduledXDaysFromNow(job, 1));
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 0));

    job.SchedulingSettings.DaysOfWeek[2] = false;
    job.SchedulingSettings.DaysOfWeek[3] = true; // Wednesday: two days ahead
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 1));
    EXPECT_TRUE(IsScheduledXDaysFromNow(job, 2));
}

TEST_F(ScheduleTest, MonthDaysThatAMonthLacksAreNeverHit)
{
    TJob_FilesAndFolders job("Month end");
    job.SchedulingSettings.SchedulingType = stDaysOfMonth;
    // DaysOfMonth is indexed by day number, so index 31 means the 31st.
    job.SchedulingSettings.DaysOfMonth[31] = true;
    job.SchedulingSettings.TimeTable = {"20:00:00"};

    Clock::setTestTime(at(2024, 4, 15, 12, 0));
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 1));
    // From 15 April the nearest 31st is 31 March.
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 3, 31, 20, 0)));

    Clock::setTestTime(at(2024, 1, 15, 12, 0));
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2023, 12, 31, 20, 0))) << "across the year's end";

    // April 30th evening: tomorrow is May 1st, not a 31st.
    Clock::setTestTime(at(2024, 4, 30, 21, 0));
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 1));
    // May 30th: tomorrow is the 31st.
    Clock::setTestTime(at(2024, 5, 30, 21, 0));
    EXPECT_TRUE(IsScheduledXDaysFromNow(job, 1));

    // Day 30 is skipped in February (leap year included).
    job.SchedulingSettings.DaysOfMonth[31] = false;
    job.SchedulingSettings.DaysOfMonth[30] = true;
    Clock::setTestTime(at(2024, 3, 29, 12, 0));
    // From 29 March: February 2024 has 29 days and no 30th, so the nearest 30th is 30 January.
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 1, 30, 20, 0)));
}

TEST_F(ScheduleTest, NoScheduledDayGivesNoPastStartAndAnEarlyTimeFallsToYesterday)
{
    const TScheduleMoment now = TScheduleMoment::fromLocal(at(2024, 6, 15, 12, 0));
    TSchedulingSettings schedule;
    schedule.SchedulingType = stDaysOfMonth;
    schedule.TimeTable = {"09:00:00"};
    EXPECT_EQ(NearestPastTaskBefore(schedule, now), 0) << "no day ticked in the whole window";

    schedule.DaysOfMonth.fill(true);
    schedule.TimeTable = {"13:00:00"};
    // 13:00 is later than noon on 15 June, so the nearest past start is the day before.
    EXPECT_EQ(NearestPastTaskBefore(schedule, now), value(at(2024, 6, 14, 13, 0)));
}

TEST_F(ScheduleTest, DisabledScheduleNeverComesSoonButStillHasAPastStart)
{
    TJob_FilesAndFolders job("Disabled");
    job.SchedulingSettings.SchedulingType = stDisabled;
    job.SchedulingSettings.DaysOfWeek.fill(true);
    job.SchedulingSettings.DaysOfMonth.fill(true);
    job.SchedulingSettings.TimeTable = {"08:00:00", "20:00:00"};

    Clock::setTestTime(at(2024, 3, 4, 7, 0));
    // A disabled schedule is never due tomorrow, yet its past starts are still computed: 07:00
    // falls back to the previous evening's 20:00.
    EXPECT_FALSE(IsScheduledXDaysFromNow(job, 1));
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 3, 3, 20, 0)));
    Clock::setTestTime(at(2024, 3, 4, 9, 0));
    EXPECT_EQ(GetDateTimeOfNearestPastTask(job), value(at(2024, 3, 4, 8, 0)));
}

TEST_F(ScheduleTest, TimetableIsScannedFromItsLastEntryAndMalformedEntriesAreSkipped)
{
    TSchedulingSettings schedule;
    schedule.SchedulingType = stDaysOfWeek;
    schedule.DaysOfWeek.fill(true);
    const TScheduleMoment now = TScheduleMoment::fromLocal(at(2024, 3, 4, 21, 0));

    // Out of order: the last entry earlier than now wins, not the latest time.
    schedule.TimeTable = {"20:00:00", "08:00:00"};
    // Scanning from the end, 08:00 is met first and is earlier than 21:00, so it wins over the
    // later 20:00.
    EXPECT_EQ(NearestPastTaskBefore(schedule, now), value(at(2024, 3, 4, 8, 0)));

    schedule.TimeTable = {"08:00:00", "20:00:00", "25:00:00", "bad"};
    // "bad" and "25:00:00" are skipped from the end, and then 20:00 is found.
    EXPECT_EQ(NearestPastTaskBefore(schedule, now), value(at(2024, 3, 4, 20, 0)));
    EXPECT_FALSE(IsScheduledXDaysFrom(schedule, 0, now)) << "a malformed entry is never later today";
}

TEST_F(ScheduleTest, NextStartIsTheEarliestLaterStartOnAScheduledDay)
{
    TSchedulingSettings schedule;
    schedule.SchedulingType = stDaysOfWeek;
    schedule.DaysOfWeek[1] = true; // Monday
    schedule.TimeTable = {"20:00:00", "08:00:00", "bad"};
    // Yields 0 when NextScheduledStart finds no start.
    const auto next = [&schedule](const QDateTime& now) {
        const std::optional<TScheduleMoment> start =
            NextScheduledStart(schedule, TScheduleMoment::fromLocal(now));
        return start ? start->toDateTime() : 0;
    };
    EXPECT_EQ(next(at(2024, 3, 4, 7, 0)), value(at(2024, 3, 4, 8, 0))) << "entries in any order";
    // At exactly 08:00 that entry is not later, so the next start is 20:00.
    EXPECT_EQ(next(at(2024, 3, 4, 8, 0)), value(at(2024, 3, 4, 20, 0))) << "strictly later";
    // After Monday's last start the next is the following Monday's first.
    EXPECT_EQ(next(at(2024, 3, 4, 21, 0)), value(at(2024, 3, 11, 8, 0))) << "the next Monday";

    schedule.SchedulingType = stDaysOfMonth;
    schedule.DaysOfMonth[29] = true;
    // Under a month-day schedule the Monday tick no longer applies; from 1 March the next 29th is
    // 29 March.
    EXPECT_EQ(next(at(2023, 3, 1, 12, 0)), value(at(2023, 3, 29, 8, 0)));
    schedule.DaysOfMonth[29] = false;
    schedule.DaysOfMonth[31] = true;
    EXPECT_EQ(next(at(2024, 4, 1, 12, 0)), value(at(2024, 5, 31, 8, 0))) << "April has no 31st";

    schedule.DaysOfMonth.fill(false);
    // No day, a disabled schedule and an empty timetable each give no next start.
    EXPECT_EQ(next(at(2024, 4, 1, 12, 0)), 0) << "no scheduled day";
    schedule.DaysOfMonth.fill(true);
    schedule.SchedulingType = stDisabled;
    EXPECT_EQ(next(at(2024, 4, 1, 12, 0)), 0) << "disabled";
    schedule.SchedulingType = stDaysOfWeek;
    schedule.TimeTable.clear();
    EXPECT_EQ(next(at(2024, 4, 1, 12, 0)), 0) << "no start time";
}

} // namespace
