/*
 * Handles SIGINT, SIGTERM and SIGHUP by ending the process at once. On POSIX a detached thread
 * waits for them with sigwait, which only receives them while they are blocked; on Windows a
 * console control handler does the same job. Either way removeFileAndEnd deletes the registered
 * file under the mutex, writes one line straight to the error handle and exits with 128 + signal,
 * with no unwinding. setFileToRemove changes that file under the same mutex.
 */
#include "cli/ImmediateStop.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>

#include "cli/StopSignals.h"
#else
#include <unistd.h>
#endif

namespace {

std::mutex fileMutex;
std::string fileToRemove;

constexpr char kStopped[] = "Execução interrompida pelo sinal ";

void removeFileAndEnd(int signal) {
    {
        const std::lock_guard<std::mutex> lock(fileMutex);
        // An empty name means no file is registered, so nothing is removed.
        if (!fileToRemove.empty()) {
            std::remove(fileToRemove.c_str());
        }
    }
    // Straight to the descriptor: the main thread may hold standard error's lock.
    const std::string line = kStopped + std::to_string(signal) + "\n";
#ifdef _WIN32
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
    ExitProcess(UINT(128 + signal));
#else
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(128 + signal);
#endif
}

#ifdef _WIN32
BOOL WINAPI onConsoleEvent(DWORD event) {
    removeFileAndEnd(StopSignals::signalOfConsoleEvent(event));
    return TRUE;
}
#endif

}  // namespace

namespace immediateStop {

void start() {
    static std::once_flag started;
    std::call_once(started, [] {
#ifdef _WIN32
        SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
        std::thread([] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, SIGINT);
            sigaddset(&set, SIGTERM);
            sigaddset(&set, SIGHUP);
            int signal = 0;
            // sigwait returns nonzero on error, so the loop retries until a signal is actually
            // received.
            while (sigwait(&set, &signal) != 0) {
            }
            removeFileAndEnd(signal);
        }).detach();
#endif
    });
}

void setFileToRemove(const QString& path) {
    const std::lock_guard<std::mutex> lock(fileMutex);
    // The path is stored in the file system's encoding so that std::remove can use it later
    // without Qt.
    fileToRemove = QFile::encodeName(path).toStdString();
}

}  // namespace immediateStop
