#include "db/DataSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "db/Connection.h"
#include "db/DataSetImpl.h"
#include "db/DbError.h"
#include "db/FbClient.h"
#include "db/Transaction.h"
#include "text/BrFormat.h"
#include "text/Cp1252.h"
#include "text/Error.h"

// ---------------------------------------------------------------- dates of the client library

namespace {

// ISC_DATE counts days from 17/11/1858, whose Julian day number is 2400001.
constexpr qint64 kIscDateJulian = 2400001;

QDate iscToDate(std::int32_t days) {
    return QDate::fromJulianDay(days + kIscDateJulian);
}
std::int32_t dateToIsc(const QDate& date) {
    return static_cast<std::int32_t>(date.toJulianDay() - kIscDateJulian);
}
QTime iscToTime(std::uint32_t fractions) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(fractions / 10));
}
std::uint32_t timeToIsc(const QTime& time) {
    return static_cast<std::uint32_t>(time.msecsSinceStartOfDay()) * 10u;
}
std::int64_t packTimestamp(std::int32_t date, std::uint32_t time) {
    return (static_cast<std::int64_t>(date) << 32) | time;
}
std::int32_t timestampDate(std::int64_t packed) {
    return static_cast<std::int32_t>(packed >> 32);
}
std::uint32_t timestampTime(std::int64_t packed) {
    return static_cast<std::uint32_t>(packed & 0xffffffffu);
}

double powerOfTen(int exponent) {
    static const double table[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return exponent >= 0 && exponent <= 18 ? table[exponent] : std::pow(10.0, exponent);
}

std::int64_t integerPowerOfTen(int exponent) {
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i) {
        p *= 10;
    }
    return p;
}

bool isIntegerType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::BigInt;
}
bool isTextType(FieldType t) {
    return t == FieldType::Char || t == FieldType::VarChar;
}
bool isBlobType(FieldType t) {
    return t == FieldType::TextBlob || t == FieldType::BinaryBlob;
}

}  // namespace

// ---------------------------------------------------------------- row encoding

