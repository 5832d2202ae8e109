#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "import/ImportView.h"

// An import without a window, for a station that imports a given file on its own: the file
// is the one given, messages are kept in order, status, progress and the log go nowhere.
class FileImportView : public ImportView {
  public:
    FileImportView(QString file, QString adminLocation)
        : m_file(std::move(file)), m_adminLocation(std::move(adminLocation)) {}

    const QStringList& messages() const { return m_messages; }
    // The run went through every line and said so.
    bool succeeded() const;
    // Called where the window would handle its pending events.
    std::function<void()> onProcessEvents;

    QString chooseProducerFile() override { return m_file; }
    QString adminDatabaseLocation() const override { return m_adminLocation; }
    void setImportStatus(int, const QString&) override {}
    void setImportProgressRange(int, int) override {}
    void setImportProgressPosition(int) override {}
    void appendImportLog(const QString&) override {}
    void showMessage(const QString& text) override { m_messages << text; }
    void processEvents() override;

  private:
    QString m_file;
    QString m_adminLocation;
    QStringList m_messages;
};
