#pragma once

#include <QString>

class Console;

// verificar: whether this station has all that exportar, importar and the window need, one
// line an item on standard output, each marked as passing (ok), failing (FALHA) or told for
// information (info), then a summary line. Writes nothing to any file or database: each
// database is read in a read-only transaction that is rolled back, and the export folder only
// gets a probe file that is removed again. configPath: the configuration's full path. Returns
// 0 when every item passes, else 1. A stop signal ends it at once (ImmediateStop).
int runStationCheck(const QString& configPath, Console& console);
