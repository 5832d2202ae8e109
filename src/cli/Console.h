#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <stdexcept>

#include "cli/StopSignals.h"

// A stop signal came during a run; the program ends with 128 + signal once what the run holds
// is let go (the export's temporary file removed, the connections closed).
class StopRequested : public std::exception {
  public:
    explicit StopRequested(int signal) : m_signal(signal) {}
    int signal() const { return m_signal; }
    const char* what() const noexcept override { return "stopped by a signal"; }

  private:
    int m_signal;
};

// The terminal side of a command-line run: standard output for what the window would put in a
// memo and the success message, standard error for every other message, a progress line on
// standard error only when it is a terminal (so logs under cron stay clean), and the stop
// signals. Text goes out in UTF-8, one line per message; a message the window shows in two
// pieces (joined by CR) becomes one line.
class Console {
  public:
    Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void out(const QString& line);
    void err(const QString& line);
    // Replaces the progress line; nothing when standard error is not a terminal.
    void progress(const QString& text);

    // Between records and lines: true at most a few times a second, when the caller should
    // show its progress. Throws StopRequested when a stop signal has come, which only happens
    // here, where the run has nothing half-done.
    bool checkpoint();
    // The same at once, whenever it was last asked.
    void stopIfAsked();
    // The signal that came, 0 while none did.
    int stopSignal() const { return m_stopSignal; }

  private:
    void write(std::FILE* stream, const QString& line);
    void clearProgress();

    StopSignals m_stops;
    int m_stopSignal = 0;
    bool m_progressOnTerminal;
    bool m_progressShown = false;
    QElapsedTimer m_clock;
    qint64 m_nextCheck = 0;
};
