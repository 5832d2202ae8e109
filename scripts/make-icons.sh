#!/usr/bin/env bash
# Draws the PNG sizes of the icon from its SVG (share/icons/scalable/app.svg) with rsvg-convert
# (package librsvg2-bin). Run it after changing the drawing and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/../share/icons"
for size in 16 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert -w "$size" -h "$size" scalable/app.svg -o "${size}x${size}/app.png"
done
# Windows takes every size in one .ico (ImageMagick), for the programs' icon and the installer.
convert 16x16/app.png 32x32/app.png 48x48/app.png 64x64/app.png 128x128/app.png 256x256/app.png \
    ../windows/integracao-coletas.ico
