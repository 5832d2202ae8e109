#pragma once

// Included by the main of every test program, once.

#ifdef __SANITIZE_ADDRESS__
// The leak checker of this toolchain misreads the thread-local storage of a module the client
// library has dropped (a freed slot looks like a block at a small address) and crashes on it.
// Not scanning thread-local storage at all avoids that; it can only report more, never hide a
// leak, and what it then reports of the system libraries (memory they keep reachable from
// their thread-local data) is set aside here.
extern "C" const char* __lsan_default_options() {
    return "use_tls=0";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libglib-2.0.so\n"
           "leak:ld-linux-x86-64.so\n"
           "leak:libfontconfig.so\n";
}
#endif
