#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "DialogRecorder.h"
#include "app/UPrincipal.h"

class LinesMemo;

// The real main window for whole-run tests, on a configuration file of its own in a temporary
// folder, with every modal dialog answered by a DialogRecorder. Needs a QApplication (the test
// program's main makes one) and QT_QPA_PLATFORM=offscreen.
//
//     WindowHarness h;
//     h.setLocations("", adminDbPath);            // before show(): what the start-up reads
//     TForm1& w = h.show();                       // shows it; the start-up sequence runs
//     h.dialogs().answerOpenFile(h.path("p.csv"));
//     h.showPage(2);                              // "Importação dos Cadastros"
//     h.click("sBitBtn1");                        // the run goes to its end inside the click
//     EXPECT_EQ(h.dialogs().messages(), QStringList{"Arquivo processado com suceso!"});
//     EXPECT_EQ(h.panel("sStatusBar1", 0), "");
//     h.memoLines("Memo3");
//
// The window (and with it both connections, committing) goes away before the recorder and
// the folder, so an embedded database made in dir() can be checked by isql after close().
class WindowHarness {
  public:
    // configName: the configuration file's path relative to dir(); a test of an unwritable
    // file can pass a path through a regular file it made there.
    explicit WindowHarness(const QString& configName = QStringLiteral("rezeziruvi.ini"));
    ~WindowHarness();
    WindowHarness(const WindowHarness&) = delete;
    WindowHarness& operator=(const WindowHarness&) = delete;

    // The temporary folder, and a path inside it.
    QString dir() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // The configuration file the window reads and writes (dir()/configName; it does not
    // exist until something writes it).
    const QString& configPath() const { return m_configPath; }
    void setConfig(const QString& section, const QString& key, const QString& value);
    // endereco of BaseDados and of BaseDadosOrvalen.
    void setLocations(const QString& collection, const QString& admin);

    // Creates the window the first time, shows and activates it; the start-up sequence has run
    // when this returns.
    TForm1& show();
    // The window, made (not shown) if show() was not called yet.
    TForm1& window();
    // Destroys the window: both connections are closed, their transactions committed.
    void close();

    DialogRecorder& dialogs() { return m_dialogs; }

    // A control by its object name; throws std::runtime_error when there is none of that kind.
    template <class T = QWidget>
    T* find(const QString& name) {
        T* found = window().findChild<T*>(name);
        if (!found) {
            throw std::runtime_error("no control named " + name.toStdString());
        }
        return found;
    }

    // Shows a page of sPageControl1 by index (0 Coletas, 1 Faturamentos, 2 Cadastros,
    // 4 Conexão); throws when its tab is hidden, as the operator could not reach it either.
    void showPage(int index);
    // A left click on a button, which must be visible (its page shown) and enabled; throws
    // otherwise. Returns once the button's handler has returned.
    void click(const QString& buttonName);
    // Types text into an edit, replacing its content (as the operator would).
    void type(const QString& editName, const QString& text);

    // Lines of a memo (Memo3, sMemo2) as they were added: a lone CR or LF stays inside its line.
    QStringList memoLines(const QString& memoName);
    static QStringList memoLines(const LinesMemo& memo);
    // Text of a panel of a status bar (sStatusBar1, sStatusBar2).
    QString panel(const QString& statusBarName, int panel);

  private:
    QTemporaryDir m_dir;
    QString m_configPath;
    DialogRecorder m_dialogs;
    std::unique_ptr<TForm1> m_window;
};
