#!/usr/bin/env bash
# Builds the libFuzzer targets (with the AddressSanitizer tests, in build-san/)
# and runs each for N seconds (default 60), as many at once as there are cores.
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
logs="$(mktemp -d)"; trap 'rm -rf "$logs"' EXIT

run() {
    local name="$1" corpus="$root/build-san/corpus/$1" seeds="$root/tests/fuzz/seeds/$1"
    mkdir -p "$corpus"
    [ -d "$seeds" ] || seeds=""
    echo "fuzz: $name for ${seeds:+seeded }${seconds}s"
    "$root/build-san/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -print_final_stats=1 "$corpus" $seeds
}

# Each target runs in a process of its own with its whole time; its output is
# shown when it ends, and any failure fails the whole run.
pids=(); names=(); failed=0
finish() {
    local i="$1"
    wait "${pids[$i]}" || { echo "fuzz: ${names[$i]} FAILED"; failed=1; }
    cat "$logs/${names[$i]}.log"
}
for src in "${targets[@]}"; do
    name="$(basename "$src" .cpp)"
    if [ ${#pids[@]} -ge "$(nproc)" ]; then
        finish 0; pids=("${pids[@]:1}"); names=("${names[@]:1}")
    fi
    run "$name" >"$logs/$name.log" 2>&1 &
    pids+=($!); names+=("$name")
done
for i in "${!pids[@]}"; do finish "$i"; done
exit "$failed"
