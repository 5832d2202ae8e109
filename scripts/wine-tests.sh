#!/usr/bin/env bash
# Runs the Windows build's test programs (tests/windows, built into build-windows/build by
# scripts/build-windows.sh) under Wine against the private Firebird server on Linux that
# scripts/fbserver-env.sh starts: their databases are made on that server through the client
# library beside them (fbclient.dll), reached at "localhost/PORT:/linux/path".
#
#     (source scripts/fbserver-env.sh && scripts/wine-tests.sh [PROGRAM...])
#
# INTEGRACAO_FB_SERVER and INTEGRACAO_FB_SERVER_DIR must be set; without them the script ends
# with status 1 before running anything. With no PROGRAM it runs every test program CMake knows
# for that build. Wine runs in a prefix and on an Xvfb of this run's own (scripts/wine-env.sh),
# unless a script that made them started this one.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

if [ -z "${INTEGRACAO_FB_SERVER:-}" ] || [ -z "${INTEGRACAO_FB_SERVER_DIR:-}" ]; then
    echo "wine-tests.sh: INTEGRACAO_FB_SERVER(_DIR) is not set: run it after" \
        "'source scripts/fbserver-env.sh'" >&2
    exit 1
fi
build=$repo/build-windows/build
qt=$repo/build-windows/qt6-mingw64
if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "wine-tests.sh: no Windows build in $build; run scripts/build-windows.sh first" >&2
    exit 1
fi
if [ $# -gt 0 ]; then
    programs=("$@")
else
    mapfile -t programs < <(ctest --test-dir "$build" -N | sed -n 's/^ *Test *#[0-9]*: *//p')
fi

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh

# The test programs find Qt and the compiler's runtime through WINEPATH, and the Firebird client
# beside themselves.
export WINEPATH="Z:$qt/bin;Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib"
# FIREBIRD and its kin name the Linux client's folders; the Windows client keeps its defaults,
# as at a station (it tries a plain path on a local server through XNET only).
unset FIREBIRD FIREBIRD_LOCK FIREBIRD_TMP

failures=()
started=$SECONDS
for program in "${programs[@]}"; do
    began=$SECONDS
    # The window's own test runs on the system's platform (Xvfb), the others offscreen.
    platform=offscreen
    [ "$program" != window_tests ] || platform=windows
    # A program that hangs (two threads of a test waiting on each other, say) fails after 10
    # minutes instead of holding the whole run until CI gives up on it.
    if QT_QPA_PLATFORM=$platform timeout --kill-after=10 600 "$wine" "$build/$program.exe" \
        --gtest_brief=1; then
        echo "ok    $program ($((SECONDS - began)) s)"
    else
        echo "FAIL  $program ($((SECONDS - began)) s)"
        failures+=("$program")
    fi
done
echo "wine-tests.sh: ${#programs[@]} test programs in $((SECONDS - started)) s"
if [ ${#failures[@]} -gt 0 ]; then
    echo "wine-tests.sh: failed: ${failures[*]}" >&2
    exit 1
fi
