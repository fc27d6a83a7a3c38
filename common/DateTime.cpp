/*
 * Implements the OLE date on Qt's calendar and the C library's clock. Every conversion goes
 * through a straight day count from 30 December 1899. SetDateTime, FromQDateTime and
 * GetCurrentTime build that count from a date plus milliseconds of the day and store FromLinear of
 * it. Split, the part getters, Format and the arithmetic read it back through ToLinear. Split
 * refuses values that are not valid or lie outside the years 100..9999, so the getters return -1
 * and Format returns empty text for them.
 */
#include "common/DateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <time.h>

namespace {

constexpr qint64 kMsPerDay = 86400000;
// Day 0 of the OLE count; every date is turned into its daysTo distance from here.
const QDate kBase(1899, 12, 30);

bool InRange(double dt) {
    // 1 January 100 .. 31 December 9999, 23:59:59.
    return std::isfinite(dt) && dt >= -657434.0 && dt < 2958466.0;
}

} // namespace

bool COleDateTime::HasCalendarDate() const {
    return m_status == valid && InRange(m_dt);
}

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
}

void COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // QDate accepts years outside 100..9999, so the year is checked on its own; a rejected value
    // is 0.0 with invalid status.
    if (year < 100 || year > 9999 || !date.isValid() || !time.isValid()) {
        m_dt = 0.0;
        m_status = invalid;
        return;
    }
    // Example: 1 January 1900, 12:00 is 2 days after the base plus 43200000 / 86400000, giving
    // 2.5.
    const double linear =
        double(kBase.daysTo(date)) + double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
    m_dt = FromLinear(linear);
    m_status = valid;
}

double COleDateTime::ToLinear(double dt) {
    // Example: -1.25 (29 December 1899, 06:00) has c = -1 and gives -1 - (-0.25) = -0.75, eighteen
    // hours before the base midnight.
    if (dt >= 0)
        return dt;
    const double c = std::ceil(dt);
    return c - (dt - c);
}

double COleDateTime::FromLinear(double linear) {
    if (linear >= 0)
        return linear;
    // Reverses ToLinear. Example: -0.75 has day -1 and fraction 0.25, so it gives -1.25 again.
    const double day = std::floor(linear);
    const double fraction = linear - day;
    if (fraction == 0.0)
        return day;
    // The day part counts towards the past, the fraction forwards from that day's midnight.
    return day - fraction;
}

COleDateTime COleDateTime::GetCurrentTime() {
    // The C library's local time conversion is much cheaper than QDateTime's, and bookmarks
    // take the current time when they are created.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Many bookmarks are made within one second (a file read, an import): the broken-down
    // local time of the last second is kept per thread.
    thread_local time_t cachedSeconds = -1;
    thread_local std::tm cachedTm{};
    const time_t seconds = now.tv_sec;
    // localtime_r runs only when the second changes. A failure clears the cache, so the next call
    // retries, and this call falls back to QDateTime.
    if (seconds != cachedSeconds) {
        if (!localtime_r(&seconds, &cachedTm)) {
            cachedSeconds = -1;
            return FromQDateTime(QDateTime::currentDateTime());
        }
        cachedSeconds = seconds;
    }
    const std::tm& tm = cachedTm;
    const QDate date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    const qint64 ms =
        (qint64(tm.tm_hour) * 3600 + tm.tm_min * 60 + std::min(tm.tm_sec, 59)) * 1000 +
        now.tv_nsec / 1000000;
    const double linear = double(kBase.daysTo(date)) + double(ms) / double(kMsPerDay);
    COleDateTime result;
    result.m_dt = FromLinear(linear);
    return result;
}

COleDateTime COleDateTime::FromQDateTime(const QDateTime& dateTime) {
    COleDateTime result;
    if (!dateTime.isValid()) {
        result.m_status = null;
        return result;
    }
    // The OLE number is local time, so the date and time are taken after conversion to local time.
    const QDateTime local = dateTime.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    if (date.year() < 100 || date.year() > 9999) {
        result.m_status = invalid;
        return result;
    }
    const double linear =
        double(kBase.daysTo(date)) + double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
    result.m_dt = FromLinear(linear);
    return result;
}

bool COleDateTime::Split(QDate& date, QTime& time) const {
    if (!HasCalendarDate())
        return false;
    const double linear = ToLinear(m_dt);
    double day = std::floor(linear);
    // Rounding can reach a whole day: a fraction of 0.9999999999 gives 86400000 ms, which becomes
    // midnight of the next day.
    qint64 ms = std::llround((linear - day) * double(kMsPerDay));
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += 1;
    }
    date = kBase.addDays(qint64(day));
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
    return date.isValid() && time.isValid();
}

QDateTime COleDateTime::ToQDateTime() const {
    QDate date;
    QTime time;
    if (!Split(date, time))
        return {};
    return QDateTime(date, time, Qt::LocalTime);
}

int COleDateTime::GetYear() const {
    QDate d;
    QTime t;
    return Split(d, t) ? d.year() : -1;
}
int COleDateTime::GetMonth() const {
    QDate d;
    QTime t;
    return Split(d, t) ? d.month() : -1;
}
int COleDateTime::GetDay() const {
    QDate d;
    QTime t;
    return Split(d, t) ? d.day() : -1;
}
int COleDateTime::GetHour() const {
    QDate d;
    QTime t;
    return Split(d, t) ? t.hour() : -1;
}
int COleDateTime::GetMinute() const {
    QDate d;
    QTime t;
    return Split(d, t) ? t.minute() : -1;
}
int COleDateTime::GetSecond() const {
    QDate d;
    QTime t;
    return Split(d, t) ? t.second() : -1;
}
int COleDateTime::GetDayOfWeek() const {
    QDate d;
    QTime t;
    // Qt counts 1 = Monday .. 7 = Sunday; % 7 + 1 turns Sunday 7 into 1 and Monday 1 into 2.
    return Split(d, t) ? d.dayOfWeek() % 7 + 1 : -1;
}

QString COleDateTime::Format(const char* format) const {
    QDate date;
    QTime time;
    if (!format || !Split(date, time))
        return {};
    std::tm tm{};
    tm.tm_year = date.year() - 1900;
    tm.tm_mon = date.month() - 1;
    tm.tm_mday = date.day();
    tm.tm_hour = time.hour();
    tm.tm_min = time.minute();
    tm.tm_sec = time.second();
    tm.tm_wday = date.dayOfWeek() % 7;
    tm.tm_yday = date.dayOfYear() - 1;
    // -1 leaves daylight saving time unknown to strftime.
    tm.tm_isdst = -1;
    char buffer[512];
    // strftime returns 0 when the text does not fit in 512 bytes, which gives an empty string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return QString::fromLocal8Bit(buffer, qsizetype(n));
}

double COleDateTime::DaysSince(const COleDateTime& other) const {
    return ToLinear(m_dt) - ToLinear(other.m_dt);
}

COleDateTime COleDateTime::AddDays(double days) const {
    // The days are added on the straight line, so negative dates move correctly. A non-valid
    // status is carried over, because the constructor would make the result valid.
    COleDateTime result(FromLinear(ToLinear(m_dt) + days));
    if (m_status != valid)
        result.m_status = m_status;
    return result;
}
