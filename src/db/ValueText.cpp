/*
 * Converts column values between Value and the text users read and type, choosing the parse or the
 * format by the field's declared type. Integers and numerics become Int values with a scale, text
 * and blobs become code-page bytes, and dates and times become server day and time numbers. textOf
 * reverses valueFromText, and reads a blob through the connection when one is given. readableAs
 * decides which server column types a declared field may be read from.
 */
#include "db/ValueText.h"

#include <cmath>

#include "db/IscDateTime.h"
#include "db/Statement.h"
#include "text/BrFormat.h"
#include "text/Cp1252.h"
#include "text/Error.h"

// Exponents 0 to 18 come from the table exactly. Any other exponent, negative ones included, goes
// to std::pow.
double powerOfTen(int exponent) {
    static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return exponent >= 0 && exponent <= 18 ? table[exponent] : std::pow(10.0, exponent);
}

namespace {

QString integerError(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// toLongLong fails on non-digits and on values outside 64 bits. The error quotes the text as
// given, before trimming.
std::int64_t parseInt64(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        throw Error(integerError(text));
    }
    return v;
}

QTime parseTime(const QString& text) {
    // Seconds are tried first and then omitted, so "7:05" reads as 07:05:00. One-digit hours are
    // accepted.
    QTime time = QTime::fromString(text.trimmed(), "H:mm:ss");
    if (!time.isValid()) {
        time = QTime::fromString(text.trimmed(), "H:mm");
    }
    if (!time.isValid()) {
        throw Error(QStringLiteral("'%1' is not a valid time").arg(text));
    }
    return time;
}

}  // namespace

// Only the first blank splits the date from the time. Without a blank the time is midnight.
QDateTime parseDateTime(const QString& text) {
    const QString trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(' ');
    const QDate date = br::parseDate(blank < 0 ? trimmed : trimmed.left(blank));
    QTime time(0, 0);
    if (blank >= 0) {
        const QString timeText = trimmed.mid(blank + 1).trimmed();
        time = QTime::fromString(timeText, "H:mm:ss");
        if (!time.isValid()) {
            time = QTime::fromString(timeText, "H:mm");
        }
        if (!time.isValid()) {
            throw Error(QStringLiteral("'%1' is not a valid date and time").arg(text));
        }
    }
    // UTC keeps the stored day and time from being shifted by the machine's time zone.
    return QDateTime(date, time, Qt::UTC);
}

Value intValue(std::int64_t i, int scale) {
    Value v;
    v.kind = Value::Int;
    v.i = i;
    v.scale = static_cast<std::int8_t>(scale);
    return v;
}

Value textValue(QByteArray bytes, FieldType type) {
    Value v;
    v.kind = isBlobType(type) ? Value::BlobText : Value::Text;
    v.bytes = std::move(bytes);
    return v;
}

// Date keeps only the date part and Time only the time part. Every other type, Timestamp included,
// stores both packed together.
Value dateTimeValue(const QDateTime& dt, FieldType type) {
    Value v;
    if (type == FieldType::Date) {
        v.kind = Value::Date;
        v.i = dateToIsc(dt.date());
    } else if (type == FieldType::Time) {
        v.kind = Value::Time;
        v.i = timeToIsc(dt.time());
    } else {
        v.kind = Value::Timestamp;
        v.i = packTimestamp(dateToIsc(dt.date()), timeToIsc(dt.time()));
    }
    return v;
}

QDateTime valueDateTime(const Value& v) {
    switch (v.kind) {
        case Value::Date:
            return QDateTime(iscToDate(static_cast<std::int32_t>(v.i)), QTime(0, 0), Qt::UTC);
        case Value::Time:
            // A Time value has no day, so it is paired with br::zeroDate. Non-temporal kinds give
            // an invalid QDateTime.
            return QDateTime(br::zeroDate(), iscToTime(static_cast<std::uint32_t>(v.i)), Qt::UTC);
        case Value::Timestamp:
            return QDateTime(iscToDate(timestampDate(v.i)), iscToTime(timestampTime(v.i)), Qt::UTC);
        default:
            return {};
    }
}

Value valueFromText(const QString& text, FieldType type, int scale) {
    // Only an exactly empty text gives Null. A blank such as " " still goes to the type's parser
    // and may throw.
    if (text.isEmpty()) {
        return {};
    }
    switch (type) {
        case FieldType::SmallInt:
        case FieldType::Integer:
            return intValue(br::strToInt(text), 0);
        case FieldType::BigInt:
            return intValue(parseInt64(text), 0);
        case FieldType::Numeric:
            // The scale is negative for decimals. For scale -2, "1,5" gives 1.5 * 100 = 150 stored
            // with scale -2. llround rounds halves away from zero.
            return intValue(std::llround(br::strToFloat(text) * powerOfTen(-scale)), scale);
        case FieldType::Double: {
            Value v;
            v.kind = Value::Double;
            v.d = br::strToFloat(text);
            return v;
        }
        case FieldType::Char:
        case FieldType::VarChar:
        case FieldType::TextBlob:
        case FieldType::BinaryBlob:
            // Blob types get the same encoding, and textValue marks them BlobText instead of Text.
            return textValue(cp1252::encode(text), type);
        case FieldType::Date:
        case FieldType::Timestamp:
            return dateTimeValue(parseDateTime(text), type);
        case FieldType::Time:
            // The time is put on the zero date so that dateTimeValue can take only the time part.
            return dateTimeValue(QDateTime(br::zeroDate(), parseTime(text)), type);
    }
    return {};
}

QString textOf(const Value& v, Connection* connection, Transaction* tr) {
    switch (v.kind) {
        case Value::Null:
            return {};
        case Value::Int:
            // A negative scale is formatted with a decimal comma, so 150 with scale -2 gives
            // "1,50"-style output from br::formatScaled. Zero or positive scales print the raw
            // integer.
            return v.scale < 0 ? br::formatScaled(v.i, v.scale) : QString::number(v.i);
        case Value::Double:
            return br::formatFloat(v.d);
        case Value::Text:
        case Value::BlobText:
            return cp1252::decode(v.bytes);
        case Value::Date:
            return br::formatDate(iscToDate(static_cast<std::int32_t>(v.i)));
        case Value::Time:
            return br::formatTime(iscToTime(static_cast<std::uint32_t>(v.i)));
        case Value::Timestamp:
            return br::formatDateTime(valueDateTime(v));
        case Value::BlobId:
            // Without both a connection and a transaction, a blob id reads as an empty string
            // rather than failing.
            if (!connection || !tr) {
                return {};
            }
            return cp1252::decode(readBlob(*connection, *tr, v.blob));
    }
    return {};
}

bool readableAs(FieldType declared, FieldType actual) {
    auto numeric = [](FieldType t) {
        return isIntegerType(t) || t == FieldType::Numeric || t == FieldType::Double;
    };
    // Exact-number fields do not accept Double columns, which could lose digits. A Double field
    // accepts every numeric type.
    if (isIntegerType(declared) || declared == FieldType::Numeric) {
        return isIntegerType(actual) || actual == FieldType::Numeric;
    }
    if (declared == FieldType::Double) {
        return numeric(actual);
    }
    if (isTextType(declared)) {
        return isTextType(actual);
    }
    if (declared == FieldType::Date || declared == FieldType::Timestamp) {
        return actual == FieldType::Date || actual == FieldType::Timestamp;
    }
    if (declared == FieldType::Time) {
        return actual == FieldType::Time || actual == FieldType::Timestamp;
    }
    // Only blob fields reach this line, and they accept either blob type.
    return isBlobType(actual);
}
