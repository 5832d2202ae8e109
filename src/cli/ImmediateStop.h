#pragma once

#include <QString>

// For a run that holds nothing worth finishing (verificar): SIGINT, SIGTERM and SIGHUP end the
// program at once with 128 + the signal, even while it waits on a server that does not answer.
// The stop signals must be blocked (StopSignals::block): a thread of its own waits for them.
// Nothing is committed on the way out: the server rolls back what an ended attachment held.
namespace immediateStop {

// Starts the waiting thread; later calls do nothing.
void start();

// A file of the run's own that a stop removes before the program ends (empty: none). Set it
// before the file is created and clear it once it is removed.
void setFileToRemove(const QString& path);

}  // namespace immediateStop
