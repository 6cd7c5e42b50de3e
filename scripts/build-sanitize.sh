#!/usr/bin/env bash
# Builds build-san/: the tests under AddressSanitizer + UBSan and the libFuzzer
# targets, in one clang build (./test.sh --sanitize and scripts/fuzz.sh).
# Line tables are enough for the sanitizers' reports; the benchmarks, the
# gallery, the layers' link checks and the tests of the build's own checks
# belong to the release build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The build lists the tests by running their binary; under a display it keeps the
# connection that holds the window-manager atoms open on purpose, which the leak
# checker would report at exit (the test runs turn it off too).
export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-san" \
    -DCUVANTREL_SANITIZE=ON -DCUVANTREL_FUZZ=ON \
    -DCUVANTREL_BENCH=OFF -DCUVANTREL_GALLERY=OFF -DCUVANTREL_LINKCHECK=OFF -DCUVANTREL_BUILD_CHECKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
