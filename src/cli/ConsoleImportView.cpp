#include "cli/ConsoleImportView.h"

#include "cli/Console.h"
#include "import/ImportCounts.h"
#include "import/ProducerImport.h"

ConsoleImportView::ConsoleImportView(Console& console, QString file, QString adminDatabaseLocation,
                                     bool simulation)
    : m_console(console),
      m_file(std::move(file)),
      m_adminDatabaseLocation(std::move(adminDatabaseLocation)),
      m_simulation(simulation) {}

void ConsoleImportView::setImportProgressRange(int /*minimum*/, int maximum) {
    m_total = maximum;
}

void ConsoleImportView::setImportProgressPosition(int position) {
    m_done = position;
}

void ConsoleImportView::appendImportLog(const QString& line) {
    m_console.out(line);
}

void ConsoleImportView::showMessage(const QString& text) {
    // "Arquivo não tratado" and the lookup's failures do not end the run, but they are no
    // part of the log either: like every message but the last one of a good run, they go to
    // standard error.
    if (text == kArquivoProcessado) {
        m_succeeded = true;
        m_console.out(m_simulation ? kSimulacaoConcluida : text);
    } else {
        m_console.err(text);
    }
}

void ConsoleImportView::processEvents() {
    if (m_console.checkpoint()) {
        m_console.progress(QStringLiteral("Linha %1/%2").arg(m_done).arg(m_total));
    }
}

void ConsoleImportView::showImportSummary(const ImportCounts& c) {
    // One line, so that a job's log can be searched for it; numbers after their labels, so no
    // plural has to agree with them.
    m_console.out(QStringLiteral("Resumo: linhas lidas %1; ignoradas: sem 13 campos %2, código "
                                 "sem PR %3, bloqueadas %4, CPF zerado %5; clientes: criados %6, "
                                 "regravados %7 (com diferenças no log %8); rotas criadas %9; ")
                      .arg(c.linesRead)
                      .arg(c.notThirteenFields)
                      .arg(c.codeNotPr)
                      .arg(c.blocked)
                      .arg(c.cpfAllZeros)
                      .arg(c.clientsCreated)
                      .arg(c.clientsRewritten)
                      .arg(c.clientsRewrittenWithDifferencesLogged)
                      .arg(c.routesCreated) +
                  QStringLiteral("produtores: criados %1, regravados %2.")
                      .arg(c.producersCreated)
                      .arg(c.producersRewritten));
}
