#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

// The Brazilian Portuguese regional forms the dairy's machines use: dd/mm/yyyy, hh:mm:ss on the
// 24-hour clock, decimal comma, no thousands separator. Kept in one place so the import, the
// export and the database layer never disagree on a form.
namespace br {

// 15 significant digits, trailing zeros dropped, fixed notation for 1e-4 <= |v| < 1e15,
// otherwise d[,ddd]E[-]x (1E-5, 1,5E20). Zero is "0".
QString formatFloat(double value);

// A scaled integer (NUMERIC/DECIMAL: value = unscaled * 10^scale, scale <= 0) in fixed notation,
// trailing zeros dropped, the comma only when there are decimals ("1500", "1500,5", "-0,05").
QString formatScaled(std::int64_t unscaled, int scale);

QString formatDate(const QDate& date);  // 05/03/2016
QString formatTime(const QTime& time);  // 14:07:09 (milliseconds never shown)
// Date alone at exact midnight (milliseconds included), else date, blank, time.
QString formatDateTime(const QDateTime& dateTime);

// Date-time values as days since 30/12/1899 with the time of day as the fraction.
// toDateTimeValue takes the date and time the QDateTime shows, whatever its zone;
// fromDateTimeValue returns that wall-clock value in Qt::UTC, which has no daylight-saving gap
// to move a stored midnight (compare with date() and time(), not with local QDateTimes).
double toDateTimeValue(const QDateTime& dateTime);
QDateTime fromDateTimeValue(double value);
inline QDate zeroDate() {
    return QDate(1899, 12, 30);
}

// Reads a date written day/month/year with "/"; throws Error("'%s' is not a valid date").
QDate parseDate(const QString& text);

// Whole 32-bit number: leading blanks, optional sign, decimal digits, or hexadecimal after
// "$", "x", "X", "0x", "0X". Throws Error("'%s' is not a valid integer value").
std::int32_t strToInt(const QString& text);

// Decimal number with the comma as decimal mark: optional blanks, sign, digits, decimals,
// exponent, blanks. Throws Error("'%s' is not a valid floating point value").
double strToFloat(const QString& text);

}  // namespace br
