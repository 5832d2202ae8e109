#include "cli/ConsoleImportView.h"

#include "cli/Console.h"
#include "import/ProducerImport.h"

ConsoleImportView::ConsoleImportView(Console& console, QString file, QString adminDatabaseLocation)
    : m_console(console),
      m_file(std::move(file)),
      m_adminDatabaseLocation(std::move(adminDatabaseLocation)) {}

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
        m_console.out(text);
    } else {
        m_console.err(text);
    }
}

void ConsoleImportView::processEvents() {
    if (m_console.checkpoint()) {
        m_console.progress(QStringLiteral("Linha %1/%2").arg(m_done).arg(m_total));
    }
}
