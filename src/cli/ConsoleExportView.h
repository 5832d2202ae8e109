#pragma once

#include <QDate>
#include <optional>

#include "export/CollectionsFile.h"
#include "export/ExportView.h"

class Console;

// "Gerar" from the command line. The records are not kept: each goes to the collections file's
// temporary file as it is made, so memory stays flat whatever the range; the file gets its name
// only when whole. Nothing per record reaches standard output, and the configuration file is
// left as it is.
class ConsoleExportView : public ExportView {
  public:
    struct Settings {
        QString adminDatabaseLocation;
        QString folder;
        QDate from;
        QDate to;
    };
    ConsoleExportView(Console& console, Settings settings);

    // The file was written whole and the run ended with its success message.
    bool succeeded() const { return m_succeeded; }

    QString adminDatabaseLocation() const override { return m_settings.adminDatabaseLocation; }
    QString exportFolder() const override { return m_settings.folder; }
    void rememberExportFolder(const QString& /*folder*/) override {}
    QDate startDate() const override { return m_settings.from; }
    QDate endDate() const override { return m_settings.to; }
    void appendExportLine(const QString& line) override;
    void clearExportLines() override {}
    void beginExportFile(const QString& path) override;
    QString saveExportLines(const QString& path) override;
    void showMessage(const QString& text) override;
    void processEvents() override;

  private:
    Console& m_console;
    Settings m_settings;
    // Open from the first record to the save; dropped unsaved, it takes its temporary file.
    std::optional<CollectionsFileWriter> m_file;
    bool m_saved = false;
    bool m_succeeded = false;
    qint64 m_rows = 0;
};
