#!/usr/bin/env bash
# Proves under Wine what the Windows build (scripts/build-windows.sh) can show without a Firebird
# for Windows: the tests that need no database pass; the program from the zip, unpacked as it
# stands, prints what the Linux build prints for --version and --help, and without fbclient.dll
# ends exportar with the start-up's message naming the library; its window opens on Xvfb, and a
# picture of it goes to build-windows/window-windows.png (docs/window-windows.png is a copy).
#
#     scripts/wine-checks.sh [LINUX_PROGRAM]
#
# LINUX_PROGRAM (default build/src/app/integracao-coletas) gives the texts to match; without
# it those two checks are skipped, saying so. Wine runs in a prefix of this run's own, on an
# Xvfb of its own; both are stopped, by their process ids, and removed when the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

linux_program=${1:-build/src/app/integracao-coletas}
work=$repo/build-windows
build=$work/build
qt=$work/qt6-mingw64
version=$(sed -n 's/^project(integracao_coletas VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=$repo/dist/integracao-coletas-$version-win64.zip
[ -f "$zip" ] || {
    echo "wine-checks.sh: $zip is missing; run scripts/build-windows.sh first" >&2
    exit 1
}
window_pid=""
wine_env_on_exit() {
    [ -z "$window_pid" ] || kill "$window_pid" 2>/dev/null || true
}
echo "== Wine prefix"
source scripts/wine-env.sh

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok    $what"
    else
        echo "FAIL  $what"
        failures=$((failures + 1))
    fi
}

echo "== tests"
# The test programs find Qt and the compiler's runtime through WINEPATH; the program from the zip
# needs nothing of the sort.
export WINEPATH="Z:$qt/bin;Z:/usr/lib/gcc/x86_64-w64-mingw32/12-posix;Z:/usr/x86_64-w64-mingw32/lib"
for test in text_tests config_tests import_file_test export_file_tests window_tests; do
    check "$test" "$wine" "$build/$test.exe" --gtest_brief=1
done
unset WINEPATH

echo "== the program from $(basename "$zip")"
unzip -q "$zip" -d "$scratch"
folder=$scratch/integracao-coletas-$version-win64
same_as_linux() {
    local argument=$1 program=$2
    # Windows ends lines with CR LF; the words must be the same.
    diff <("$linux_program" "$argument") <("$wine" "$folder/$program" "$argument" | tr -d '\r')
}
for program in integracao-coletas.exe integracao-coletas.com; do
    if [ -x "$linux_program" ]; then
        check "$program --version as on Linux" same_as_linux --version "$program"
        check "$program --help as on Linux" same_as_linux --help "$program"
    else
        echo "skip  $program --version and --help: no Linux build at $linux_program"
    fi
done

printf '[BaseDados]\r\nendereco=C:\\dados\\coleta.fdb\r\n' >"$folder/rezeziruvi.ini"
exported_without_client() {
    local status=0
    "$wine" "$folder/integracao-coletas.com" exportar --pasta "Z:$scratch" \
        >"$scratch/out" 2>"$scratch/err" || status=$?
    tr -d '\r' <"$scratch/err" >"$scratch/err.txt"
    cat "$scratch/err.txt"
    [ "$status" -eq 1 ] &&
        grep -qF "Sem conexão com a base de dados. A mensagem de erro é: Não foi possível carregar a biblioteca cliente do Firebird (fbclient.dll): " "$scratch/err.txt" &&
        [ "$(tail -n 1 "$scratch/err.txt")" = "Sem conexão a base de dados" ] &&
        [ ! -s "$scratch/out" ]
}
check "exportar without fbclient.dll: the start-up's message, exit 1" exported_without_client
rm "$folder/rezeziruvi.ini"

echo "== the window on Xvfb"
# With no configuration the window opens on its connection page and asks nothing.
(cd "$folder" && exec "$wine" integracao-coletas.exe) &
window_pid=$!
window_shown() {
    local id
    for _ in $(seq 100); do
        id=$(xwininfo -root -tree 2>/dev/null | awk '/Coletas/ && / [0-9]+x[0-9]+/ {print $1; exit}')
        if [ -n "$id" ]; then
            sleep 2  # its first paint
            import -window "$id" "$work/window-windows.png"
            return 0
        fi
        sleep 0.2
    done
    xwininfo -root -tree >&2
    return 1
}
check "the window opens (build-windows/window-windows.png)" window_shown
kill "$window_pid" 2>/dev/null || true
wait "$window_pid" 2>/dev/null || true
window_pid=""

if [ "$failures" -gt 0 ]; then
    echo "wine-checks.sh: $failures check(s) failed" >&2
    exit 1
fi
echo "wine-checks.sh: every check passed"
