#pragma once

#include <QString>

#include "text/Error.h"

class QWidget;

// Every modal dialog of the window goes through here, so that tests can answer them in
// advance (tests/support/DialogRecorder) instead of a person clicking.
class Dialogs {
  public:
    virtual ~Dialogs() = default;

    // Modal box with the text, one OK button and the application title as caption.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // The standard error box: error icon, application title, the text as reportError made it.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Open-file dialog; filter is "Caption|pattern" pairs joined by "|" (as in
    // "Arquivo Cadastros Produtores|*.csv"). Returns the chosen path, empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& filter, const QString& fileName) = 0;
    // Folder picker starting at the desktop (or at current when it exists); empty when
    // cancelled.
    virtual QString chooseFolder(QWidget* parent, const QString& current) = 0;

    // The dialogs in use: the real ones unless a replacement is installed.
    static Dialogs& current();
    // Installs a replacement (nullptr goes back to the real dialogs); returns the previous one.
    static Dialogs* install(Dialogs* dialogs);
};

// The program file's name up to its first full stop: the caption of every box.
QString applicationTitle();

// Shows an error that ended a handler in the standard error box.
void reportError(QWidget* parent, const QString& text);
