#pragma once

#include <QString>

struct ImportCounts;

// What the producer import needs of the window; TForm1 implements it over its controls.
class ImportView {
  public:
    virtual ~ImportView() = default;

    // sOpenDialog1 with the filter "Arquivo Cadastros Produtores|*.csv"; empty when cancelled.
    virtual QString chooseProducerFile() = 0;
    // Text of edtBaseOrvalen.
    virtual QString adminDatabaseLocation() const = 0;
    // Panels 0..2 of sStatusBar1.
    virtual void setImportStatus(int panel, const QString& text) = 0;
    // sProgressBar1.
    virtual void setImportProgressRange(int minimum, int maximum) = 0;
    virtual void setImportProgressPosition(int position) = 0;
    // Appends one line to Memo3.
    virtual void appendImportLog(const QString& line) = 0;
    // Modal message box with OK; returns when closed.
    virtual void showMessage(const QString& text) = 0;
    // Lets the event loop handle pending events (repaint, input).
    virtual void processEvents() = 0;
    // What the run did, once it has gone through the file or a line has ended it; right
    // before the closing message when there is one.
    virtual void showImportSummary(const ImportCounts& counts) = 0;
    // A write met a row that another connection holds (row: its table and key, "CLI_FOR 202")
    // and the server's lock time-out ran out: true to wait for it once more. By default the
    // run ends there, with the error.
    virtual bool waitForHeldRow(const QString& /*row*/) { return false; }
    // The row waited for is free and the write went through.
    virtual void heldRowFree() {}
};
