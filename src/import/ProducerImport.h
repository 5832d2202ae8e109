#pragma once

#include <QString>

class ImportView;
struct DataModule;

// "Importar Arquivo": reads the chosen producers' file and brings CLI_FOR, ROTAS and PRODUTORES
// of the administrative database into line with it, one committed line at a time. Failures
// are thrown (Error / DbError) for the window's error box.
void runProducerImport(ImportView& view, DataModule& db);

// The message that ends a run which went through the whole file.
inline const QString kArquivoProcessado = QStringLiteral("Arquivo processado com suceso!");
