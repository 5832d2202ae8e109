/*
 * Drops, for root only, the two file-permission override capabilities from the calling thread's
 * effective set through raw capget and capset, then restores the saved sets on destruction.
 * forChild gives setpriv words that do the same for a child process.
 */
#include "FilePermissionsHonoured.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// A pid of 0 targets the calling thread; version 3 uses two data structs, hence the arrays of two.
__user_cap_header_struct thisThread() {
    return {_LINUX_CAPABILITY_VERSION_3, 0};
}

}  // namespace

FilePermissionsHonoured::FilePermissionsHonoured() {
    if (::geteuid() != 0) {
        return;
    }
    __user_cap_header_struct header = thisThread();
    if (::syscall(SYS_capget, &header, m_saved) != 0) {
        throw std::runtime_error("capget failed");
    }
    __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
    // Only the effective set shrinks and the permitted set keeps both, which is what lets the
    // destructor raise them again.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    header = thisThread();
    if (::syscall(SYS_capset, &header, reduced) != 0) {
        throw std::runtime_error("capset failed");
    }
    m_dropped = true;
}

FilePermissionsHonoured::~FilePermissionsHonoured() {
    if (m_dropped) {
        __user_cap_header_struct header = thisThread();
        ::syscall(SYS_capset, &header, m_saved);
    }
}

QStringList FilePermissionsHonoured::forChild() {
    if (::geteuid() != 0) {
        return {};
    }
    return {"setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"};
}
