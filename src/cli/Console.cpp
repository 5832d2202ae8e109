#include "cli/Console.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif
#include <QCoreApplication>

namespace {

// Often enough that a stop is seen at once; seldom enough that a run over 200,000 records does
// not spend its time asking.
constexpr qint64 kCheckEveryMs = 50;

// CR LF between the lines of a database error stays a line break; a lone CR (the window's
// two-piece messages) joins the pieces with a blank.
QString lineText(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(u'\r', u' ');
    return line + u'\n';
}

// UTF-8, except to a Windows console, which takes UTF-16 whatever its code page is.
void put(std::FILE* stream, const QString& text) {
#ifdef _WIN32
    const HANDLE handle = GetStdHandle(stream == stdout ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        DWORD written = 0;
        WriteConsoleW(handle, text.utf16(), static_cast<DWORD>(text.size()), &written, nullptr);
        return;
    }
#endif
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

// The progress line rewrites itself with a carriage return and an ANSI erase, which a Windows
// console follows only once told to.
bool progressOnTerminal() {
#ifdef _WIN32
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return GetConsoleMode(console, &mode) &&
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
#else
    return ::isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace

Console::Console() : m_progressOnTerminal(progressOnTerminal()) {
    QObject::connect(&m_stops, &StopSignals::stopRequested, [this](int signal) {
        if (m_stopSignal == 0) {
            m_stopSignal = signal;
        }
    });
    m_clock.start();
}

void Console::out(const QString& line) {
    write(stdout, line);
}

void Console::err(const QString& line) {
    std::fflush(stdout);
    write(stderr, line);
}

void Console::write(std::FILE* stream, const QString& line) {
    clearProgress();
    put(stream, lineText(line));
}

void Console::progress(const QString& text) {
    if (!m_progressOnTerminal) {
        return;
    }
    std::fflush(stdout);
    // Back to the start of the line, the text, the rest of the old text cleared.
    put(stderr, u'\r' + text + QStringLiteral("\x1b[K"));
    std::fflush(stderr);
    m_progressShown = true;
}

void Console::clearProgress() {
    if (m_progressShown) {
        std::fputs("\r\x1b[K", stderr);
        std::fflush(stderr);
        m_progressShown = false;
    }
}

bool Console::checkpoint() {
    const qint64 now = m_clock.elapsed();
    if (now < m_nextCheck) {
        return false;
    }
    m_nextCheck = now + kCheckEveryMs;
    stopIfAsked();
    return true;
}

void Console::stopIfAsked() {
    QCoreApplication::processEvents();
    if (m_stopSignal != 0) {
        clearProgress();
        throw StopRequested(m_stopSignal);
    }
}
