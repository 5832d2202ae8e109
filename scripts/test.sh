#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server of the tests' own and runs
# every test, then does it all again with AddressSanitizer and UndefinedBehaviorSanitizer. The
# server, and any a test started beside it, is stopped by its process id when the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

server_root=$(mktemp -d "${TMPDIR:-/tmp}/integracao-fbserver.XXXXXX")
stop_servers() {
    # Tests start servers of their own under the same folder; a crashed test leaves its own.
    find "$server_root" -name firebird.pid -printf '%h\n' 2>/dev/null | while read -r root; do
        scripts/fbserver.sh stop "$root" || true
    done
    rm -rf "$server_root"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM HUP

export INTEGRACAO_FB_SERVER
INTEGRACAO_FB_SERVER=$(scripts/fbserver.sh start "$server_root")
export INTEGRACAO_FB_SERVER_DIR="$server_root/data"
echo "Test server: $INTEGRACAO_FB_SERVER, databases in $INTEGRACAO_FB_SERVER_DIR"

export QT_QPA_PLATFORM=offscreen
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
