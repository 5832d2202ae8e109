#pragma once

#include <QString>
#include <vector>

// Column kinds as the datasets declare them.
enum class FieldType {
    SmallInt,
    Integer,
    BigInt,
    Double,
    Numeric,  // NUMERIC(18, scale), held as a scaled 64-bit integer
    Char,
    VarChar,
    Date,
    Time,
    Timestamp,
    TextBlob,
    BinaryBlob,
};

struct ColumnDef {
    QString name;
    FieldType type;
    int size = 0;   // characters, for Char and VarChar
    int scale = 0;  // decimals, for Numeric
    bool required = false;
    bool readOnly = false;  // computed by the database, or read and never written
    QString resultName;     // name in an export result when name is taken there; else empty
};

struct TableLayout {
    QString name;
    QString key;
    std::vector<ColumnDef> columns;
};

// The tables as the system reads and writes them; the datasets and their statements are built
// from these, and so are the test databases.
namespace layouts {
// Administrative database.
const TableLayout& CLI_FOR();
const TableLayout& PRODUTORES_ADM();
const TableLayout& ROTAS_ADM();
const TableLayout& DESCARGAS();
const TableLayout& COLETA();
// Collection database.
const TableLayout& CARGAS();
const TableLayout& COLETAS();
const TableLayout& PRODUTORES_COLETA();
const TableLayout& ROTAS_COLETA();
}  // namespace layouts