namespace rowcodec {

namespace {
template <typename T>
void put(std::vector<char>& out, const T& value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}
template <typename T>
T get(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
void putBytes(std::vector<char>& out, const char* data, std::uint32_t size) {
    put(out, size);
    out.insert(out.end(), data, data + size);
}
// Compact forms beside the Value kinds: most whole numbers are small and most texts short, and a
// wide export keeps 200,000 rows in memory.
constexpr char kSmallInt = 9;    // int8, scale 0
constexpr char kMediumInt = 10;  // int32, scale 0
constexpr char kShortText = 11;  // length in one byte

void putInt(std::vector<char>& out, std::int64_t value, std::int8_t scale) {
    if (scale == 0 && value >= INT8_MIN && value <= INT8_MAX) {
        out.push_back(kSmallInt);
        out.push_back(static_cast<char>(value));
    } else if (scale == 0 && value >= INT32_MIN && value <= INT32_MAX) {
        out.push_back(kMediumInt);
        put(out, static_cast<std::int32_t>(value));
    } else {
        out.push_back(static_cast<char>(Value::Int));
        out.push_back(static_cast<char>(scale));
        put(out, value);
    }
}
void putText(std::vector<char>& out, char kind, const char* data, std::uint32_t size) {
    if (kind == Value::Text && size < 256) {
        out.push_back(kShortText);
        out.push_back(static_cast<char>(static_cast<unsigned char>(size)));
        out.insert(out.end(), data, data + size);
    } else {
        out.push_back(kind);
        putBytes(out, data, size);
    }
}
}  // namespace

bool isText(const char* at, const char** data, std::uint32_t* size) {
    if (*at == kShortText) {
        *size = static_cast<unsigned char>(at[1]);
        *data = at + 2;
        return true;
    }
    if (*at == Value::Text) {
        *size = get<std::uint32_t>(at + 1);
        *data = at + 5;
        return true;
    }
    return false;
}

void encodeFetched(const Statement& statement, std::vector<char>& out) {
    out.clear();
    const int n = statement.columnCount();
    for (int c = 0; c < n; ++c) {
        const XSQLVAR& v = statement.column(c);
        if (v.sqlind && *v.sqlind < 0) {
            out.push_back(static_cast<char>(Value::Null));
            continue;
        }
        const auto scale = static_cast<std::int8_t>(v.sqlscale);
        switch (v.sqltype & ~1) {
            case SQL_SHORT:
                putInt(out, get<std::int16_t>(v.sqldata), scale);
                break;
            case SQL_LONG:
                putInt(out, get<std::int32_t>(v.sqldata), scale);
                break;
            case SQL_INT64:
                putInt(out, get<std::int64_t>(v.sqldata), scale);
                break;
            case SQL_BOOLEAN:
                putInt(out, static_cast<unsigned char>(v.sqldata[0]), 0);
                break;
            case SQL_FLOAT:
                out.push_back(static_cast<char>(Value::Double));
                put(out, static_cast<double>(get<float>(v.sqldata)));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                out.push_back(static_cast<char>(Value::Double));
                put(out, get<double>(v.sqldata));
                break;
            case SQL_TEXT:
                putText(out, Value::Text, v.sqldata, static_cast<std::uint32_t>(v.sqllen));
                break;
            case SQL_VARYING:
                putText(out, Value::Text, v.sqldata + 2, get<std::uint16_t>(v.sqldata));
                break;
            case SQL_TYPE_DATE:
                out.push_back(static_cast<char>(Value::Date));
                put(out, get<std::int32_t>(v.sqldata));
                break;
            case SQL_TYPE_TIME:
                out.push_back(static_cast<char>(Value::Time));
                put(out, get<std::uint32_t>(v.sqldata));
                break;
            case SQL_TIMESTAMP: {
                const auto ts = get<ISC_TIMESTAMP>(v.sqldata);
                out.push_back(static_cast<char>(Value::Timestamp));
                put(out, packTimestamp(ts.timestamp_date, ts.timestamp_time));
                break;
            }
            case SQL_BLOB:
                out.push_back(static_cast<char>(Value::BlobId));
                put(out, get<ISC_QUAD>(v.sqldata));
                break;
            default:
                out.push_back(static_cast<char>(Value::Null));
                break;
        }
    }
}

void encodeValues(const std::vector<Value>& values, std::vector<char>& out) {
    out.clear();
    for (const Value& v : values) {
        switch (v.kind) {
            case Value::Null:
                out.push_back(static_cast<char>(Value::Null));
                break;
            case Value::Int:
                putInt(out, v.i, v.scale);
                break;
            case Value::Double:
                out.push_back(static_cast<char>(Value::Double));
                put(out, v.d);
                break;
            case Value::Text:
            case Value::BlobText:
                putText(out, static_cast<char>(v.kind), v.bytes.constData(),
                        static_cast<std::uint32_t>(v.bytes.size()));
                break;
            case Value::Date:
                out.push_back(static_cast<char>(Value::Date));
                put(out, static_cast<std::int32_t>(v.i));
                break;
            case Value::Time:
                out.push_back(static_cast<char>(Value::Time));
                put(out, static_cast<std::uint32_t>(v.i));
                break;
            case Value::Timestamp:
                out.push_back(static_cast<char>(Value::Timestamp));
                put(out, v.i);
                break;
            case Value::BlobId:
                out.push_back(static_cast<char>(Value::BlobId));
                put(out, v.blob);
                break;
        }
    }
}

size_t encodedSize(const char* at) {
    switch (*at) {
        case kSmallInt:
            return 2;
        case kMediumInt:
            return 5;
        case kShortText:
            return 2 + static_cast<unsigned char>(at[1]);
        default:
            break;
    }
    switch (static_cast<Value::Kind>(*at)) {
        case Value::Null:
            return 1;
        case Value::Int:
            return 2 + 8;
        case Value::Double:
        case Value::Timestamp:
        case Value::BlobId:
            return 1 + 8;
        case Value::Date:
        case Value::Time:
            return 1 + 4;
        case Value::Text:
        case Value::BlobText:
            return 1 + 4 + get<std::uint32_t>(at + 1);
    }
    return 1;
}

void offsets(const char* row, int columns, std::vector<std::uint32_t>& out) {
    out.resize(static_cast<size_t>(columns));
    std::uint32_t at = 0;
    for (int c = 0; c < columns; ++c) {
        out[static_cast<size_t>(c)] = at;
        at += static_cast<std::uint32_t>(encodedSize(row + at));
    }
}

Value decode(const char* at) {
    Value v;
    switch (*at) {
        case kSmallInt:
            v.kind = Value::Int;
            v.i = static_cast<std::int8_t>(at[1]);
            return v;
        case kMediumInt:
            v.kind = Value::Int;
            v.i = get<std::int32_t>(at + 1);
            return v;
        case kShortText:
            v.kind = Value::Text;
            v.bytes = QByteArray(at + 2, static_cast<unsigned char>(at[1]));
            return v;
        default:
            break;
    }
    v.kind = static_cast<Value::Kind>(*at);
    switch (v.kind) {
        case Value::Null:
            break;
        case Value::Int:
            v.scale = static_cast<std::int8_t>(at[1]);
            v.i = get<std::int64_t>(at + 2);
            break;
        case Value::Double:
            v.d = get<double>(at + 1);
            break;
        case Value::Text:
        case Value::BlobText:
            v.bytes = QByteArray(at + 5, get<std::uint32_t>(at + 1));
            break;
        case Value::Date:
            v.i = get<std::int32_t>(at + 1);
            break;
        case Value::Time:
            v.i = get<std::uint32_t>(at + 1);
            break;
        case Value::Timestamp:
            v.i = get<std::int64_t>(at + 1);
            break;
        case Value::BlobId:
            v.blob = get<ISC_QUAD>(at + 1);
            break;
    }
    return v;
}

}  // namespace rowcodec

// ---------------------------------------------------------------- row store

void RowStore::clear() {
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_chunks.clear();
    m_chunkSize = 0;
    m_used = 0;
}

const char* RowStore::store(const char* data, size_t size) {
    if (m_used + size > m_chunkSize) {
        // Chunks start small, since most results are a row or two (every lookup opens one), and
        // double up to a megabyte for the large exports. They are never zero-filled.
        m_chunkSize = std::max(size, std::min(kMaxChunk, std::max(kMinChunk, m_chunkSize * 2)));
        m_chunks.push_back(std::make_unique_for_overwrite<char[]>(m_chunkSize));
        m_used = 0;
    }
    char* at = m_chunks.back().get() + m_used;
    std::memcpy(at, data, size);
    m_used += size;
    return at;
}

// ---------------------------------------------------------------- conversions

FieldType fieldTypeOf(const XSQLVAR& var) {
    switch (var.sqltype & ~1) {
        case SQL_SHORT:
            return var.sqlscale < 0 ? FieldType::Numeric : FieldType::SmallInt;
        case SQL_LONG:
            return var.sqlscale < 0 ? FieldType::Numeric : FieldType::Integer;
        case SQL_INT64:
            return var.sqlscale < 0 ? FieldType::Numeric : FieldType::BigInt;
        case SQL_BOOLEAN:
            return FieldType::SmallInt;
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return FieldType::Double;
        case SQL_TEXT:
            return FieldType::Char;
        case SQL_VARYING:
            return FieldType::VarChar;
        case SQL_TYPE_DATE:
            return FieldType::Date;
        case SQL_TYPE_TIME:
            return FieldType::Time;
        case SQL_TIMESTAMP:
            return FieldType::Timestamp;
        case SQL_BLOB:
            return var.sqlsubtype == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
        default:
            return FieldType::VarChar;
    }
}

namespace {

QString integerError(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

std::int64_t parseInt64(const QString& text) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        throw Error(integerError(text));
    }
    return v;
}

// "dd/mm/yyyy", optionally followed by " hh:mm[:ss]".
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
    return QDateTime(date, time, Qt::UTC);
}

