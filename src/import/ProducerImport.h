#pragma once

#include <QString>

class ImportView;
struct DataModule;

enum class ImportMode {
    // Each accepted line is committed as the run goes.
    Write,
    // The same run with the same log, summary and messages, but nothing is committed: every
    // write stays in TROrvalen, made rollback-only, and the run ends by closing the
    // administrative connection, which rolls it back, however the run ends. TROrvalen must not
    // be active when it starts. Until then the rows it wrote stay locked: another station
    // writing one of them waits.
    Simulation,
};

// "Importar Arquivo": reads the chosen producers' file and brings CLI_FOR, ROTAS and PRODUTORES
// of the administrative database into line with it, one committed line at a time. Failures
// are thrown (Error / DbError) for the window's error box.
void runProducerImport(ImportView& view, DataModule& db, ImportMode mode = ImportMode::Write);

// The message that ends a run which went through the whole file.
inline const QString kArquivoProcessado = QStringLiteral("Arquivo processado com suceso!");
