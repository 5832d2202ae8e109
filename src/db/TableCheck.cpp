/*
 * Checks that the tables a run needs exist in a database with columns the program can use.
 * readCatalog reads the columns of the named tables from the system tables in one query and turns
 * each catalog type into a CatalogColumn through describeType. columnProblems compares a
 * TableUse's layout with those columns by name, and sqlTypeName supplies the layout's type in DDL
 * form for its messages. The two TableUses functions list the layouts each database is checked
 * against and whether the import writes them.
 */
#include "db/TableCheck.h"

#include "db/DataSet.h"
#include "db/ValueText.h"

namespace {

// The import finds a city's code by its name and state, and the client lookup reads both back;
// no other column of the table and no size is fixed.
const TableLayout& cidades() {
    // Both flags are set on CID_CODIGO, while the other two columns set only the second. All sizes
    // are 0 and its use is not written, so only existence and a readable type are checked.
    static const TableLayout layout{"CIDADES",
                                    "CID_CODIGO",
                                    {
                                        {"CID_CODIGO", FieldType::Integer, 0, 0, true, true, ""},
                                        {"CID_NOME", FieldType::VarChar, 0, 0, false, true, ""},
                                        {"CID_UF", FieldType::VarChar, 0, 0, false, true, ""},
                                    }};
    return layout;
}

// RDB$FIELDS.RDB$FIELD_TYPE codes.
enum CatalogType {
    kSmallInt = 7,
    kInteger = 8,
    kFloat = 10,
    kDFloat = 11,
    kDate = 12,
    kTime = 13,
    kChar = 14,
    kBigInt = 16,
    kBoolean = 23,
    kDouble = 27,
    kTimestamp = 35,
    kVarChar = 37,
    kCString = 40,
    kBlob = 261,
};

// The kinds as the layer reads them from a statement's description, so that a column judged
// usable here is one a dataset opens.
void describeType(CatalogColumn& c, int type, int subType, int scale, int precision) {
    // Turns a catalog type code, with its sub-type, scale and precision, into a FieldType and DDL
    // text. c.length must already be set, because the text types put it into sqlType.
    switch (type) {
        case kSmallInt:
        case kInteger:
        case kBigInt:
            if (scale < 0) {
                // A negative scale makes the integer a fixed-point number. When precision is 0,
                // the digits default to 4, 9 or 18 by storage type. For example, INTEGER with
                // scale -2, precision 0 and sub-type 1 gives NUMERIC(9,2); with sub-type 2 it
                // gives DECIMAL(9,2).
                const int digits = precision > 0       ? precision
                                   : type == kSmallInt ? 4
                                   : type == kInteger  ? 9
                                                       : 18;
                c.type = FieldType::Numeric;
                c.sqlType = QStringLiteral("%1(%2,%3)")
                                .arg(subType == 2 ? "DECIMAL" : "NUMERIC")
                                .arg(digits)
                                .arg(-scale);
            } else {
                c.type = type == kSmallInt  ? FieldType::SmallInt
                         : type == kInteger ? FieldType::Integer
                                            : FieldType::BigInt;
                c.sqlType = type == kSmallInt  ? "SMALLINT"
                            : type == kInteger ? "INTEGER"
                                               : "BIGINT";
            }
            return;
        // A BOOLEAN column passes wherever readableAs accepts SmallInt, while messages still name
        // it BOOLEAN.
        case kBoolean:
            c.type = FieldType::SmallInt;
            c.sqlType = "BOOLEAN";
            return;
        case kFloat:
        case kDFloat:
        case kDouble:
            c.type = FieldType::Double;
            c.sqlType = type == kFloat ? "FLOAT" : "DOUBLE PRECISION";
            return;
        case kDate:
            c.type = FieldType::Date;
            c.sqlType = "DATE";
            return;
        case kTime:
            c.type = FieldType::Time;
            c.sqlType = "TIME";
            return;
        case kTimestamp:
            c.type = FieldType::Timestamp;
            c.sqlType = "TIMESTAMP";
            return;
        // CSTRING is read as VarChar. The size shown comes from c.length, which is the character
        // length when the catalog has one.
        case kChar:
        case kVarChar:
        case kCString:
            c.type = type == kChar ? FieldType::Char : FieldType::VarChar;
            c.sqlType = QStringLiteral("%1(%2)")
                            .arg(type == kChar      ? "CHAR"
                                 : type == kVarChar ? "VARCHAR"
                                                    : "CSTRING")
                            .arg(c.length);
            return;
        // Sub-type 1 is text. Any other sub-type, 0 included, is binary and is named with its
        // number, as in BLOB SUB_TYPE 0.
        case kBlob:
            c.type = subType == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
            c.sqlType = subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT")
                                     : QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
            return;
        // An unknown code leaves type empty, which columnProblems reports as unreadable, quoting
        // the code from sqlType.
        default:
            c.type.reset();
            c.sqlType = QStringLiteral("de código %1").arg(type);
    }
}

// Case-insensitive linear search, so of two names equal up to case the first in catalog order
// wins. The pointer refers into columns and is valid while that vector lives.
const CatalogColumn* findColumn(const std::vector<CatalogColumn>& columns, const QString& name) {
    for (const CatalogColumn& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace

// Pointers to function-local static layouts, so they stay valid however long the list is kept.
// Only the first three are marked as written by the import.
std::vector<TableUse> administrativeTableUses() {
    return {{&layouts::CLI_FOR(), true},    {&layouts::PRODUTORES_ADM(), true},
            {&layouts::ROTAS_ADM(), true},  {&cidades(), false},
            {&layouts::DESCARGAS(), false}, {&layouts::COLETA(), false}};
}

// All four are only read. The collection database's PRODUTORES and ROTAS are checked against their
// own layouts, not the administrative ones.
std::vector<TableUse> collectionTableUses() {
    return {{&layouts::CARGAS(), false},
            {&layouts::COLETAS(), false},
            {&layouts::PRODUTORES_COLETA(), false},
            {&layouts::ROTAS_COLETA(), false}};
}

std::map<QString, std::vector<CatalogColumn>> readCatalog(Connection& connection, Transaction& tr,
                                                          const QStringList& tables) {
    // Each table name becomes a quoted literal with apostrophes doubled, so O'X becomes 'O''X'.
    // The list is spliced into the IN clause as text.
    QStringList quoted;
    for (const QString& t : tables) {
        quoted << u'\'' + QString(t).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    Query q(QStringLiteral("catalogo"));
    q.setDatabase(&connection);
    q.setTransaction(&tr);
    // TRIM strips the padding of the CHAR catalog names, so map keys and column names compare
    // equal to layout names. COALESCE prefers the character length, which gives text lengths in
    // characters. IIF turns the presence of a computed source into 1.
    q.SQL().Add(
        "SELECT TRIM(RF.RDB$RELATION_NAME), TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, "
        "F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_SCALE, F.RDB$FIELD_PRECISION, "
        "COALESCE(F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_LENGTH), "
        "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1)");
    q.SQL().Add("FROM RDB$RELATION_FIELDS RF");
    q.SQL().Add("JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE");
    q.SQL().Add("WHERE RF.RDB$RELATION_NAME IN (" + quoted.join(QStringLiteral(", ")) + ")");
    // Sorting by position keeps each table's columns in catalog order, which decides which
    // duplicate findColumn picks first.
    q.SQL().Add("ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION");
    q.Open();
    std::map<QString, std::vector<CatalogColumn>> catalog;
    for (; !q.Eof(); q.Next()) {
        CatalogColumn c;
        c.name = q.Fields(1).AsString();
        // length is filled in before describeType runs, because text types write it into sqlType.
        c.length = q.Fields(6).AsInteger();
        c.computed = q.Fields(7).AsInteger() != 0;
        describeType(c, q.Fields(2).AsInteger(), q.Fields(3).AsInteger(), q.Fields(4).AsInteger(),
                     q.Fields(5).AsInteger());
        // A table becomes a key only when it has at least one row, so a table that does not exist
        // has no entry at all.
        catalog[q.Fields(0).AsString()].push_back(c);
    }
    q.Close();
    return catalog;
}

// Reports at most one message per column. The checks run in order (missing, unreadable type,
// computed, too short) and only the first that fails is reported. The computed and length checks
// apply only when the use is written and the column is not read-only.
QStringList columnProblems(const TableUse& use, const std::vector<CatalogColumn>& columns) {
    QStringList problems;
    for (const ColumnDef& def : use.layout->columns) {
        const QString name = use.layout->name + u'.' + def.name;
        const CatalogColumn* found = findColumn(columns, def.name);
        if (!found) {
            problems << QStringLiteral("coluna %1 não existe").arg(name);
        } else if (!found->type || !readableAs(def.type, *found->type)) {
            problems << QStringLiteral("coluna %1 é %2; o programa usa %3")
                            .arg(name, found->sqlType, sqlTypeName(def));
        } else if (use.written && !def.readOnly && found->computed) {
            problems << QStringLiteral("coluna %1 é calculada pelo banco; a importação grava nela")
                            .arg(name);
        } else if (use.written && !def.readOnly && isTextType(def.type) && def.size > 0 &&
                   isTextType(*found->type) && found->length < def.size) {
            problems << QStringLiteral("coluna %1 é %2; a importação grava nela até %3 caracteres")
                            .arg(name, found->sqlType)
                            .arg(def.size);
        }
    }
    return problems;
}

// A Numeric is always shown with precision 18 and the layout's scale, whatever precision the
// catalog uses.
QString sqlTypeName(const ColumnDef& column) {
    switch (column.type) {
        case FieldType::SmallInt:
            return QStringLiteral("SMALLINT");
        case FieldType::Integer:
            return QStringLiteral("INTEGER");
        case FieldType::BigInt:
            return QStringLiteral("BIGINT");
        case FieldType::Double:
            return QStringLiteral("DOUBLE PRECISION");
        case FieldType::Numeric:
            return QStringLiteral("NUMERIC(18,%1)").arg(column.scale);
        case FieldType::Char:
            return QStringLiteral("CHAR(%1)").arg(column.size);
        case FieldType::VarChar:
            // A VarChar of size 0 has no fixed length, so the message says texto rather than
            // VARCHAR(0).
            return column.size > 0 ? QStringLiteral("VARCHAR(%1)").arg(column.size)
                                   : QStringLiteral("texto");
        case FieldType::Date:
            return QStringLiteral("DATE");
        case FieldType::Time:
            return QStringLiteral("TIME");
        case FieldType::Timestamp:
            return QStringLiteral("TIMESTAMP");
        case FieldType::TextBlob:
            return QStringLiteral("BLOB SUB_TYPE TEXT");
        case FieldType::BinaryBlob:
            return QStringLiteral("BLOB");
    }
    // Reached only for a value outside the listed cases, and then gives empty text.
    return QString();
}
