#!/usr/bin/env bash
# Draws the icon's PNG sizes from boxtest.svg (rsvg-convert, in Debian's librsvg2-bin).
# The PNGs are committed: run this after changing the SVG, and commit them with it.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" boxtest.svg --output "boxtest-$size.png"
done
