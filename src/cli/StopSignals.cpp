/*
 * Turns SIGINT, SIGTERM and SIGHUP into stopRequested on the event loop. block() masks them, the
 * constructor opens a non-blocking signalfd on the same set and watches it with a socket notifier,
 * and readSignals drains it. If signalfd fails, no notifier is made and no stop is reported.
 */
#include "cli/StopSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void StopSignals::block() {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    const sigset_t set = stopSet();
    m_fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignals);
    }
}

StopSignals::~StopSignals() {
    delete m_notifier;
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void StopSignals::readSignals() {
    signalfd_siginfo info;
    // Reads until the non-blocking descriptor has nothing left, so several signals queued before
    // one activation are each reported in turn.
    while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        emit stopRequested(static_cast<int>(info.ssi_signo));
    }
}
