#pragma once

#include <cerrno>

// Retries a system call that a signal (a stop asked with Ctrl-C, say) interrupted.
template <typename Call>
auto retried(Call call) {
    decltype(call()) result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}
