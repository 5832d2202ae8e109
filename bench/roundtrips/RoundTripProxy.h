#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// A TCP relay on 127.0.0.1 between a Firebird client and a server, counting the client's round
// trips: one each time the server answers what the client sent since the server last spoke on
// that connection. Packets the client sends and does not wait for (a deferred free, the last
// goodbye) ride along with the next exchange or cost nothing. Each direction can be held back
// by a fixed delay, as a distant network would.
class RoundTripProxy {
  public:
    RoundTripProxy(std::string targetHost, std::uint16_t targetPort);
    ~RoundTripProxy();
    RoundTripProxy(const RoundTripProxy&) = delete;
    RoundTripProxy& operator=(const RoundTripProxy&) = delete;

    std::uint16_t port() const { return m_port; }
    void setDelayMs(int delayEachWay) { m_delayMs = delayEachWay; }
    void resetCount() { m_roundTrips = 0; }
    long roundTrips() const { return m_roundTrips; }

  private:
    void run();

    std::string m_targetHost;
    std::uint16_t m_targetPort;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::uint16_t m_port = 0;
    std::atomic<int> m_delayMs{0};
    std::atomic<long> m_roundTrips{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
