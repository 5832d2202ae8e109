#!/usr/bin/env bash
# Pictures of every page of the window in docs/, taken under Xvfb on copies of the demo
# databases.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh --gui
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target app_screenshots -j "$(nproc)"
scripts/make-demo.sh build/src/app
mkdir -p docs
xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" build/tests/app/app_screenshots demo docs
