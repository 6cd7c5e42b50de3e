#!/usr/bin/env bash
# Sets up, builds and runs every test of Cuvantrel.
#   ./test.sh              Release build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-san/
#                          (clang; scripts/fuzz.sh runs the fuzz targets of the same build)
#   ./test.sh --tsan       ThreadSanitizer build in build-tsan/
# The sanitizer builds leave out what their tests do not run: the benchmarks,
# the gallery, the layers' link checks, the tests of the build's own checks
# (and under ThreadSanitizer the acceptance scenarios).
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
build="$root/build"; acceptance=yes
# Line tables are enough for the sanitizers' reports.
lines=("-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
case "${1:-}" in
--sanitize)
    build="$root/build-san"
    "$root/scripts/build-sanitize.sh"
    export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    ;;
--tsan)
    build="$root/build-tsan"
    # The acceptance scenarios wait on a window driven in real time; slowed
    # tenfold by this sanitizer they time out, and the unit tests cover the races.
    acceptance=no
    # Its tests run several times slower, the longest for minutes: each may take 30 minutes.
    "$root/scripts/build.sh" "$build" -DCUVANTREL_TSAN=ON -DCUVANTREL_ACCEPTANCE=OFF -DCUVANTREL_TEST_TIMEOUT=1800 \
        -DCUVANTREL_BENCH=OFF -DCUVANTREL_GALLERY=OFF -DCUVANTREL_LINKCHECK=OFF -DCUVANTREL_BUILD_CHECKS=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo "${lines[@]}"
    # Any report fails the test that caused it; the suppressions are JUCE's own code only.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp"
    # The tests' waits for events stretch by this factor (tests/support/TestTime.h).
    export CUVANTREL_TEST_TIME_SCALE="${CUVANTREL_TEST_TIME_SCALE:-10}"
    ;;
*)
    "$root/scripts/build.sh" "$build"
    ;;
esac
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
