#!/usr/bin/env bash
# Installs what is missing, builds, starts a local Firebird server and runs every test, then
# does it all again with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
server_dir=$(scripts/fbserver.sh start)

export QT_QPA_PLATFORM=offscreen
export INTEGRACAO_FB_SERVER_DIR="$server_dir"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_pass() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
    ctest --test-dir "$dir" --output-on-failure -j 2
}

echo "== tests"
run_pass build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
run_pass build-asan -DCMAKE_BUILD_TYPE=Debug -DINTEGRACAO_SANITIZE=ON
