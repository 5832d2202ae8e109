#include "cli/ConsoleExportView.h"

#include <stdexcept>

#include "cli/Console.h"

ConsoleExportView::ConsoleExportView(Console& console, Settings settings)
    : m_console(console), m_settings(std::move(settings)) {}

void ConsoleExportView::appendExportLine(const QString& line) {
    // Before the file is begun the only line is the file's name, which the window shows in
    // its memo and nothing here needs.
    if (m_file) {
        m_file->writeLine(line);
    }
}

void ConsoleExportView::beginExportFile(const QString& path) {
    m_file.emplace(path);
}

QString ConsoleExportView::saveExportLines(const QString& path) {
    if (!m_file || m_file->path() != path) {
        throw std::logic_error("the collections file is saved at another path than it was begun");
    }
    const QString written = m_file->commit();
    m_file.reset();
    m_saved = true;
    return written;
}

void ConsoleExportView::showMessage(const QString& text) {
    // Only the message after the save tells of a file; the others end a run that wrote none.
    if (m_saved) {
        m_succeeded = true;
        m_console.out(text);
    } else {
        m_console.err(text);
    }
}

void ConsoleExportView::processEvents() {
    ++m_rows;
    if (m_console.checkpoint()) {
        m_console.progress(QStringLiteral("%1 linhas lidas").arg(m_rows));
    }
}
