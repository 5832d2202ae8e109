#!/usr/bin/env bash
# Installs what is missing, builds, starts a private Firebird server of the tests' own and runs
# every test, then does it all again with AddressSanitizer and UndefinedBehaviorSanitizer; then
# builds the Debian package and checks it without installing it, and cross-builds the program for
# Windows and checks the zip under Wine against the same private server. The server, and any a test
# started beside it, is stopped by its process id when the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# shellcheck source=scripts/fbserver-env.sh
source scripts/fbserver-env.sh

export QT_QPA_PLATFORM=offscreen
# The sanitizers' own record of dynamic TLS goes wrong for the plugins the Firebird client loads
# with dlopen (the leak check's tracer then dies on an address such as 0x320 at exit, after a
# refused login); without the interception those blocks are scanned as the heap they live in.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_pass() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$(nproc)"
    with_private_firebird_log ctest --test-dir "$dir" --output-on-failure -j 2
}

echo "== tests"
run_pass build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
run_pass build-asan -DCMAKE_BUILD_TYPE=Debug -DINTEGRACAO_SANITIZE=ON
echo "== Debian package"
# Shown as it goes, on the script's own standard error (tee /dev/stderr would open a log file
# that holds it again, from its start); the last line is the package's path.
deb=$(scripts/package.sh | while IFS= read -r line; do
    printf '%s\n' "$line" >&2
    printf '%s\n' "$line"
done | tail -n 1)
with_private_firebird_log scripts/check-package.sh "$deb" build
echo "== Windows build, checked under Wine"
# After the Linux pass: its program gives the texts the Windows one must print.
scripts/build-windows.sh
scripts/wine-checks.sh build/src/app/integracao-coletas
