#pragma once

#include <QString>

class ExportView;
struct DataModule;

// "Gerar": writes the collections of the date range to a new file in the chosen folder.
// Failures are thrown for the window's error box.
void runCollectionsExport(ExportView& view, DataModule& db);
