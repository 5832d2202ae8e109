#pragma once

#include <QDate>
#include <QString>

// What the collections export needs of the window; TForm1 implements it over its controls.
class ExportView {
  public:
    virtual ~ExportView() = default;

    // Text of edtBaseOrvalen.
    virtual QString adminDatabaseLocation() const = 0;
    // Text of pastaArquivoColetas, exactly as typed.
    virtual QString exportFolder() const = 0;
    // Called once the folder is known to exist, before any data is read: the window keeps it in
    // its configuration file (a failed write ends the run); a run from the command line leaves
    // the configuration as it is.
    virtual void rememberExportFolder(const QString& folder) = 0;
    // Dates of sDateEdit1 and sDateEdit2; an edit without a date gives 30/12/1899.
    virtual QDate startDate() const = 0;
    virtual QDate endDate() const = 0;
    // sMemo2.
    virtual void appendExportLine(const QString& line) = 0;
    virtual void clearExportLines() = 0;
    // Called after clearExportLines, before the first record: the lines appended from here on
    // are those that saveExportLines(path) will make whole at path (or at a later second's name).
    // A view that streams them opens the file here; the window writes it from its memo at the end.
    virtual void beginExportFile(const QString& /*path*/) {}
    // Writes the lines added since the last clear as the collections file at path, whole or not
    // at all, never over another file (CollectionsFileWriter); returns the path it was given,
    // a later second's when path was taken.
    virtual QString saveExportLines(const QString& path) = 0;
    // Modal message box with OK; returns when closed.
    virtual void showMessage(const QString& text) = 0;
    virtual void processEvents() = 0;
};
