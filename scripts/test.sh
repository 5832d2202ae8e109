#!/usr/bin/env bash
# Installs what is missing, checks the documents against the tree and the program
# (scripts/check-docs.sh), builds, starts private Firebird servers of the tests' own (Debian's
# 3.0, and 2.5, 4.0 and 5.0 from the shared archives) and runs every test against 3.0, then the
# server tests again against 2.5, 4.0 and 5.0, and checks a dairy's upgrade from 3.0 to 5.0 and
# from 2.5 to 3.0 and 5.0; then builds again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test against 3.0; then builds the Debian package and checks it without
# installing it, and cross-builds the program and its installer for Windows: its test programs
# and the zip are checked under Wine against the same 3.0 server, the test programs again
# against 5.0, the installer in a Wine prefix of its own. The servers, and any a test
# started beside them, are stopped by their process ids when the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# shellcheck source=scripts/fbserver-env.sh
source scripts/fbserver-env.sh
# Firebird 2.5.9, 4.0.7 and 5.0.4 (start_firebird_kit): the versions dairies run beside 3.0.
server_kits=(25 4 5)
for kit in "${server_kits[@]}"; do
    start_firebird_kit "$kit"
done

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
    timed with_private_firebird_log ctest --test-dir "$dir" --output-on-failure -j 2
}

timed() {
    local start=$SECONDS
    "$@"
    echo "(took $((SECONDS - start)) s)"
}

echo "== the documents against the tree and the program"
# First, as it needs only the program: a wrong link or command line in a guide fails in seconds.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target integracao-coletas
scripts/check-docs.sh build/src/app/integracao-coletas
echo "== tests"
run_pass build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The tests labelled "server" (tests/CMakeLists.txt) again, with the same 3.0 client, against
# each other version.
for kit in "${server_kits[@]}"; do
    version=INTEGRACAO_FB${kit}_SERVER_VERSION
    echo "== server tests against Firebird ${!version}"
    timed with_firebird_kit "$kit" ctest --test-dir build --output-on-failure -j 2 -L server
done
echo "== a dairy's upgrade from Firebird $INTEGRACAO_FB_SERVER_VERSION to $INTEGRACAO_FB5_SERVER_VERSION," \
    "and from $INTEGRACAO_FB25_SERVER_VERSION to both"
timed with_private_firebird_log scripts/upgrade-check.sh build/src/app/integracao-coletas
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
# Against 3.0 in wine-checks.sh; again against the oldest and the newest version.
for kit in 25 5; do
    version=INTEGRACAO_FB${kit}_SERVER_VERSION
    echo "== the Windows build's test programs under Wine against Firebird ${!version}"
    timed with_firebird_kit "$kit" scripts/wine-tests.sh
done
scripts/wine-installer-checks.sh
