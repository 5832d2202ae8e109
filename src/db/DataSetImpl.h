#pragma once

// Internals shared by DataSet and EditableDataSet.

#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "db/DataSet.h"
#include "db/RowStore.h"
#include "db/Statement.h"
#include "db/TableLayouts.h"
#include "db/Value.h"

// What the layer knows of one result column.
struct ColumnInfo {
    QString name;     // result name, made unique within the result
    FieldType type;   // declared type when declared, else derived from the server's
    short scale = 0;  // server's scale (<= 0)
    const ColumnDef* declared = nullptr;
};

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
    // Statements prepared for texts given before: a dataset that takes turns between a few
    // texts (the import's lookups) prepares each of them once.
    struct SparePrepared {
        QString text;
        std::unique_ptr<Statement> statement;
    };
    std::vector<SparePrepared> spare;  // least recently used first
    bool atMostOneRow = false;
    std::uint64_t preparedVersion = ~std::uint64_t(0);
    QString preparedText;
    std::uint64_t parsedVersion = ~std::uint64_t(0);
    QString parsedText;                  // with "?" in place of each ":NAME"
    std::deque<Param> params;            // stable addresses for ParamByName
    std::vector<int> placeholderParams;  // for each "?", the index in params

    std::vector<ColumnInfo> columns;
    std::deque<Field> fields;

    RowStore rows;
    bool uniDirectional = false;
    bool editable = false;
    int passedRows = 0;  // fetched and already dropped again (forward-only)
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