QTime parseTime(const QString& text) {
    QTime time = QTime::fromString(text.trimmed(), "H:mm:ss");
    if (!time.isValid()) {
        time = QTime::fromString(text.trimmed(), "H:mm");
    }
    if (!time.isValid()) {
        throw Error(QStringLiteral("'%1' is not a valid time").arg(text));
    }
    return time;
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
            return QDateTime(br::zeroDate(), iscToTime(static_cast<std::uint32_t>(v.i)), Qt::UTC);
        case Value::Timestamp:
            return QDateTime(iscToDate(timestampDate(v.i)), iscToTime(timestampTime(v.i)), Qt::UTC);
        default:
            return {};
    }
}

}  // namespace

Value valueFromText(const QString& text, FieldType type, int scale) {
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
            return textValue(cp1252::encode(text), type);
        case FieldType::Date:
        case FieldType::Timestamp:
            return dateTimeValue(parseDateTime(text), type);
        case FieldType::Time:
            return dateTimeValue(QDateTime(br::zeroDate(), parseTime(text)), type);
    }
    return {};
}

namespace {

QString textOf(const Value& v, Connection* connection, Transaction* tr) {
    switch (v.kind) {
        case Value::Null:
            return {};
        case Value::Int:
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
            if (!connection || !tr) {
                return {};
            }
            return cp1252::decode(readBlob(*connection, *tr, v.blob));
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- parameters

QString parseParameters(const QString& text, QStringList& names) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == '\'' || c == '"') {
            // Literal or quoted name: copied as it stands up to its closing quote.
            qsizetype j = i + 1;
            while (j < n && text[j] != c) {
                ++j;
            }
            out += text.mid(i, std::min(j + 1, n) - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            qsizetype j = i;
            while (j < n && text[j] != '\n') {
                ++j;
            }
            out += text.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            qsizetype j = text.indexOf("*/", i + 2);
            j = j < 0 ? n : j + 2;
            out += text.mid(i, j - i);
            i = j;
        } else if (c == ':' && i + 1 < n && isNameChar(text[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(text[j])) {
                ++j;
            }
            names << text.mid(i + 1, j - i - 1);
            out += '?';
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

void bindValue(Statement& statement, int index, const Value& value, Transaction& tr,
               std::vector<QByteArray>& storage, std::vector<std::int64_t>& numbers) {
    const XSQLVAR& described = statement.describedParam(index);
    XSQLVAR& p = statement.param(index);
    p.sqltype = described.sqltype;
    p.sqlscale = described.sqlscale;
    p.sqlsubtype = described.sqlsubtype;
    p.sqllen = described.sqllen;

    // Every slot owns an indicator and eight bytes of number storage.
    numbers.push_back(0);
    auto* indicator = reinterpret_cast<ISC_SHORT*>(&numbers.back());
    numbers.push_back(0);
    char* number = reinterpret_cast<char*>(&numbers.back());
    p.sqlind = indicator;
    *indicator = 0;

    const short describedType = static_cast<short>(described.sqltype & ~1);
    const bool toBlob = describedType == SQL_BLOB;
    const bool toText = describedType == SQL_TEXT || describedType == SQL_VARYING;
    auto sendText = [&](const QByteArray& bytes) {
        storage.push_back(bytes);
        p.sqltype = SQL_TEXT | 1;
        p.sqllen = static_cast<ISC_SHORT>(std::min<qsizetype>(storage.back().size(), 32767));
        p.sqlsubtype = toText ? described.sqlsubtype : 0;
        p.sqldata = storage.back().data();
    };
    auto sendBlob = [&](const ISC_QUAD& id) {
        std::memcpy(number, &id, sizeof id);
        p.sqltype = SQL_BLOB | 1;
        p.sqllen = sizeof(ISC_QUAD);
        p.sqldata = number;
    };

    switch (value.kind) {
        case Value::Null:
            p.sqltype = static_cast<ISC_SHORT>(described.sqltype | 1);
            *indicator = -1;
            p.sqldata = number;
            break;
        case Value::Int:
            std::memcpy(number, &value.i, 8);
            p.sqltype = SQL_INT64 | 1;
            p.sqlscale = value.scale;
            p.sqllen = 8;
            p.sqldata = number;
            break;
        case Value::Double:
            std::memcpy(number, &value.d, 8);
            p.sqltype = SQL_DOUBLE | 1;
            p.sqlscale = 0;
            p.sqllen = 8;
            p.sqldata = number;
            break;
        case Value::Text:
        case Value::BlobText:
            if (toBlob) {
                sendBlob(writeBlob(statement.connection(), tr, value.bytes));
            } else {
                sendText(value.bytes);
            }
            break;
        case Value::Date: {
            const auto d = static_cast<ISC_DATE>(value.i);
            std::memcpy(number, &d, sizeof d);
            p.sqltype = SQL_TYPE_DATE | 1;
            p.sqllen = sizeof d;
            p.sqlscale = 0;
            p.sqldata = number;
            break;
        }
        case Value::Time: {
            const auto t = static_cast<ISC_TIME>(value.i);
            std::memcpy(number, &t, sizeof t);
            p.sqltype = SQL_TYPE_TIME | 1;
            p.sqllen = sizeof t;
            p.sqlscale = 0;
            p.sqldata = number;
            break;
        }
        case Value::Timestamp: {
            ISC_TIMESTAMP ts{timestampDate(value.i), timestampTime(value.i)};
            std::memcpy(number, &ts, sizeof ts);
            p.sqltype = SQL_TIMESTAMP | 1;
            p.sqllen = sizeof ts;
            p.sqlscale = 0;
            p.sqldata = number;
            break;
        }
        case Value::BlobId:
            if (toBlob) {
                // An unchanged blob goes back as the stored blob it refers to.
                sendBlob(value.blob);
            } else {
                sendText(readBlob(statement.connection(), tr, value.blob));
            }
            break;
    }
}

// ---------------------------------------------------------------- Field

namespace {

const Value* editValue(const DataSetImpl& d, int index) {
    if ((d.state == DataSetState::Edit || d.state == DataSetState::Insert) &&
        static_cast<size_t>(index) < d.editBuffer.size()) {
        return &d.editBuffer[static_cast<size_t>(index)];
    }
    return nullptr;
}

const char* rowColumn(DataSetImpl& d, int index) {
    if (d.current < 0 || d.current >= d.rows.count()) {
        return nullptr;
    }
    const char* row = d.rows.row(d.current);
    if (d.offsetsRow != d.current || d.offsetsPtr != row) {
        rowcodec::offsets(row, static_cast<int>(d.columns.size()), d.currentOffsets);
        d.offsetsRow = d.current;
        d.offsetsPtr = row;
    }
    return row + d.currentOffsets[static_cast<size_t>(index)];
}

Value currentValue(DataSetImpl& d, int index) {
    if (const Value* v = editValue(d, index)) {
        return *v;
    }
    const char* at = rowColumn(d, index);
    return at ? rowcodec::decode(at) : Value{};
}

Value& editableValue(DataSetImpl& d, int index) {
    if (d.state != DataSetState::Edit && d.state != DataSetState::Insert) {
        throw Error(QStringLiteral("%1 não está em edição (campo %2)")
                        .arg(d.name, d.columns[static_cast<size_t>(index)].name));
    }
    return d.editBuffer[static_cast<size_t>(index)];
}

}  // namespace

const QString& Field::FieldName() const {
    return m_owner->impl().columns[static_cast<size_t>(m_index)].name;
}

FieldType Field::DataType() const {
    return m_owner->impl().columns[static_cast<size_t>(m_index)].type;
}

bool Field::IsNull() const {
    DataSetImpl& d = m_owner->impl();
    if (const Value* v = editValue(d, m_index)) {
        return v->kind == Value::Null;
    }
    const char* at = rowColumn(d, m_index);
    return !at || static_cast<Value::Kind>(*at) == Value::Null;
}

QString Field::AsString() const {
    DataSetImpl& d = m_owner->impl();
    if (const Value* v = editValue(d, m_index)) {
        return textOf(*v, d.database, m_owner->transaction());
    }
    const char* at = rowColumn(d, m_index);
    if (!at) {
        return {};
    }
    // Text is by far the commonest kind read: decode it straight from the row.
    const char* data = nullptr;
    std::uint32_t size = 0;
    if (rowcodec::isText(at, &data, &size)) {
        return cp1252::decode(data, size);
    }
    return textOf(rowcodec::decode(at), d.database, m_owner->transaction());
}

int Field::AsInteger() const {
    const Value v = currentValue(m_owner->impl(), m_index);
    switch (v.kind) {
        case Value::Null:
            return 0;
        case Value::Int:
            return static_cast<int>(v.scale < 0 ? std::llround(double(v.i) * powerOfTen(v.scale))
                                                : v.i);
        case Value::Double:
            return static_cast<int>(std::llround(v.d));
        default:
            return br::strToInt(AsString());
    }
}

double Field::AsFloat() const {
    const Value v = currentValue(m_owner->impl(), m_index);
    switch (v.kind) {
        case Value::Null:
            return 0;
        case Value::Int:
            return v.scale < 0 ? double(v.i) / powerOfTen(-v.scale) : double(v.i);
        case Value::Double:
            return v.d;
        case Value::Date:
        case Value::Time:
        case Value::Timestamp:
            return br::toDateTimeValue(valueDateTime(v));
        default:
            return br::strToFloat(AsString());
    }
}

double Field::AsDateTime() const {
    const Value v = currentValue(m_owner->impl(), m_index);
    switch (v.kind) {
        case Value::Null:
            return 0;
        case Value::Date:
        case Value::Time:
        case Value::Timestamp:
            return br::toDateTimeValue(valueDateTime(v));
        case Value::Double:
            return v.d;
        default:
            return br::toDateTimeValue(parseDateTime(AsString()));
    }
}

void Field::setAsString(const QString& value) {
    DataSetImpl& d = m_owner->impl();
    Value& target = editableValue(d, m_index);
    const ColumnInfo& c = d.columns[static_cast<size_t>(m_index)];
    target = valueFromText(value, c.type, c.scale);
}

void Field::setAsInteger(int value) {
    DataSetImpl& d = m_owner->impl();
    Value& target = editableValue(d, m_index);
    const ColumnInfo& c = d.columns[static_cast<size_t>(m_index)];
    if (isIntegerType(c.type)) {
        target = intValue(value, 0);
    } else if (c.type == FieldType::Numeric) {
        target = intValue(std::int64_t(value) * integerPowerOfTen(-c.scale), c.scale);
    } else if (c.type == FieldType::Double) {
        target = Value{};
        target.kind = Value::Double;
        target.d = value;
    } else if (isTextType(c.type) || isBlobType(c.type)) {
        target = textValue(QByteArray::number(value), c.type);
    } else {
        target = valueFromText(QString::number(value), c.type, c.scale);
    }
}

void Field::setAsFloat(double value) {
    DataSetImpl& d = m_owner->impl();
    Value& target = editableValue(d, m_index);
    const ColumnInfo& c = d.columns[static_cast<size_t>(m_index)];
    if (isIntegerType(c.type)) {
        target = intValue(std::llround(value), 0);
    } else if (c.type == FieldType::Numeric) {
        target = intValue(std::llround(value * powerOfTen(-c.scale)), c.scale);
    } else if (c.type == FieldType::Double) {
        target = Value{};
        target.kind = Value::Double;
        target.d = value;
    } else if (isTextType(c.type) || isBlobType(c.type)) {
        target = textValue(cp1252::encode(br::formatFloat(value)), c.type);
    } else {
        target = dateTimeValue(br::fromDateTimeValue(value), c.type);
    }
}

void Field::setAsDateTime(double value) {
    DataSetImpl& d = m_owner->impl();
    Value& target = editableValue(d, m_index);
    const ColumnInfo& c = d.columns[static_cast<size_t>(m_index)];
    const QDateTime dt = br::fromDateTimeValue(value);
    if (c.type == FieldType::Date || c.type == FieldType::Time || c.type == FieldType::Timestamp) {
        target = dateTimeValue(dt, c.type);
    } else if (isTextType(c.type)) {
        target = textValue(cp1252::encode(br::formatDateTime(dt)), c.type);
    } else if (c.type == FieldType::Double) {
        target = Value{};
        target.kind = Value::Double;
        target.d = value;
    } else {
        throw Error(QStringLiteral("O campo %1 não aceita data e hora").arg(c.name));
    }
}

void Field::Clear() {
    editableValue(m_owner->impl(), m_index) = Value{};
}

// ---------------------------------------------------------------- Param

void Param::setAsString(const QString& value) {
    m_value = value;
    m_null = value.isEmpty();
}

void Param::Clear() {
    m_value.clear();
    m_null = true;
}

// ---------------------------------------------------------------- DataSet

DataSet::DataSet(QString name) : m_impl(std::make_unique<DataSetImpl>()) {
    m_impl->name = std::move(name);
}

DataSet::~DataSet() {
    releaseStatements();
    if (m_impl->database) {
        m_impl->database->unregisterDataSet(this);
    }
}

const QString& DataSet::name() const {
    return m_impl->name;
}

void DataSet::setDatabase(Connection* connection) {
    if (m_impl->database == connection) {
        return;
    }
    Close();
    releaseStatements();
    if (m_impl->database) {
        m_impl->database->unregisterDataSet(this);
    }
    m_impl->database = connection;
    if (connection) {
        connection->registerDataSet(this);
    }
}

Connection* DataSet::Database() const {
    return m_impl->database;
}

void DataSet::setTransaction(Transaction* transaction) {
    m_impl->transaction = transaction;
}

Transaction* DataSet::transaction() const {
    if (m_impl->transaction) {
        return m_impl->transaction;
    }
    return m_impl->database ? m_impl->database->defaultTransaction() : nullptr;
}

SqlText& DataSet::SQL() {
    return m_impl->sql;
}

const SqlText& DataSet::SQL() const {
    return m_impl->sql;
}

void DataSet::setDeclaredFields(std::vector<ColumnDef> fields) {
    m_impl->declared = std::move(fields);
    m_impl->preparedVersion = ~std::uint64_t(0);
    m_impl->preparedText.clear();
}

namespace {

void reparse(DataSetImpl& d) {
    if (d.parsedVersion == d.sql.version()) {
        return;
    }
    QStringList names;
    d.parsedText = parseParameters(d.sql.Text(), names);
    d.placeholderParams.clear();
    for (const QString& name : names) {
        int index = -1;
        for (size_t i = 0; i < d.params.size(); ++i) {
            if (d.params[i].name().compare(name, Qt::CaseInsensitive) == 0) {
                index = static_cast<int>(i);
                break;
            }
        }
        if (index < 0) {
            d.params.push_back(Param(name));
            index = static_cast<int>(d.params.size() - 1);
        }
        d.placeholderParams.push_back(index);
    }
    d.parsedVersion = d.sql.version();
}

bool readableAs(FieldType declared, FieldType actual) {
    auto numeric = [](FieldType t) {
        return isIntegerType(t) || t == FieldType::Numeric || t == FieldType::Double;
    };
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
    return isBlobType(actual);
}

void describeColumns(DataSet& owner, DataSetImpl& d) {
    const Statement& s = *d.statement;
    d.columns.clear();
    d.columns.reserve(static_cast<size_t>(s.columnCount()));
    for (int i = 0; i < s.columnCount(); ++i) {
        const XSQLVAR& v = s.column(i);
        ColumnInfo c;
        const QString base = QString::fromLatin1(v.aliasname, v.aliasname_length).trimmed();
        // A name already taken in the result gets 1, or the next number free.
        QString name = base;
        auto taken = [&](const QString& candidate) {
            for (const ColumnInfo& other : d.columns) {
                if (other.name.compare(candidate, Qt::CaseInsensitive) == 0) {
                    return true;
                }
            }
            return false;
        };
        for (int n = 1; taken(name); ++n) {
            name = base + QString::number(n);
        }
        c.name = name;
        c.scale = v.sqlscale;
        c.type = fieldTypeOf(v);
        d.columns.push_back(c);
    }
    for (const ColumnDef& def : d.declared) {
        const QString& wanted = def.name;
        ColumnInfo* found = nullptr;
        for (ColumnInfo& c : d.columns) {
            if (c.name.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = &c;
                break;
            }
        }
        if (!found) {
            throw Error(QStringLiteral("%1: campo '%2' não encontrado").arg(d.name, wanted));
        }
        if (!readableAs(def.type, found->type)) {
            throw Error(
                QStringLiteral("%1: tipo incompatível para o campo '%2'").arg(d.name, wanted));
        }
        found->type = def.type;
        found->declared = &def;
    }
    d.fields.clear();
    for (int i = 0; i < static_cast<int>(d.columns.size()); ++i) {
        d.fields.push_back(Field(&owner, i));
    }
}

bool fetchOne(DataSetImpl& d) {
    if (d.allFetched) {
        return false;
    }
    if (!d.statement->fetch()) {
        d.allFetched = true;
        d.statement->closeCursor();
        return false;
    }
    rowcodec::encodeFetched(*d.statement, d.scratch);
    d.rows.append(d.scratch.data(), d.scratch.size());
    return true;
}

}  // namespace

Param& DataSet::ParamByName(const QString& name) {
    reparse(*m_impl);
    for (Param& p : m_impl->params) {
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) {
            return p;
        }
    }
    throw Error(QStringLiteral("%1: parâmetro '%2' não encontrado").arg(m_impl->name, name));
}

void DataSet::Open() {
    DataSetImpl& d = *m_impl;
    if (d.active) {
        return;
    }
    if (d.sql.isEmpty() || d.sql.Text().trimmed().isEmpty()) {
        throw Error(QStringLiteral("%1: comando SQL vazio").arg(d.name));
    }
    if (!d.database) {
        throw Error(QStringLiteral("%1: sem banco de dados").arg(d.name));
    }
    if (!d.database->Connected()) {
        d.database->Open();
    }
    Transaction* tr = transaction();
    if (!tr) {
        throw Error(QStringLiteral("%1: sem transação").arg(d.name));
    }
    if (!tr->Active()) {
        tr->StartTransaction();
    }
    reparse(d);
    if (!d.statement) {
        d.statement = std::make_unique<Statement>(*d.database);
    }
    if (d.preparedVersion != d.sql.version() || !d.statement->prepared()) {
        // Callers rewrite the same text before every use (the import's "... = 0" select): only
        // a text that really differs is prepared again.
        const QString text = d.sql.Text();
        if (!d.statement->prepared() || text != d.preparedText) {
            d.preparedVersion = ~std::uint64_t(0);
            d.statement->prepare(*tr, d.parsedText, text);
            describeColumns(*this, d);
            d.preparedText = text;
        }
        d.preparedVersion = d.sql.version();
    }

    // Parameters take the prepared parameter's type: dates are read in the dairy's form.
    Statement& s = *d.statement;
    std::vector<QByteArray> storage;
    std::vector<std::int64_t> numbers;
    numbers.reserve(static_cast<size_t>(s.paramCount()) * 2 + 2);
    storage.reserve(static_cast<size_t>(s.paramCount()));
    for (int i = 0; i < s.paramCount(); ++i) {
        const Param& p = d.params[static_cast<size_t>(d.placeholderParams[static_cast<size_t>(i)])];
        Value v;
        if (!p.IsNull()) {
            const XSQLVAR& described = s.describedParam(i);
            const FieldType type = fieldTypeOf(described);
            if (type == FieldType::Date || type == FieldType::Time ||
                type == FieldType::Timestamp || isTextType(type)) {
                v = valueFromText(p.AsString(), type, described.sqlscale);
            } else {
                v = textValue(cp1252::encode(p.AsString()), FieldType::VarChar);
            }
        }
        bindValue(s, i, v, *tr, storage, numbers);
    }
    s.execute(*tr);

    d.rows.clear();
    d.changes.clear();
    d.allFetched = !s.isSelect();
    d.offsetsRow = -1;
    d.active = true;
    d.state = DataSetState::Browse;
    fetchOne(d);
    d.current = d.rows.count() > 0 ? 0 : -1;
    d.eof = d.rows.count() == 0;
}

void DataSet::Close() {
    DataSetImpl& d = *m_impl;
    if (d.statement) {
        d.statement->closeCursor();
    }
    d.rows.clear();
    d.changes.clear();
    d.editBuffer.clear();
    d.active = false;
    d.allFetched = false;
    d.eof = true;
    d.current = -1;
    d.offsetsRow = -1;
    d.state = DataSetState::Inactive;
}

bool DataSet::Active() const {
    return m_impl->active;
}

DataSetState DataSet::State() const {
    return m_impl->state;
}

void DataSet::First() {
    DataSetImpl& d = *m_impl;
    if (!d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados fechado").arg(d.name));
    }
    d.current = d.rows.count() > 0 ? 0 : -1;
    d.eof = d.rows.count() == 0;
}

void DataSet::Next() {
    DataSetImpl& d = *m_impl;
    if (!d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados fechado").arg(d.name));
    }
    if (d.eof) {
        return;
    }
    if (d.current + 1 < d.rows.count() || fetchOne(d)) {
        ++d.current;
    } else {
        d.eof = true;
    }
}

bool DataSet::Eof() const {
    return m_impl->eof;
}

void DataSet::FetchAll() {
    DataSetImpl& d = *m_impl;
    if (!d.active) {
        throw Error(QStringLiteral("%1: operação em conjunto de dados fechado").arg(d.name));
    }
    while (fetchOne(d)) {
    }
}

int DataSet::RecordCount() const {
    return m_impl->rows.count();
}

int DataSet::RecNo() const {
    return m_impl->current;
}

int DataSet::FieldCount() const {
    return static_cast<int>(m_impl->columns.size());
}

Field& DataSet::Fields(int index) {
    if (index < 0 || index >= FieldCount()) {
        throw Error(QStringLiteral("%1: índice de campo fora dos limites (%2)")
                        .arg(m_impl->name)
                        .arg(index));
    }
    return m_impl->fields[static_cast<size_t>(index)];
}

Field* DataSet::FindField(const QString& name) {
    for (size_t i = 0; i < m_impl->columns.size(); ++i) {
        if (m_impl->columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            return &m_impl->fields[i];
        }
    }
    return nullptr;
}

Field& DataSet::FieldByName(const QString& name) {
    if (Field* f = FindField(name)) {
        return *f;
    }
    throw Error(QStringLiteral("%1: campo '%2' não encontrado").arg(m_impl->name, name));
}

void DataSet::releaseStatements() noexcept {
    if (m_impl->statement) {
        m_impl->statement->drop();
        m_impl->statement.reset();
    }
    m_impl->preparedVersion = ~std::uint64_t(0);
    m_impl->preparedText.clear();
}

void DataSet::detachFromDatabase() noexcept {
    releaseStatements();
    m_impl->database = nullptr;
}
