#pragma once

#include <condition_variable>
#include <mutex>

// Threads of a test that must meet before each goes on: a barrier whose parties may leave.
// std::barrier and std::latch would do, but the MinGW build of libstdc++ 12 waits on them through
// its atomic-wait emulation, which loses a wake-up now and then: under Wine two stations were
// left waiting on each other for good. A mutex and a condition variable have no such gap.
class Lockstep {
  public:
    explicit Lockstep(int parties) : m_parties(parties) {}

    // Waits until every party still taking part has arrived in this round.
    void arriveAndWait() {
        std::unique_lock lock(m_mutex);
        const unsigned long round = m_round;
        ++m_arrived;
        if (!completeRound()) {
            m_roundDone.wait(lock, [&] { return m_round != round; });
        }
    }

    // Arrives in this round and takes part in no later one.
    void arriveAndDrop() {
        std::lock_guard lock(m_mutex);
        --m_parties;
        completeRound();
    }

  private:
    // Called with the mutex held.
    bool completeRound() {
        if (m_parties <= 0 || m_arrived < m_parties) {
            return false;
        }
        m_arrived = 0;
        ++m_round;
        m_roundDone.notify_all();
        return true;
    }

    std::mutex m_mutex;
    std::condition_variable m_roundDone;
    int m_parties;
    int m_arrived = 0;
    unsigned long m_round = 0;
};
