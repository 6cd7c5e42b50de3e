#!/usr/bin/env bash
# Writes PNGs of every styled control in its states into <build>/gallery/ for
# review (under Xvfb when there is no display).
#   scripts/gallery.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
gallery="$build/tests/gallery/ui_gallery"
[ -x "$gallery" ] || { echo "no gallery program at $gallery: build with the tests first (scripts/build.sh)"; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-noreset -screen 0 1600x1000x24" "$gallery" "$build/gallery"
fi
exec "$gallery" "$build/gallery"
