/*
 * Reads and writes one column of a dataset's current row through the dataset's shared state. While
 * the dataset is in Edit or Insert, reads and writes use its edit buffer. Otherwise reads decode
 * the column straight from the current encoded row, which is located through column offsets cached
 * on the dataset. Getters convert whatever kind is stored into the form asked for, falling back to
 * parsing the value's text. Setters convert their argument to the column's declared type and
 * scale.
 */
#include "db/Field.h"

#include <cmath>

#include "db/DataSetImpl.h"
#include "db/RowCodec.h"
#include "db/ValueText.h"
#include "text/BrFormat.h"
#include "text/Cp1252.h"
#include "text/Error.h"

namespace {

// Multiplies by ten once per step, so 2 gives 100, and zero or a negative exponent gives 1.
std::int64_t integerPowerOfTen(int exponent) {
    std::int64_t p = 1;
    for (int i = 0; i < exponent; ++i) {
        p *= 10;
    }
    return p;
}

// Null unless the dataset is editing or inserting and the buffer has a slot for this column; a
// null result sends the reader to the stored row instead.
const Value* editValue(const DataSetImpl& d, int index) {
    if ((d.state == DataSetState::Edit || d.state == DataSetState::Insert) &&
        static_cast<size_t>(index) < d.editBuffer.size()) {
        return &d.editBuffer[static_cast<size_t>(index)];
    }
    return nullptr;
}

// Gives the address of the column's tag byte in the current row, or null when no row is current,
// as on an empty result.
const char* rowColumn(DataSetImpl& d, int index) {
    if (d.current < 0 || d.current >= d.rows.count()) {
        return nullptr;
    }
    const char* row = d.rows.row(d.current);
    // Offsets are rebuilt only when the current row or its address changes; checking the address
    // as well catches a row replaced at the same index, whose bytes were stored again elsewhere.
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

// Every setter and Clear reaches the buffer only through here, so each of them throws an Error
// naming the dataset and the column when the dataset is not editing.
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

// Looks only at the tag byte, without decoding the value; no current row counts as null.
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
    // Any other kind is decoded and formatted by textOf with the dataset's database and
    // transaction.
    if (rowcodec::isText(at, &data, &size)) {
        return cp1252::decode(data, size);
    }
    return textOf(rowcodec::decode(at), d.database, m_owner->transaction());
}

// Null gives 0, and a double is rounded to nearest with llround. An integer with a negative scale
// is scaled and rounded; one with zero or positive scale is returned as stored. Any other kind
// parses its text.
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

// Scaled integers are divided by powerOfTen of the negated scale. Date and time kinds give the
// same day count as AsDateTime, and any other kind is parsed from its text.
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

// A stored double is taken as a day count already; integers and text are parsed from their
// AsString form.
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
        // Numeric keeps the column's scale in the stored integer: 7 into a column of scale -2 is
        // stored as 7 × 100 = 700 with scale -2.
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

// Integer columns round to nearest, Numeric scales to the column's scale before rounding, text and
// blob columns take the formatted text, and any other column takes the value as a day count.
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

// Date, time and timestamp columns store the converted moment, text columns its formatted text,
// and Double columns the raw day count; any other type throws.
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

// Stores a Null Value in the edit buffer; like the setters, it throws outside Edit or Insert.
void Field::Clear() {
    editableValue(m_owner->impl(), m_index) = Value{};
}
