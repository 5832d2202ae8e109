/*
 * Converts numbers, dates and times to and from their Brazilian text form: comma as decimal mark,
 * day/month/year dates and hour:minute:second times. The formatters write UTF-16 units into small
 * stack buffers through putNumber, putDate and putTime and turn the used span into a QString with
 * fromBuffer. The parsers walk the QString's units directly, depend on no process locale, and
 * throw Error quoting the whole text on anything they cannot read. Date-time values are doubles
 * counting days from zeroDate(), with the time of day as the fraction.
 */
#include "text/BrFormat.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "text/Error.h"

namespace br {
namespace {

// Milliseconds in one day, the unit that turns a time of day into a fraction of a day and back.
constexpr qint64 msecsPerDay = 86400000;

// Writes n (0 <= n) with at least `width` digits, zero padded; returns the new end.
char16_t* putNumber(char16_t* out, int n, int width) {
    // Ten places hold any int, and the widths asked for are at most 4; digits are gathered from
    // the last one, so they are copied out in reverse.
    char16_t digits[12];
    int count = 0;
    // A do loop, so that 0 still writes one digit before the padding.
    do {
        digits[count++] = static_cast<char16_t>(u'0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count < width) {
        digits[count++] = u'0';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

char16_t* putDate(char16_t* out, const QDate& date) {
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    out = putNumber(out, day, 2);
    *out++ = u'/';
    out = putNumber(out, month, 2);
    *out++ = u'/';
    // A year before 1 gets its minus sign ahead of the padded magnitude: year -5 gives "-0005".
    if (year < 0) {
        *out++ = u'-';
        year = -year;
    }
    return putNumber(out, year, 4);
}

char16_t* putTime(char16_t* out, const QTime& time) {
    out = putNumber(out, time.hour(), 2);
    *out++ = u':';
    out = putNumber(out, time.minute(), 2);
    *out++ = u':';
    return putNumber(out, time.second(), 2);
}

QString fromBuffer(const char16_t* begin, const char16_t* end) {
    return QString(reinterpret_cast<const QChar*>(begin), end - begin);
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// -1 marks a unit that is no hexadecimal digit, which strToInt rejects.
int hexValue(char16_t c) {
    if (isDigit(c)) {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    if (c >= u'A' && c <= u'F') {
        return c - u'A' + 10;
    }
    return -1;
}

[[noreturn]] void invalidInteger(const QString& text) {
    throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

[[noreturn]] void invalidFloat(const QString& text) {
    throw Error(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

}  // namespace

// Worked examples: 1234.5 gives "1234,5", 1e20 goes from "1e+20" to "1E20", and 1.5e-7 goes from
// "1.5e-07" to "1,5E-7".
QString formatFloat(double value) {
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    }
    if (value == 0) {
        return QStringLiteral("0");  // -0.0 included
    }
    // "%.15g" rounds to 15 significant digits, drops trailing zeros and picks fixed notation
    // exactly for rounded magnitudes in [1e-4, 1e15); only the spelling differs from ours.
    char buffer[40];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    char16_t text[40];
    char16_t* out = text;
    for (const char* p = buffer; p != result.ptr; ++p) {
        const char c = *p;
        if (c == '.') {
            *out++ = u',';
        } else if (c == 'e') {
            *out++ = u'E';
            // The exponent keeps its sign only when negative and loses its leading zeros, though
            // never its last digit, so "e+00" would still end in "0".
            ++p;
            if (*p == '-') {
                *out++ = u'-';
            }
            ++p;  // past the sign, which to_chars always writes
            while (p + 1 != result.ptr && *p == '0') {
                ++p;
            }
            while (p != result.ptr) {
                *out++ = static_cast<char16_t>(*p++);
            }
            break;
        } else {
            *out++ = static_cast<char16_t>(c);
        }
    }
    return fromBuffer(text, out);
}

// The value is unscaled × 10^scale. 12345 at scale -2 gives "123,45"; 1200 at scale -3 gives
// "1,2"; 5 at scale -3 gives "0,005"; 5 at scale 2 gives "500".
QString formatScaled(std::int64_t unscaled, int scale) {
    const bool negative = unscaled < 0;
    // Through the unsigned type so that the most negative value has a magnitude too.
    std::uint64_t magnitude =
        negative ? ~static_cast<std::uint64_t>(unscaled) + 1 : static_cast<std::uint64_t>(unscaled);
    char16_t digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    // digits holds the number from its last digit; the first -scale of them are decimals.
    const int decimals = scale < 0 ? -scale : 0;
    // Pads with zeros until there is one more digit than there are decimals, so the integer part
    // always has a digit: 5 at scale -3 becomes the digits of 0005.
    while (count <= decimals) {
        digits[count++] = u'0';
    }
    int firstKept = 0;  // trailing zeros of the decimals are dropped
    while (firstKept < decimals && digits[firstKept] == u'0') {
        ++firstKept;
    }
    QString text;
    // Room for the sign and the comma, plus the zeros that a positive scale appends.
    text.reserve(count + 2 + (scale > 0 ? scale : 0));
    if (negative) {
        text.append(u'-');
    }
    for (int i = count - 1; i >= decimals; --i) {
        text.append(QChar(digits[i]));
    }
    for (int i = 0; i < scale; ++i) {
        text.append(u'0');
    }
    if (firstKept < decimals) {
        text.append(u',');
        for (int i = decimals - 1; i >= firstKept; --i) {
            text.append(QChar(digits[i]));
        }
    }
    return text;
}

QString formatDate(const QDate& date) {
    if (!date.isValid()) {
        return QString();
    }
    char16_t text[24];
    return fromBuffer(text, putDate(text, date));
}

QString formatTime(const QTime& time) {
    if (!time.isValid()) {
        return QString();
    }
    char16_t text[12];
    return fromBuffer(text, putTime(text, time));
}

QString formatDateTime(const QDateTime& dateTime) {
    if (!dateTime.isValid()) {
        return QString();
    }
    char16_t text[40];
    char16_t* out = putDate(text, dateTime.date());
    const QTime time = dateTime.time();
    // A date-time at midnight is written as the date alone, with no " 00:00:00".
    if (time.msecsSinceStartOfDay() != 0) {
        *out++ = u' ';
        out = putTime(out, time);
    }
    return fromBuffer(text, out);
}

// An invalid value gives 0. The day before the zero date at 18:00 gives -1.75; the day after it at
// 18:00 gives 1.75.
double toDateTimeValue(const QDateTime& dateTime) {
    if (!dateTime.isValid()) {
        return 0;
    }
    const qint64 days = zeroDate().daysTo(dateTime.date());
    const double fraction =
        static_cast<double>(dateTime.time().msecsSinceStartOfDay()) / msecsPerDay;
    // Before the zero date the whole days count down but the time of day still counts up:
    // -1.25 is 29/12/1899 06:00.
    return days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction;
}

QDateTime fromDateTimeValue(double value) {
    // Values that are not finite or lie beyond a billion days give an invalid QDateTime, which
    // also keeps the day count and the millisecond count within range.
    if (!std::isfinite(value) || std::fabs(value) > 1e9) {
        return QDateTime();
    }
    const double whole = std::trunc(value);
    auto days = static_cast<qint64>(whole);
    // The fraction is read without its sign, mirroring toDateTimeValue: -1.75 is day -1 at 18:00.
    qint64 msecs = std::llround(std::fabs(value - whole) * msecsPerDay);
    // Rounding can reach a whole day: 0.9999999999 rounds to 86400000 ms and becomes day 1 at
    // 00:00, and -1.9999999999 becomes day -2 at 00:00.
    if (msecs >= msecsPerDay) {
        msecs -= msecsPerDay;
        days += value < 0 ? -1 : 1;
    }
    // A wall-clock value without a zone: UTC has no daylight-saving gap that could move a
    // midnight to 01:00.
    return QDateTime(zeroDate().addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)),
                     Qt::UTC);
}

QDate parseDate(const QString& text) {
    // Day and month of one or two digits, the year of four (or two, taken within fifty years
    // of today, the way the regional settings read a short year).
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text.at(i) == u' ') {
        ++i;
    }
    int parts[3] = {0, 0, 0};
    int lengths[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= size || text.at(i) != u'/') {
                throw Error(QStringLiteral("'%1' is not a valid date").arg(text));
            }
            ++i;
        }
        // At most five digits are read per part, so no part can overflow an int; a longer run
        // leaves a digit where a slash or the end is expected, and the text is rejected.
        while (i < size && isDigit(text.at(i).unicode()) && lengths[part] < 5) {
            parts[part] = parts[part] * 10 + (text.at(i).unicode() - u'0');
            ++lengths[part];
            ++i;
        }
    }
    while (i < size && text.at(i) == u' ') {
        ++i;
    }
    // Spaces are allowed only around the whole date, and a three-digit year is refused.
    const bool shapeOk = i == size && lengths[0] >= 1 && lengths[0] <= 2 && lengths[1] >= 1 &&
                         lengths[1] <= 2 && (lengths[2] == 2 || lengths[2] == 4);
    if (!shapeOk) {
        throw Error(QStringLiteral("'%1' is not a valid date").arg(text));
    }
    int year = parts[2];
    // The year is placed in the current century and then moved into the hundred years
    // (thisYear-50, thisYear+50]. In 2030, "45" reads as 2045 and "95" as 1995.
    if (lengths[2] == 2) {
        const int thisYear = QDate::currentDate().year();
        year += thisYear / 100 * 100;
        if (year > thisYear + 50) {
            year -= 100;
        } else if (year <= thisYear - 50) {
            year += 100;
        }
    }
    const QDate date(year, parts[1], parts[0]);
    // QDate checks day and month against the month's length, so 31/04 is refused here.
    if (!date.isValid() || year < 1) {
        throw Error(QStringLiteral("'%1' is not a valid date").arg(text));
    }
    return date;
}

// Leading spaces, a sign and a hexadecimal prefix ($, x, X or 0x) are accepted, but trailing
// spaces are not. "-$80000000" gives -2147483648, while "2147483648" and "" throw.
std::int32_t strToInt(const QString& text) {
    const qsizetype size = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    while (i < size && s[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (i < size && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < size && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < size && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == size) {
        invalidInteger(text);
    }
    // The magnitude may reach 2^31 only for a negative number.
    const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
    std::int64_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = base == 10 ? (isDigit(s[i]) ? s[i] - u'0' : -1) : hexValue(s[i]);
        if (digit < 0) {
            invalidInteger(text);
        }
        // The check after each digit keeps the magnitude below 2^36, far from int64 overflow.
        magnitude = magnitude * base + digit;
        if (magnitude > limit) {
            invalidInteger(text);
        }
    }
    // -2^31 still fits the 64-bit type here, and the cast gives the int32 minimum.
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Accepts spaces around the text, a sign, digits with an optional comma part and an optional
// exponent, for example " -1,5E3 " or ",5". A lone "," or "e5" throws, since the mantissa needs a
// digit.
double strToFloat(const QString& text) {
    const qsizetype size = text.size();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype i = 0;
    while (i < size && s[i] == u' ') {
        ++i;
    }
    // The number is copied in the C form ("." as decimal mark) for from_chars, which neither
    // depends on the process locale nor rounds twice.
    std::string number;
    number.reserve(size);
    bool negative = false;
    if (i < size && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    int mantissaDigits = 0;
    // These counts locate the first significant digit, which the range check below uses only when
    // from_chars cannot hold the value.
    int leadingZeros = 0;   // zeros before the first significant digit
    int integerDigits = 0;  // digits before the decimal mark
    bool significant = false;
    for (; i < size && isDigit(s[i]); ++i) {
        number.push_back(static_cast<char>(s[i]));
        ++mantissaDigits;
        ++integerDigits;
        if (s[i] != u'0') {
            significant = true;
        } else if (!significant) {
            ++leadingZeros;
        }
    }
    if (i < size && s[i] == u',') {
        number.push_back('.');
        for (++i; i < size && isDigit(s[i]); ++i) {
            number.push_back(static_cast<char>(s[i]));
            ++mantissaDigits;
            if (s[i] != u'0') {
                significant = true;
            } else if (!significant) {
                ++leadingZeros;
            }
        }
    }
    if (mantissaDigits == 0) {
        invalidFloat(text);
    }
    std::int64_t exponent = 0;
    if (i < size && (s[i] == u'e' || s[i] == u'E')) {
        number.push_back('e');
        ++i;
        bool negativeExponent = false;
        if (i < size && (s[i] == u'+' || s[i] == u'-')) {
            negativeExponent = s[i] == u'-';
            number.push_back(static_cast<char>(s[i]));
            ++i;
        }
        int exponentDigits = 0;
        for (; i < size && isDigit(s[i]); ++i) {
            number.push_back(static_cast<char>(s[i]));
            ++exponentDigits;
            // Further exponent digits still go into the copied text but stop growing this count,
            // which only has to decide the order's sign.
            if (exponent < 100000) {
                exponent = exponent * 10 + (s[i] - u'0');
            }
        }
        if (exponentDigits == 0) {
            invalidFloat(text);
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    while (i < size && s[i] == u' ') {
        ++i;
    }
    if (i != size) {
        invalidFloat(text);
    }
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    // The order is the place of the first significant digit. "1e-400" gives 1 - 0 - 400 < 0 and
    // becomes 0, while "1e400" gives 401 and throws.
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is no number.
        const std::int64_t magnitudeOrder = integerDigits - leadingZeros + exponent;
        if (!significant || magnitudeOrder < 0) {
            value = 0;
        } else {
            invalidFloat(text);
        }
    } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        invalidFloat(text);
    }
    // The sign was kept out of the copied text, so it is applied here to the magnitude.
    return negative ? -value : value;
}

}  // namespace br
