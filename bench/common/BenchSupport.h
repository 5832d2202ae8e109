#pragma once

#include <QString>

// Small pieces every benchmark needs: databases from the project's DDL, isql-fb runs and
// the process's peak memory.
namespace bench {

// Creates an embedded database from sql/orvalen.sql (admin) or sql/coleta.sql at path.
void createDatabase(const QString& path, bool admin);
// Runs an isql-fb script on a database; returns the elapsed seconds. Output is thrown away
// unless keepOutput is given.
double runIsql(const QString& location, const QString& script, QString* keepOutput = nullptr);
// The better of two isql-fb runs of a select whose :DATA1 and :DATA2 are replaced by the dates
// (yyyy-mm-dd), its rows printed into /dev/null.
double isqlQuerySeconds(const QString& path, const QString& statement, const char* from,
                        const char* to);

// Collections of the collection database for the export benchmarks: 2,000 producers (one in
// eleven known under another system's key), 50 routes, and loads 1..loads, the first half in
// January 2024 and the second in February, each with kCollectionsPerLoad collections.
constexpr int kCollectionsPerLoad = 10;
QString collectionLoadsScript(int loads);

// Peak resident memory of this process so far, in MB (VmHWM).
double peakMb();

}  // namespace bench
