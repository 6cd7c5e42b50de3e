#!/usr/bin/env bash
# Sets up, builds and runs every test of Cuvantrel.
#   ./test.sh              Release build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-san/
#   ./test.sh --tsan       ThreadSanitizer build in build-tsan/
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
build="$root/build"; extra=(); acceptance=yes
if [ "${1:-}" = "--sanitize" ]; then
    build="$root/build-san"
    extra=(-DCUVANTREL_SANITIZE=ON -DCUVANTREL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
elif [ "${1:-}" = "--tsan" ]; then
    build="$root/build-tsan"
    extra=(-DCUVANTREL_TSAN=ON -DCUVANTREL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    # Any report fails the test that caused it; the suppressions are JUCE's own code only.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
    # The tests' waits for events stretch by this factor (tests/support/TestTime.h).
    export CUVANTREL_TEST_TIME_SCALE="${CUVANTREL_TEST_TIME_SCALE:-10}"
    # The acceptance scenarios wait on a window driven in real time; slowed
    # tenfold by this sanitizer they time out, and the unit tests cover the races.
    acceptance=no
fi
"$root/scripts/build.sh" "$build" "${extra[@]}"
cd "$build"
# GUI tests create real windows: give the whole run one virtual display. It
# must not reset when its last client leaves: a test process connecting during
# the reset loses its connection (and dies of SIGPIPE on its first request).
# The acceptance scenarios drive the real application with the mouse and keys:
# they run after the rest, alone, so a busy machine does not swallow their events.
xvfb-run -a -s "-noreset -screen 0 1600x1000x24" \
    ctest --output-on-failure --parallel "$(nproc)" --timeout 600 --label-exclude acceptance
if [ "$acceptance" = yes ]; then
    xvfb-run -a -s "-noreset -screen 0 1600x1000x24" \
        ctest --output-on-failure --timeout 600 --label-regex acceptance
fi
