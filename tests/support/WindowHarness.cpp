/*
 * Drives the application's main window in tests. It keeps a temporary folder, and the
 * configuration path inside it, for the whole lifetime of the harness. The window is created
 * lazily on that path, so configuration written through setConfig() before the first window() or
 * show() call is what the start-up reads. Controls are looked up by object name through find(),
 * which throws when one is missing. close() closes the data module's connections before destroying
 * the window, and the destructor calls it.
 */
#include "WindowHarness.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "app/LinesMemo.h"
#include "app/Memo.h"
#include "app/PageControl.h"
#include "app/StatusBar.h"
#include "config/IniFile.h"

// m_configPath is built from m_dir in the initialiser list, which relies on m_dir being declared
// first. The folder's validity is checked only after that.
WindowHarness::WindowHarness(const QString& configName) : m_configPath(m_dir.filePath(configName)) {
    if (!m_dir.isValid()) {
        throw std::runtime_error("cannot make a temporary folder");
    }
}

WindowHarness::~WindowHarness() {
    close();
}

void WindowHarness::setConfig(const QString& section, const QString& key, const QString& value) {
    // Each call opens the file and writes one key. The first write creates the file.
    IniFile(m_configPath).WriteString(section, key, value);
}

void WindowHarness::setLocations(const QString& collection, const QString& admin) {
    setConfig("BaseDados", "endereco", collection);
    setConfig("BaseDadosOrvalen", "endereco", admin);
}

TForm1& WindowHarness::window() {
    if (!m_window) {
        m_window = std::make_unique<TForm1>(m_configPath);
    }
    return *m_window;
}

TForm1& WindowHarness::show() {
    TForm1& w = window();
    w.show();
    w.activateWindow();
    // If the window does not become active, this throws, so a test never drives a window that is
    // not receiving input.
    if (!QTest::qWaitForWindowActive(&w)) {
        throw std::runtime_error("the window did not become active");
    }
    return w;
}

void WindowHarness::close() {
    if (m_window) {
        // The connections are closed through the data module while the window still exists, and
        // only then is the window destroyed.
        m_window->dataModule().closeAll();
        m_window.reset();
    }
}

void WindowHarness::showPage(int index) {
    auto* pages = find<PageControl>("sPageControl1");
    // An out-of-range index, or a page whose tab is hidden, throws instead of being shown. This
    // mirrors what the operator can reach.
    if (index < 0 || index >= pages->count() || !pages->isTabVisible(index)) {
        throw std::runtime_error("the tab of page " + std::to_string(index) + " is hidden");
    }
    pages->showPage(index);
}

void WindowHarness::click(const QString& buttonName) {
    auto* button = find<QAbstractButton>(buttonName);
    if (!button->isVisible() || !button->isEnabled()) {
        throw std::runtime_error(buttonName.toStdString() + " cannot be clicked: not visible");
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

void WindowHarness::type(const QString& editName, const QString& text) {
    auto* edit = find<QLineEdit>(editName);
    // Clearing first makes the key clicks replace the text rather than append to it. Typing
    // through key events lets the edit's handlers run as they would for the operator.
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

QStringList WindowHarness::memoLines(const QString& memoName) {
    // A LinesMemo is tried first so its lines come out one by one. Otherwise the control must be a
    // Memo, and find() throws if it is neither.
    if (auto* lines = window().findChild<LinesMemo*>(memoName)) {
        return memoLines(*lines);
    }
    return find<Memo>(memoName)->lines();
}

QStringList WindowHarness::memoLines(const LinesMemo& memo) {
    QStringList lines;
    for (qsizetype i = 0; i < memo.lineCount(); ++i) {
        lines << memo.line(i);
    }
    return lines;
}

QString WindowHarness::panel(const QString& statusBarName, int panel) {
    return find<StatusBar>(statusBarName)->panelText(panel);
}
