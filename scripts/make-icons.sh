#!/usr/bin/env bash
# Draws the PNG sizes of the icon from its SVG (share/icons/scalable/app.svg) with rsvg-convert
# (package librsvg2-bin). Run it after changing the drawing and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/../share/icons"
for size in 16 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" scalable/app.svg -o "${size}x${size}/app.png"
done
