/*
 * Converts between Qt dates and times and the client library's forms: dates as day counts from the
 * base date, and times as tenths of a millisecond since midnight. So noon, 43,200,000 ms, is
 * 432,000,000, and converting back drops the last tenth.
 */
#pragma once

// Dates and times as the client library encodes them.

#include <QDate>
#include <QTime>
#include <cstdint>

// ISC_DATE counts days from 17/11/1858, whose Julian day number is 2400001.
inline constexpr qint64 kIscDateJulian = 2400001;

inline QDate iscToDate(std::int32_t days) {
    return QDate::fromJulianDay(days + kIscDateJulian);
}
inline std::int32_t dateToIsc(const QDate& date) {
    return static_cast<std::int32_t>(date.toJulianDay() - kIscDateJulian);
}
inline QTime iscToTime(std::uint32_t fractions) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(fractions / 10));
}
inline std::uint32_t timeToIsc(const QTime& time) {
    return static_cast<std::uint32_t>(time.msecsSinceStartOfDay()) * 10u;
}
// The date goes in the high 32 bits and the time in the low ones; timestampDate shifts back
// arithmetically, so dates before the base date keep their sign.
inline std::int64_t packTimestamp(std::int32_t date, std::uint32_t time) {
    return (static_cast<std::int64_t>(date) << 32) | time;
}
inline std::int32_t timestampDate(std::int64_t packed) {
    return static_cast<std::int32_t>(packed >> 32);
}
inline std::uint32_t timestampTime(std::int64_t packed) {
    return static_cast<std::uint32_t>(packed & 0xffffffffu);
}
