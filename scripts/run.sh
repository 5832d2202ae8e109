#!/usr/bin/env bash
# Installs what is missing, builds the program, makes the demo databases and its configuration
# (only the first time) and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --gui
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target integracao-coletas -j "$(nproc)"
scripts/make-demo.sh build/src/app

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run.sh: no display (DISPLAY is not set); the program is built at" \
        "build/src/app/integracao-coletas" >&2
    exit 1
fi
exec build/src/app/integracao-coletas
