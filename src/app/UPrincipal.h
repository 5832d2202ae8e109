#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <memory>

#include "config/IniFile.h"
#include "db/DataModule.h"
#include "export/ExportView.h"
#include "import/ImportView.h"

namespace Ui {
class TForm1;
}

class DateEdit;
class DirectoryEdit;
class PageControl;
class StatusBar;

// The program's one window. The controls come from UPrincipal.ui under their own names; the
// import and the export run inside the button handlers and reach the controls through
// ImportView and ExportView.
class TForm1 : public QWidget, public ImportView, public ExportView {
    Q_OBJECT

  public:
    // configPath: the configuration file the start-up sequence reads and the save writes.
    explicit TForm1(QString configPath = configFilePath(), QWidget* parent = nullptr);
    ~TForm1() override;

    DataModule& dataModule() { return m_db; }
    const QString& configPath() const { return m_configPath; }
    // True while an import or an export is under way.
    bool busy() const { return m_busy; }
    // The page F1 opens: operatorGuidePath() of the program's folder unless set otherwise.
    void setOperatorGuide(const QString& path) { m_operatorGuide = path; }

    // Event handlers. Each catches whatever its action throws and shows it in the standard
    // error box, so the window keeps running.
    void FormShow(QObject* Sender);
    void FormKeyPress(QObject* Sender, QChar& Key);
    void sBitBtn1Click(QObject* Sender);
    void sBitBtn2Click(QObject* Sender);
    void sButton1Click(QObject* Sender);
    void ExportarClick(QObject* Sender);
    // F1, anywhere in the window: the operator's guide in the system's browser.
    void HelpKey(QObject* Sender);

    // ImportView and ExportView.
    QString chooseProducerFile() override;
    QString adminDatabaseLocation() const override;
    void setImportStatus(int panel, const QString& text) override;
    void setImportProgressRange(int minimum, int maximum) override;
    void setImportProgressPosition(int position) override;
    void appendImportLog(const QString& line) override;
    void showMessage(const QString& text) override;
    void processEvents() override;
    // The window shows no summary: the memo and the closing message are what the operator has
    // always seen.
    void showImportSummary(const ImportCounts& /*counts*/) override {}
    // The window waits as long as the row is held, handling its events between the server's
    // short waits; closing it meanwhile ends the run.
    bool waitForHeldRow(const QString& row) override;
    void heldRowFree() override;
    QString exportFolder() const override;
    void rememberExportFolder(const QString& folder) override;
    QDate startDate() const override;
    QDate endDate() const override;
    void appendExportLine(const QString& line) override;
    void clearExportLines() override;
    QString saveExportLines(const QString& path) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void startupSequence();
    void saveConfiguration();
    // Runs one handler's action; an exception ends it and goes to the error box.
    template <class Action>
    void guarded(Action&& action);
    // Runs an import or an export unless one is already under way.
    template <class Run>
    void runExclusive(Run&& run);

    std::unique_ptr<Ui::TForm1> m_ui;
    QString m_configPath;
    DataModule m_db;
    bool m_shown = false;
    bool m_busy = false;
    // The import waits for a row that another connection holds.
    bool m_waitingForRow = false;
    // The window was closed during such a wait: it closes once the run has ended.
    bool m_closeAfterRun = false;
    // Time since the event loop last ran inside an import or an export.
    static constexpr qint64 kPassEveryMs = 5;
    QElapsedTimer m_sincePass;
    // sOpenDialog1 remembers the file chosen last, as the open dialog does between runs.
    QString m_lastProducerFile;
    QString m_operatorGuide;
};
