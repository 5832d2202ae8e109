#!/usr/bin/env bash
# Builds the benchmarks (optimised) and runs each; every one ends with its RESULT line.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DINTEGRACAO_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)"

# stations_bench and roundtrips_bench need a Firebird server: a private one, stopped by its pid
# at the end.
# shellcheck source=scripts/fbserver-env.sh
source scripts/fbserver-env.sh

export QT_QPA_PLATFORM=offscreen
for bench in fetch/fetch_bench import/import_bench export/export_bench cli/cli_export_bench \
    stations/stations_bench roundtrips/roundtrips_bench; do
    exe="build-bench/bench/$bench"
    if [ -x "$exe" ]; then
        echo "== ${bench#*/}"
        with_private_firebird_log "$exe"
    fi
done
