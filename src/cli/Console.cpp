#include "cli/Console.h"

#include <unistd.h>
#include <QCoreApplication>

namespace {

// Often enough that a stop is seen at once; seldom enough that a run over 200,000 records does
// not spend its time asking.
constexpr qint64 kCheckEveryMs = 50;

// CR LF between the lines of a database error stays a line break; a lone CR (the window's
// two-piece messages) joins the pieces with a blank.
QByteArray lineBytes(const QString& text) {
    QString line = text;
    line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    line.replace(u'\r', u' ');
    return line.toUtf8() + '\n';
}

}  // namespace

Console::Console() : m_progressOnTerminal(::isatty(STDERR_FILENO) == 1) {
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
    const QByteArray bytes = lineBytes(line);
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

void Console::progress(const QString& text) {
    if (!m_progressOnTerminal) {
        return;
    }
    std::fflush(stdout);
    // Back to the start of the line, the text, the rest of the old text cleared.
    const QByteArray bytes = "\r" + text.toUtf8() + "\x1b[K";
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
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
