#!/usr/bin/env bash
# Drives the built application as a user would and writes screenshots of the
# main window's states into BUILD/screenshots/: a signed recipe and three files
# given on the command line, a run started with the start button (cancel and
# progress showing), the run cancelled, the file list emptied (the recipe's
# description shows), the settings view and the About box.
#   scripts/window-screenshots.sh [build folder]
# Without a display it runs itself under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-noreset -screen 0 1280x900x24" "$0" "$build"
fi

app="$build/cuvantrel"
signer="$build/tools/recipe_sign"
out="$build/screenshots"
mkdir -p "$out"

work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

home="$work/home"
data="$home/.config/cuvantrel.app_data"
mkdir -p "$data" "$work/music"
log="$data/log.txt"

# A throw-away key stands in for the maker's: its public text becomes the built-in key.
openssl genrsa -traditional -out "$work/key.pem" 2048 2>/dev/null
spice="$("$signer" --key "$work/key.pem" --print-spice)"
cat > "$data/settings.xml" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="builtInSpices" val="$spice"/>
</PROPERTIES>
EOF

printf '%s\r\n' \
    'header={' \
    '  "title": "Slow steps",' \
    '  "description": "Walks through the listed files slowly, showing its progress.",' \
    '  "functions": "main",' \
    '  "os": "macos,linux",' \
    '  "core_version": "0.6.5"' \
    '};' \
    '' \
    'function main()' \
    '{' \
    '    echo("listed " + getFiles().length);' \
    '    setProgress(25);' \
    '    echo("progress 25");' \
    '    sleepMs(1500);' \
    '    setProgress(75);' \
    '    echo("progress 75");' \
    '    for (var i = 0; i < 600; ++i)' \
    '    {' \
    '        if (isCanceled())' \
    '            return;' \
    '        sleepMs(100);' \
    '    }' \
    '    echo("ran to the end");' \
    '}' > "$work/plain.recipe"
"$signer" --key "$work/key.pem" --chef cuvantrel "$work/plain.recipe" "$work/music/slow steps.recipe"

for f in "first take.wav" "second take.flac" "notes.txt"; do
    echo x > "$work/music/$f"
done

wait_for_log() {
    for _ in $(seq 1 300); do
        grep -q -- "$1" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "window-screenshots: no \"$1\" in the log" >&2
    cat "$log" >&2 || true
    exit 1
}

find_window() {
    for _ in $(seq 1 300); do
        for id in $(xdotool search --all --pid "$pid" --name '^cuvantrel\.app$' 2>/dev/null || true); do
            if xwininfo -id "$id" | grep -q IsViewable; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    echo "window-screenshots: the window did not show" >&2
    exit 1
}

geometry() { xwininfo -id "$window" | awk -v k="$1" '$0 ~ k { print $NF }'; }

# The start and cancel buttons share one place, 115 pixels from the window's
# bottom-right corner, 97 by 75.
click_start_or_cancel() {
    local w h
    w="$(geometry 'Width:')"
    h="$(geometry 'Height:')"
    xdotool mousemove --window "$window" $((w - 115 + 48)) $((h - 115 + 37)) click 1
}

shot() { sleep 1.5; import -window "${2:-$window}" "$out/$1.png"; echo "$out/$1.png"; }

HOME="$home" "$app" "$work/music/first take.wav" "$work/music/second take.flac" "$work/music/notes.txt" \
    "$work/music/slow steps.recipe" > "$work/stdout.txt" 2>&1 &
pid=$!
wait_for_log " ready"
window="$(find_window)"
xdotool windowmove "$window" 40 40
sleep 1.5
shot 1-recipe-and-files

click_start_or_cancel
wait_for_log "progress 25"
shot 2-running-25

wait_for_log "progress 75"
shot 3-running-75

click_start_or_cancel
wait_for_log "recipe finished"
shot 4-cancelled

xdotool key --window "$window" ctrl+Delete
xdotool keyup ctrl+Delete
shot 5-no-files-description

xdotool key --window "$window" ctrl+period
xdotool keyup ctrl+period
shot 6-settings

xdotool key --window "$window" ctrl+alt+a
xdotool keyup ctrl+alt+a
sleep 1
import -window root "$out/7-about.png"
echo "$out/7-about.png"

if grep -q "ran to the end" "$log"; then
    echo "window-screenshots: the run was not cancelled" >&2
    exit 1
fi
