/*
 * Encodes rows for the row store as one tag byte per column followed by that column's payload,
 * built either from a statement's fetched output buffers or from a vector of Values. It also
 * decodes single columns back into Values. Tags are Value kinds plus three compact tags for small
 * integers and short text. offsets walks a row by encodedSize, so encoding, sizing and decoding
 * must agree on every layout. Payloads are copied with memcpy, so they need no alignment and keep
 * host byte order.
 */
#include "db/RowCodec.h"

#include <cstring>

#include "db/IscDateTime.h"
#include "db/Statement.h"

namespace rowcodec {

namespace {
// Appends the raw bytes of value with no padding, growing the buffer by exactly sizeof(T).
template <typename T>
void put(std::vector<char>& out, const T& value) {
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}
// Reads through memcpy, so at may point anywhere in a row, unaligned.
template <typename T>
T get(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
// A four-byte length followed by that many bytes.
void putBytes(std::vector<char>& out, const char* data, std::uint32_t size) {
    put(out, size);
    out.insert(out.end(), data, data + size);
}
// Compact forms beside the Value kinds: most whole numbers are small and most texts short, and a
// wide export keeps 200,000 rows in memory.
constexpr char kSmallInt = 9;    // int8, scale 0
constexpr char kMediumInt = 10;  // int32, scale 0
constexpr char kShortText = 11;  // length in one byte

// 5 at scale 0 takes 2 bytes (tag, int8), 1000 takes 5 bytes (tag, int32), and 12345 at scale -2
// takes 10 bytes (tag, scale, int64). Only scale 0 is compacted, since the compact forms carry no
// scale byte.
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
// Only Value::Text uses the one-byte length, because the short tag decodes as Text; BlobText
// always keeps its own tag. A 255-byte text takes 257 bytes, while a 256-byte one takes 261.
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

// Both text tags report their bytes; BlobText reports false.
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

// Clears out first, then writes one encoded column per statement column, in order.
void encodeFetched(const Statement& statement, std::vector<char>& out) {
    out.clear();
    const int n = statement.columnCount();
    for (int c = 0; c < n; ++c) {
        const XSQLVAR& v = statement.column(c);
        // A negative indicator marks NULL whatever the column's type.
        if (v.sqlind && *v.sqlind < 0) {
            out.push_back(static_cast<char>(Value::Null));
            continue;
        }
        const auto scale = static_cast<std::int8_t>(v.sqlscale);
        // Clearing the low bit drops the nullable flag, so nullable and non-nullable columns share
        // a case.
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
                // Fixed-length text is stored at its full declared length, padding included.
                putText(out, Value::Text, v.sqldata, static_cast<std::uint32_t>(v.sqllen));
                break;
            case SQL_VARYING:
                // Varying text starts with a two-byte length, followed by the bytes.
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
                // Types without a case here are stored as Null.
                out.push_back(static_cast<char>(Value::Null));
                break;
        }
    }
}

// Mirrors encodeFetched for Values; Date and Time keep only the low 32 bits of v.i.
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

// Must match the layouts written above: Int is 10 bytes (tag, scale, int64), long text is 5 plus
// its length, and an unknown tag counts as 1.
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

// Each offset is the previous one plus the size of that column. For example, a row made of small
// int, short text "abc" and Null gives offsets 0, 2 and 7.
void offsets(const char* row, int columns, std::vector<std::uint32_t>& out) {
    out.resize(static_cast<size_t>(columns));
    std::uint32_t at = 0;
    for (int c = 0; c < columns; ++c) {
        out[static_cast<size_t>(c)] = at;
        at += static_cast<std::uint32_t>(encodedSize(row + at));
    }
}

// Compact integers decode as Int without setting the scale, and short text decodes as Text.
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
