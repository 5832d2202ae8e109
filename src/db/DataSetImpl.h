#pragma once

// Internals shared by DataSet and EditableDataSet.

#include <ibase.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "db/DataSet.h"
#include "db/Statement.h"
#include "db/TableLayouts.h"

// A column value as the layer holds it. Text and blob contents stay in the connection's code
// page (bytes) until somebody reads them as text.
struct Value {
    enum Kind : std::uint8_t { Null, Int, Double, Text, Date, Time, Timestamp, BlobId, BlobText };
    Kind kind = Null;
    std::int64_t i = 0;  // Int (scaled by `scale`); Date, Time; Timestamp (date << 32 | time)
    std::int8_t scale = 0;
    double d = 0;
    ISC_QUAD blob{};
    QByteArray bytes;  // Text, BlobText
};

// What the layer knows of one result column.
struct ColumnInfo {
    QString name;     // result name, made unique within the result
    FieldType type;   // declared type when declared, else derived from the server's
    short scale = 0;  // server's scale (<= 0)
    const ColumnDef* declared = nullptr;
};

// Fetched rows kept compactly: each row is a run of bytes in large chunks, one tag byte per
// column then the value at its actual length, so 200,000 wide rows stay small and no row costs a
// heap allocation of its own.
class RowStore {
  public:
    void clear();
    int count() const { return static_cast<int>(m_rows.size()); }
    const char* row(int index) const { return m_rows[static_cast<size_t>(index)]; }
    // Copies an encoded row into the arena; returns its address.
    const char* store(const char* data, size_t size);
    void append(const char* data, size_t size) { m_rows.push_back(store(data, size)); }
    void replace(int index, const char* data, size_t size) {
        m_rows[static_cast<size_t>(index)] = store(data, size);
    }
    void erase(int index) { m_rows.erase(m_rows.begin() + index); }

  private:
    static constexpr size_t kMinChunk = 4 << 10;
    static constexpr size_t kMaxChunk = 1 << 20;
    std::vector<std::unique_ptr<char[]>> m_chunks;
    size_t m_chunkSize = 0;
    size_t m_used = 0;
    std::vector<const char*> m_rows;
};

// Row encoding helpers.
namespace rowcodec {
// Appends the current output buffers of a statement as one encoded row.
void encodeFetched(const Statement& statement, std::vector<char>& out);
void encodeValues(const std::vector<Value>& values, std::vector<char>& out);
// Offsets of each column's tag within an encoded row.
void offsets(const char* row, int columns, std::vector<std::uint32_t>& out);
Value decode(const char* at);
// The bytes of a text value stored at `at`; false for any other kind.
bool isText(const char* at, const char** data, std::uint32_t* size);
size_t encodedSize(const char* at);
}  // namespace rowcodec

struct CachedChange {
    enum Kind { Inserted, Modified, Deleted } kind;
    int row;
    const char* oldRow;  // as read from the database (Modified, Deleted)
};

struct DataSetImpl {
    QString name;
    Connection* database = nullptr;
    Transaction* transaction = nullptr;
    SqlText sql;
    std::vector<ColumnDef> declared;

    // Statement and parameters, re-read whenever the text changes.
    std::unique_ptr<Statement> statement;
    std::uint64_t preparedVersion = ~std::uint64_t(0);
    QString preparedText;
    std::uint64_t parsedVersion = ~std::uint64_t(0);
    QString parsedText;                  // with "?" in place of each ":NAME"
    std::deque<Param> params;            // stable addresses for ParamByName
    std::vector<int> placeholderParams;  // for each "?", the index in params

    std::vector<ColumnInfo> columns;
    std::deque<Field> fields;

    RowStore rows;
    bool active = false;
    bool allFetched = false;
    bool eof = false;
    int current = -1;
    std::vector<std::uint32_t> currentOffsets;
    int offsetsRow = -1;
    const char* offsetsPtr = nullptr;

    DataSetState state = DataSetState::Inactive;
    std::vector<Value> editBuffer;
    std::vector<CachedChange> changes;
    std::vector<char> scratch;
};

// Shared helpers.
FieldType fieldTypeOf(const XSQLVAR& var);
// Splits ":NAME" parameters out of a statement (outside literals and comments).
QString parseParameters(const QString& text, QStringList& names);
// Binds one value into a parameter slot; storage keeps the bytes alive until execution.
void bindValue(Statement& statement, int index, const Value& value, Transaction& tr,
               std::vector<QByteArray>& storage, std::vector<std::int64_t>& numbers);
Value valueFromText(const QString& text, FieldType type, int scale);
