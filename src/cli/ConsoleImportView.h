#pragma once

#include "import/ImportView.h"

class Console;

// The closing line of a simulation that went through the file (standard output), and the last
// line of one that ended any other way (standard error).
inline const QString kSimulacaoConcluida =
    QStringLiteral("Simulação concluída: a importação terminaria com sucesso. Nada foi gravado.");
inline const QString kSimulacaoNadaGravado = QStringLiteral("Simulação: nada foi gravado.");

// "Importar Arquivo" from the command line: the file is the one named on it, the log lines and
// the summary go to standard output and the progress to the terminal. A simulation closes
// with its own line instead of the success message.
class ConsoleImportView : public ImportView {
  public:
    ConsoleImportView(Console& console, QString file, QString adminDatabaseLocation,
                      bool simulation = false);

    // The run ended with its success message.
    bool succeeded() const { return m_succeeded; }

    QString chooseProducerFile() override { return m_file; }
    QString adminDatabaseLocation() const override { return m_adminDatabaseLocation; }
    void setImportStatus(int /*panel*/, const QString& /*text*/) override {}
    void setImportProgressRange(int minimum, int maximum) override;
    void setImportProgressPosition(int position) override;
    void appendImportLog(const QString& line) override;
    void showMessage(const QString& text) override;
    void processEvents() override;
    void showImportSummary(const ImportCounts& counts) override;

  private:
    void showProgress();

    Console& m_console;
    QString m_file;
    QString m_adminDatabaseLocation;
    int m_total = 0;
    int m_done = 0;
    bool m_simulation;
    bool m_succeeded = false;
};
