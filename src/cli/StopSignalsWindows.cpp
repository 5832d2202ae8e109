#include <windows.h>

#include <QMetaObject>
#include <mutex>

#include "cli/StopSignals.h"

namespace {

// The signal numbers a Linux run ends with, so the exit status is the same.
constexpr int kHangUp = 1;
constexpr int kInterrupt = 2;
constexpr int kTerminate = 15;

// The handler runs on a thread of the system's own; the receiver lives in the main thread.
std::mutex g_lock;
StopSignals* g_receiver = nullptr;
int g_pending = 0;  // an event that came before a receiver existed

void deliver(StopSignals* receiver, int signal) {
    QMetaObject::invokeMethod(
        receiver, [receiver, signal] { emit receiver->stopRequested(signal); },
        Qt::QueuedConnection);
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    const int signal = StopSignals::signalOfConsoleEvent(event);
    {
        const std::lock_guard lock(g_lock);
        if (g_receiver) {
            deliver(g_receiver, signal);
        } else if (g_pending == 0) {
            g_pending = signal;
        }
    }
    if (signal == kInterrupt) {
        return TRUE;
    }
    // For the other events the system ends the process as soon as this returns; waiting here
    // lets the main thread commit and close first (the system allows some seconds), and the
    // process's end ends this thread too.
    Sleep(INFINITE);
    return TRUE;
}

}  // namespace

int StopSignals::signalOfConsoleEvent(unsigned long event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? kInterrupt
           : event == CTRL_CLOSE_EVENT                        ? kHangUp
                                                              : kTerminate;
}

void StopSignals::block() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    const std::lock_guard lock(g_lock);
    g_receiver = this;
    if (g_pending != 0) {
        deliver(this, g_pending);
        g_pending = 0;
    }
}

StopSignals::~StopSignals() {
    const std::lock_guard lock(g_lock);
    if (g_receiver == this) {
        g_receiver = nullptr;
    }
}
