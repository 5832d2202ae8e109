#pragma once

// Column values to and from the text the dairy reads and types: dates as dd/mm/yyyy, numbers
// with a decimal comma, text in the connection's code page.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "db/TableLayouts.h"
#include "db/Value.h"

class Connection;
class Transaction;

inline bool isIntegerType(FieldType t) {
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::BigInt;
}
inline bool isTextType(FieldType t) {
    return t == FieldType::Char || t == FieldType::VarChar;
}
inline bool isBlobType(FieldType t) {
    return t == FieldType::TextBlob || t == FieldType::BinaryBlob;
}
// Whether a column the server gives as actual can be read as a field declared as declared.
bool readableAs(FieldType declared, FieldType actual);

double powerOfTen(int exponent);

// "dd/mm/yyyy", optionally followed by " hh:mm[:ss]".
QDateTime parseDateTime(const QString& text);

Value intValue(std::int64_t i, int scale);
Value textValue(QByteArray bytes, FieldType type);
Value dateTimeValue(const QDateTime& dt, FieldType type);
QDateTime valueDateTime(const Value& v);

Value valueFromText(const QString& text, FieldType type, int scale);
// A blob is read through the connection and transaction; without both it reads as empty text.
QString textOf(const Value& v, Connection* connection, Transaction* tr);
