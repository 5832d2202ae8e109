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
// Peak resident memory of this process so far, in MB (VmHWM).
double peakMb();
// Resident memory of this process now, in MB (VmRSS), after the allocator has handed back
// what it can.
double residentMb();
// Starts the peak over from the memory resident now, so that one phase of a benchmark is not
// charged with an earlier one's peak.
void resetPeak();

}  // namespace bench
