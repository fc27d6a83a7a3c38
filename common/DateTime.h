#pragma once

#include <QDateTime>
#include <QString>

// An OLE automation date: days since 30 December 1899, midnight, local time. The integer part
// counts days (negative before the base day), the fraction is the time of day and is always
// read as positive, so -1.25 is 29 December 1899, 06:00. Besides the number the value carries
// a status; the value 0.0 with valid status means "not set" (never visited, never checked).
class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // 0.0, valid: the "not set" value.
    COleDateTime() = default;
    // The given OLE date with valid status (as stored values are read back). A number outside
    // the years 100..9999 has no calendar parts: it formats as empty text.
    explicit COleDateTime(double dt, DateTimeStatus status = valid) : m_dt(dt), m_status(status) {}
    // A local date and time; invalid when a part is out of range.
    COleDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    static COleDateTime GetCurrentTime();
    // An invalid QDateTime gives a null value; a date outside 100..9999 an invalid one.
    static COleDateTime FromQDateTime(const QDateTime& dateTime);
    // Local time, to the millisecond; an invalid QDateTime unless the status is valid.
    QDateTime ToQDateTime() const;

    double GetValue() const { return m_dt; }
    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }
    // Valid and within the years 100..9999.
    bool HasCalendarDate() const;
    // Valid and not 0.0.
    bool IsSet() const { return m_status == valid && m_dt != 0.0; }
    void SetDateTime(int year, int month, int day, int hour, int minute, int second);

    // Parts of the local date and time; -1 unless valid.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday .. 7 = Saturday

    // strftime codes (%x, %X, %a, %A, %b, %B, %Y, ...) in the current C locale; empty unless
    // valid.
    QString Format(const char* format) const;

    // this - other, in days on a straight time line.
    double DaysSince(const COleDateTime& other) const;
    COleDateTime AddDays(double days) const;

    // The OLE number mapped to a straight, monotonic line: for d < 0 with c = ceil(d) the
    // value is c - (d - c). Comparisons and spans use it.
    static double ToLinear(double dt);
    static double FromLinear(double linear);

    // Chronological comparison of the numbers (status not considered).
    friend bool operator==(const COleDateTime& a, const COleDateTime& b) {
        return a.m_dt == b.m_dt && a.m_status == b.m_status;
    }
    friend bool operator<(const COleDateTime& a, const COleDateTime& b) {
        return ToLinear(a.m_dt) < ToLinear(b.m_dt);
    }
    friend bool operator>(const COleDateTime& a, const COleDateTime& b) { return b < a; }
    friend bool operator<=(const COleDateTime& a, const COleDateTime& b) { return !(b < a); }
    friend bool operator>=(const COleDateTime& a, const COleDateTime& b) { return !(a < b); }

    double m_dt = 0.0;
    DateTimeStatus m_status = valid;

private:
    bool Split(QDate& date, QTime& time) const;
};
