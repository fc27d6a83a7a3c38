/*
 * Tests COleDateTime, a date stored as days since midnight of 30 December 1899 with the time of
 * day as a fraction, together with a valid, invalid or null status. The tests cover building from
 * parts, range checks, the ordering of negative values, conversion to and from local QDateTime,
 * the current time and strftime-style formatting.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(OleDateTime, DefaultIsValidZeroMeaningNotSet) {
    COleDateTime d;
    EXPECT_EQ(d.GetValue(), 0.0);
    EXPECT_EQ(d.GetStatus(), COleDateTime::valid);
    EXPECT_FALSE(d.IsSet());
    EXPECT_TRUE(COleDateTime(0.25).IsSet());
    COleDateTime nullValue;
    nullValue.SetStatus(COleDateTime::null);
    EXPECT_FALSE(nullValue.IsSet());
}

TEST(OleDateTime, PartsGiveTheOleNumber) {
    struct Case {
        int y, mo, d, h, mi, s;
        double expected;
    };
    // 1900-01-01 06:00 is two days after day 0 plus 6/24, giving 2.25. 2024-03-15 13:30 is day
    // 45366 plus 13.5/24 = 0.5625. Before day 0 the integer part names the day and the fraction
    // still counts forward, so -1.25 is 29 December at 06:00 and -1.75 is 18:00.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},   {1899, 12, 31, 0, 0, 0, 1.0},
        {1900, 1, 1, 6, 0, 0, 2.25},    {2024, 3, 15, 13, 30, 0, 45366.5625},
        {1899, 12, 30, 12, 0, 0, 0.5},  {1899, 12, 29, 0, 0, 0, -1.0},
        {1899, 12, 29, 6, 0, 0, -1.25}, {1899, 12, 29, 18, 0, 0, -1.75},
        {1899, 12, 28, 12, 0, 0, -2.5}, {100, 1, 1, 0, 0, 0, -657434.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        COleDateTime d(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(d.IsValid());
        EXPECT_NEAR(d.GetValue(), c.expected, 1e-9);
        EXPECT_EQ(d.GetYear(), c.y);
        EXPECT_EQ(d.GetMonth(), c.mo);
        EXPECT_EQ(d.GetDay(), c.d);
        EXPECT_EQ(d.GetHour(), c.h);
        EXPECT_EQ(d.GetMinute(), c.mi);
        EXPECT_EQ(d.GetSecond(), c.s);
    }
}

TEST(OleDateTime, OutOfRangePartsAreInvalid) {
    // Year 99 is below the accepted range, while year 100 in the cases above is valid.
    EXPECT_EQ(COleDateTime(99, 12, 31, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2024, 2, 30, 0, 0, 0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(2024, 1, 1, 24, 0, 0).GetStatus(), COleDateTime::invalid);
    // A stored number outside the calendar keeps its value and status but has no parts.
    EXPECT_EQ(COleDateTime(1e9).GetStatus(), COleDateTime::valid);
    EXPECT_FALSE(COleDateTime(1e9).HasCalendarDate());
    EXPECT_FALSE(COleDateTime(std::nan("")).HasCalendarDate());
    EXPECT_TRUE(COleDateTime(1e9).Format("%Y").isEmpty());
    EXPECT_EQ(COleDateTime(1e9).GetYear(), -1);
    EXPECT_FALSE(COleDateTime(1e9).ToQDateTime().isValid());
    // A null status is kept along with its value, and formatting then gives an empty string.
    EXPECT_EQ(COleDateTime(5.0, COleDateTime::null).GetStatus(), COleDateTime::null);
    EXPECT_TRUE(COleDateTime(5.0, COleDateTime::null).Format("%Y").isEmpty());
}

TEST(OleDateTime, NegativeDatesOrderChronologically) {
    // -1.25 is 29 December 1899 at 06:00: later than -1.0 (midnight of the same day).
    std::vector<double> values{0.25, -1.75, -1.0, 0.0, -2.0, -1.25};
    // The comparison goes by instant, not by the raw number: -2.0, -1.0, -1.25 and -1.75 are 28
    // December at midnight, then 29 December at midnight, 06:00 and 18:00.
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return COleDateTime(a) < COleDateTime(b); });
    EXPECT_EQ(values, (std::vector<double>{-2.0, -1.0, -1.25, -1.75, 0.0, 0.25}));
    for (double d : {-3.5, -1.25, -1.0, -0.5, 0.0, 0.75, 45366.5625}) {
        SCOPED_TRACE(d);
        const double back = COleDateTime::FromLinear(COleDateTime::ToLinear(d));
        // -0.5 is the same instant as 0.5 and comes back as that.
        EXPECT_DOUBLE_EQ(back, d == -0.5 ? 0.5 : d);
    }
    // Differences use the linear time. -1.25 is -1 + 0.25 = -0.75 and -2.0 stays -2, giving 1.25
    // days. -1.5 is noon on 29 December, linear -0.5, so 1.5 minus that is 2.0.
    EXPECT_DOUBLE_EQ(COleDateTime(-1.25).DaysSince(COleDateTime(-2.0)), 1.25);
    EXPECT_DOUBLE_EQ(COleDateTime(1.5).DaysSince(COleDateTime(-1.5)), 2.0);
}

TEST(OleDateTime, ConvertsToAndFromLocalQDateTime) {
    const QDateTime local(QDate(2024, 3, 15), QTime(13, 30, 15, 250), Qt::LocalTime);
    const COleDateTime d = COleDateTime::FromQDateTime(local);
    ASSERT_TRUE(d.IsValid());
    // 15.25 seconds add 15.25/86400 of a day to the 13:30 value.
    EXPECT_NEAR(d.GetValue(), 45366.5625 + 15.25 / 86400.0, 1e-9);
    EXPECT_EQ(d.ToQDateTime(), local);

    const QDateTime early(QDate(1899, 12, 29), QTime(18, 0), Qt::LocalTime);
    EXPECT_DOUBLE_EQ(COleDateTime::FromQDateTime(early).GetValue(), -1.75);
    EXPECT_EQ(COleDateTime(-1.75).ToQDateTime(), early);

    // An invalid QDateTime gives a null date, and year 50 lies outside the range and gives an
    // invalid one.
    EXPECT_EQ(COleDateTime::FromQDateTime(QDateTime()).GetStatus(), COleDateTime::null);
    EXPECT_EQ(COleDateTime::FromQDateTime(QDateTime(QDate(50, 1, 1), QTime(0, 0))).GetStatus(),
              COleDateTime::invalid);
    COleDateTime invalid(1e9);
    EXPECT_FALSE(invalid.ToQDateTime().isValid());
}

TEST(OleDateTime, CurrentTimeIsLocalNow) {
    const QDateTime before = QDateTime::currentDateTime();
    const COleDateTime now = COleDateTime::GetCurrentTime();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_TRUE(now.IsSet());
    const QDateTime q = now.ToQDateTime();
    // One millisecond of slack on each side allows for rounding in the conversion.
    EXPECT_GE(q.msecsTo(after), -1);
    EXPECT_GE(before.msecsTo(q), -1);
}

TEST(OleDateTime, FormatsWithStrftimeCodes) {
    const COleDateTime d(2024, 3, 15, 13, 30, 0);
    EXPECT_EQ(d.Format("%Y"), "2024");
    EXPECT_EQ(d.Format("%Y-%m-%d %H:%M:%S"), "2024-03-15 13:30:00");
    EXPECT_FALSE(d.Format("%A").isEmpty());
    EXPECT_EQ(d.GetDayOfWeek(), 6); // a Friday
    EXPECT_FALSE(d.Format("%x").isEmpty());
}
