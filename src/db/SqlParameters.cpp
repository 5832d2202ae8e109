/*
 * Turns ":NAME" parameters in SQL text into '?' placeholders while collecting their names in
 * order. It also binds a Value into a statement parameter slot according to the type the server
 * described. bindValue points the slot at data kept in the caller's vectors: storage holds text
 * bytes, and numbers holds indicators and numeric payloads.
 */
#include "db/SqlParameters.h"

#include <algorithm>
#include <cstring>

#include "db/IscDateTime.h"
#include "db/Statement.h"

// Quotes and comments are copied untouched. So "a = :A and b = ':B'" becomes "a = ? and b = ':B'"
// with names [A]. Each occurrence adds a name, so a repeated name appears twice.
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
            // An unterminated quote copies the rest of the text.
            out += text.mid(i, std::min(j + 1, n) - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && text[i + 1] == '-') {
            // Stops before the newline; the next pass copies the newline itself.
            qsizetype j = i;
            while (j < n && text[j] != '\n') {
                ++j;
            }
            out += text.mid(i, j - i);
            i = j;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            // An unterminated block comment runs to the end of the text.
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

// Starts from the described type, scale, subtype and length, then lets the value's kind override
// them. Every type it sets carries the nullable bit, so the indicator is consulted.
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
    // Sends the bytes as fixed text of their own length, capped at 32767, whatever the described
    // type. The described subtype is kept only for text columns.
    auto sendText = [&](const QByteArray& bytes) {
        storage.push_back(bytes);
        p.sqltype = SQL_TEXT | 1;
        p.sqllen = static_cast<ISC_SHORT>(std::min<qsizetype>(storage.back().size(), 32767));
        p.sqlsubtype = toText ? described.sqlsubtype : 0;
        p.sqldata = storage.back().data();
    };
    // The blob id is copied into this slot's eight-byte number storage.
    auto sendBlob = [&](const ISC_QUAD& id) {
        std::memcpy(number, &id, sizeof id);
        p.sqltype = SQL_BLOB | 1;
        p.sqllen = sizeof(ISC_QUAD);
        p.sqldata = number;
    };

    switch (value.kind) {
        case Value::Null:
            // Keeps the described type with the nullable bit set, and sets the indicator to -1.
            p.sqltype = static_cast<ISC_SHORT>(described.sqltype | 1);
            *indicator = -1;
            p.sqldata = number;
            break;
        case Value::Int:
            // Always sent as INT64 with the value's own scale, not the described one.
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
            // Text bound to a blob column is first written as a new blob in tr, and its id is
            // sent.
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
                // A blob id bound to a non-blob column sends the blob's contents as text.
                sendText(readBlob(statement.connection(), tr, value.blob));
            }
            break;
    }
}
