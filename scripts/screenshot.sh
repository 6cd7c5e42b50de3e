#!/usr/bin/env bash
# Screenshots of the real main window under Xvfb, written to <build>/screenshots/:
#   main-window-default.png   the default palette (no recipe selected)
#   main-window-recipe.png    a built-in recipe selected from the command line, in its palette
# Each run uses a fresh temporary HOME, so no user data is read or changed.
#   scripts/screenshot.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
app="$build/cuvantrel"
out="$build/screenshots"
recipe="$root/resources/recipes/Loudness report.recipe"
[ -x "$app" ] || { echo "no application at $app: build first (scripts/build.sh)"; exit 1; }
mkdir -p "$out"

if [ -z "${CUVANTREL_SCREENSHOT_DISPLAY:-}" ]; then
    exec env CUVANTREL_SCREENSHOT_DISPLAY=1 xvfb-run -a -s "-noreset -screen 0 1280x900x24" "$0" "$build"
fi

shoot() {
    local name="$1"; shift
    local home; home="$(mktemp -d /tmp/cuvantrel-screenshot-XXXXXX)"
    local log="$home/.config/cuvantrel.app_data/log.txt"

    HOME="$home" "$app" "$@" >/dev/null 2>&1 &
    local pid=$!

    for _ in $(seq 1 600); do
        grep -q " ready" "$log" 2>/dev/null && break
        sleep 0.1
    done
    grep -q " ready" "$log" 2>/dev/null || { echo "the application did not start"; kill "$pid"; exit 1; }
    sleep 3   # the first timer ticks and paints

    local window
    window="$(xdotool search --name '^cuvantrel\.app$' | head -n 1)"
    [ -n "$window" ] || { echo "no main window"; kill "$pid"; exit 1; }
    import -window "$window" "$out/$name.png"

    if grep -q "set recipe error" "$log"; then
        echo "recipe not selected:"; grep "set recipe error" "$log"
    fi

    kill -INT "$pid"
    wait "$pid" || true
    rm -rf "$home"
    echo "$out/$name.png"
}

shoot main-window-default
shoot main-window-recipe "$recipe"
