#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP end the program through its event loop, so that closing the
// window commits what the connections hold, and a command-line run stops between two records
// or lines, with nothing half-done. The client library installs handlers of its own
// for these signals that only tear the attachments down and leave the program running; with
// the signals blocked in every thread and read from a signalfd, they never reach it.
//
// On Windows (StopSignalsWindows.cpp) the console's events take their place: Ctrl-C and
// Ctrl-Break are reported as SIGINT, closing the console as SIGHUP, logging off and shutting
// down as SIGTERM, so a run ends with the same status as on Linux.
class StopSignals : public QObject {
    Q_OBJECT

  public:
    // Blocks the signals in the calling thread; threads started afterwards inherit the mask,
    // so call it first thing in main, before anything starts a thread.
    static void block();

#ifdef _WIN32
    // The signal a console event (CTRL_C_EVENT...) stands for, the same for every handler.
    static int signalOfConsoleEvent(unsigned long event);
#endif

    // Reports each blocked signal that arrives as stopRequested. block() must have run.
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

  signals:
    void stopRequested(int signal);

  private:
#ifndef _WIN32
    void readSignals();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
#endif
};
