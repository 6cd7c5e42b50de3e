#!/usr/bin/env bash
# Builds the libFuzzer targets (with the AddressSanitizer tests, in build-san/)
# and runs each for N seconds (default 60).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
"$root/scripts/setup.sh"
# The form target builds real controls, which need a display: without one the
# targets run under Xvfb.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-noreset -screen 0 1280x900x24" "$0" "$@"
fi
shopt -s nullglob
targets=("$root"/tests/fuzz/*.cpp)
[ ${#targets[@]} -eq 0 ] && { echo "fuzz: no targets"; exit 0; }
"$root/scripts/build-sanitize.sh"
export ASAN_OPTIONS="detect_leaks=0"
for src in "${targets[@]}"; do
    name="$(basename "$src" .cpp)"
    corpus="$root/build-san/corpus/$name"; mkdir -p "$corpus"
    seeds="$root/tests/fuzz/seeds/$name"
    [ -d "$seeds" ] || seeds=""
    echo "fuzz: $name for ${seeds:+seeded }${seconds}s"
    # An input that runs 30 s hangs; the form target's first input (the GUI
    # starting) takes over 10 s on a busy machine.
    "$root/build-san/fuzz/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 "$corpus" $seeds
done
