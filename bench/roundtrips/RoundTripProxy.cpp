/*
 * Relays TCP connections accepted on a kernel-chosen loopback port to a target host, holding each
 * received chunk back by the current delay and counting round trips. The constructor binds the
 * listener, opens a wake pipe and starts a thread running run(). The destructor sets the stop flag
 * and writes to the pipe so the thread leaves poll, then joins it. run() alone owns every link.
 * Each pass polls the listener, the pipe and both sockets of each link, queues received bytes with
 * a due time, sends what is due, and drops links that are closed with both queues empty. The delay
 * and the counter are atomics, set and read from other threads.
 */
#include "RoundTripProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <list>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The due time is fixed when the bytes are read (now plus the delay at that moment), so changing
// the delay only affects chunks read later.
struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
};

// One client connection and its connection to the server; bytes read from one side wait in
// that side's queue until their delay is over.
struct Link {
    int client = -1;
    int server = -1;
    // A server read while this is false counts one round trip, so several server packets in a row
    // count once, until client bytes arrive again.
    bool serverSpokeLast = false;
    std::deque<Chunk> toServer;
    std::deque<Chunk> toClient;
    // Set on a failed server connect, a recv of 0 or error on either side, or a failed send; the
    // link stays until both queues drain.
    bool closed = false;

    ~Link() {
        if (client >= 0) {
            ::close(client);
        }
        if (server >= 0) {
            ::close(server);
        }
    }
};

void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Only the first IPv4 address found is tried; -1 means the lookup or the connect failed.
int connectTo(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        noDelay(fd);
    }
    return fd;
}

// Loops because send may take only part of the bytes; MSG_NOSIGNAL turns a peer that has gone into
// a false return instead of SIGPIPE.
bool writeAll(int fd, const std::vector<char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

RoundTripProxy::RoundTripProxy(std::string targetHost, std::uint16_t targetPort)
    : m_targetHost(std::move(targetHost)), m_targetPort(targetPort) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick one; getsockname then reads it back into m_port.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe(m_wake) != 0) {
        throw std::runtime_error("the proxy cannot listen on 127.0.0.1");
    }
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

RoundTripProxy::~RoundTripProxy() {
    // The flag alone would not wake a poll waiting with timeout -1; the byte on the pipe makes
    // poll return so the loop rechecks m_stop.
    m_stop = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void RoundTripProxy::run() {
    std::list<Link> links;
    std::vector<char> buffer(1 << 16);
    while (!m_stop) {
        // Rebuilt each pass because links come and go; entries from index 2 on map to owners[i -
        // 2].
        std::vector<pollfd> fds{{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        std::vector<std::pair<Link*, bool>> owners;  // for each further fd: its link, client side
        Clock::time_point next = Clock::time_point::max();
        for (Link& link : links) {
            fds.push_back({link.client, POLLIN, 0});
            owners.emplace_back(&link, true);
            fds.push_back({link.server, POLLIN, 0});
            owners.emplace_back(&link, false);
            for (const auto* queue : {&link.toServer, &link.toClient}) {
                if (!queue->empty() && queue->front().due < next) {
                    next = queue->front().due;
                }
            }
        }
        int timeout = -1;
        if (next != Clock::time_point::max()) {
            const auto wait =
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            // Adds 1 ms because duration_cast truncates: 3.7 ms left gives 3, so poll waits 4 and
            // wakes after the due time, not just before it.
            timeout = wait < 0 ? 0 : static_cast<int>(wait) + 1;
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            continue;
        }
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client >= 0) {
                noDelay(client);
                Link& link = links.emplace_back();
                link.client = client;
                link.server = connectTo(m_targetHost, m_targetPort);
                // With no server the link is closed with empty queues, so it is removed this same
                // pass and its destructor closes the client.
                link.closed = link.server < 0;
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            // Hang-up and error are read too, so recv returns 0 or fails and marks the link
            // closed.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                continue;
            }
            auto [link, fromClient] = owners[i - 2];
            const ssize_t n = ::recv(fds[i].fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                link->closed = true;
                continue;
            }
            if (!fromClient && !link->serverSpokeLast) {
                ++m_roundTrips;
            }
            link->serverSpokeLast = !fromClient;
            (fromClient ? link->toServer : link->toClient)
                .push_back({Clock::now() + std::chrono::milliseconds(m_delayMs.load()),
                            std::vector<char>(buffer.data(), buffer.data() + n)});
        }
        const auto now = Clock::now();
        for (Link& link : links) {
            while (!link.toServer.empty() && link.toServer.front().due <= now) {
                link.closed |= !writeAll(link.server, link.toServer.front().bytes);
                link.toServer.pop_front();
            }
            while (!link.toClient.empty() && link.toClient.front().due <= now) {
                link.closed |= !writeAll(link.client, link.toClient.front().bytes);
                link.toClient.pop_front();
            }
        }
        // A side that closed ends the link once what it sent before has been passed on.
        links.remove_if([](const Link& link) {
            return link.closed && link.toServer.empty() && link.toClient.empty();
        });
    }
}
