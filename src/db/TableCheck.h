#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

#include "db/TableLayouts.h"

class Connection;
class Transaction;

// A column as the database's catalog describes it.
struct CatalogColumn {
    QString name;
    std::optional<FieldType> type;  // empty: a type the program cannot read at all
    QString sqlType;                // as DDL writes it: VARCHAR(50), NUMERIC(18,2), ...
    int length = 0;                 // characters, for text
    bool computed = false;
};

// What the import and the export ask of one table: its columns, and whether the import writes
// them (then a text column must hold what the import writes, and none may be computed).
struct TableUse {
    const TableLayout* layout;
    bool written;
};

// The tables each database must have for every run that reads or writes it.
std::vector<TableUse> administrativeTableUses();
std::vector<TableUse> collectionTableUses();

// The columns of the tables named, as the catalog holds them, by table name; a table that is
// not there has no entry. Only reads, in tr.
std::map<QString, std::vector<CatalogColumn>> readCatalog(Connection& connection, Transaction& tr,
                                                          const QStringList& tables);

// One text per column that keeps a run from using the table as the catalog has it (missing,
// a type that cannot be read, too short for what the import writes, computed where the import
// writes). Empty when every column can be used.
QStringList columnProblems(const TableUse& use, const std::vector<CatalogColumn>& columns);

// The type as DDL writes it; text of no fixed size is "texto".
QString sqlTypeName(const ColumnDef& column);
