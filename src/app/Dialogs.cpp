/*
 * Routes every message box, error box, open-file dialog and folder picker through one replaceable
 * Dialogs object. Callers reach it through Dialogs::current(), which gives an installed
 * replacement if there is one, else a single static set of real Qt dialogs. install swaps the
 * replacement in and returns the previous one, so a caller can put it back afterwards.
 */
#include "app/Dialogs.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// "Caption|*.a;*.b|Other|*.c" becomes "Caption (*.a *.b);;Other (*.c)".
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList entries;
    // Entries are read two at a time, so a trailing caption with no pattern part is dropped. An
    // empty filter splits into one empty part and gives an empty Qt filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        entries << parts[i] + " (" + patterns + ")";
    }
    return entries.join(";;");
}

class RealDialogs : public Dialogs {
  public:
    void message(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, parent);
        box.exec();
    }

    void error(QWidget* parent, const QString& text) override {
        QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::Ok, parent);
        box.exec();
    }

    QString openFile(QWidget* parent, const QString& filter, const QString& fileName) override {
        return QFileDialog::getOpenFileName(parent, QString(), fileName, qtFilter(filter));
    }

    QString chooseFolder(QWidget* parent, const QString& current) override {
        // The desktop is the fallback whenever current is empty or does not name an existing
        // folder.
        QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (!current.isEmpty() && QFileInfo(current).isDir()) {
            start = current;
        }
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    }
};

RealDialogs& realDialogs() {
    static RealDialogs dialogs;
    return dialogs;
}

Dialogs* g_installed = nullptr;

}  // namespace

Dialogs& Dialogs::current() {
    // A null g_installed means no replacement is in place, so the real dialogs answer.
    return g_installed ? *g_installed : realDialogs();
}

Dialogs* Dialogs::install(Dialogs* dialogs) {
    Dialogs* previous = g_installed;
    g_installed = dialogs;
    return previous;
}

QString applicationTitle() {
    const QString file = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Everything from the first full stop is cut: "app.exe" gives "app", "my.tool.exe" gives "my",
    // and a name without a full stop is kept whole.
    return file.section('.', 0, 0);
}

void reportError(QWidget* parent, const QString& text) {
    Dialogs::current().error(parent, errorBoxText(text));
}
