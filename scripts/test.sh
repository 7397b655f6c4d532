#!/usr/bin/env bash
# Installs what is missing, builds everything (the VST3 module, the standalone program, the unit
# tests, the VST3 host check, the benchmark and the tools), runs every test under Xvfb and renders
# the look's gallery images; then builds the unit tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them again, runs the state fuzzer for 60 seconds, and builds
# the unit tests with ThreadSanitizer to run the thread stress test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)

"$root/scripts/install-deps.sh"

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

phase() { echo "== $1 (at ${SECONDS}s)"; }

phase "build"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}"
cmake --build "$root/build" -j "$jobs"

phase "tests"
(cd "$root/build" && xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs")

phase "gallery (PNG files of the look for review by eye, in build/gallery)"
"$root/build/tools/gallery/zvvell_gallery" "$root/build/gallery"

phase "address and undefined-behaviour sanitizers"
cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DZVVELL_SANITIZERS=address,undefined "${launcher[@]}"
cmake --build "$root/build-asan" --target zvvell_tests -j "$jobs"
(cd "$root/build-asan" && \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" -L unit)

phase "state fuzzer (60 s; clang-16, libFuzzer and sanitizers, in build-fuzz)"
"$root/scripts/fuzz-state.sh" 60

phase "thread sanitizer (thread stress test)"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=Debug -DZVVELL_SANITIZERS=thread "${launcher[@]}"
cmake --build "$root/build-tsan" --target zvvell_tests -j "$jobs"
(cd "$root/build-tsan" && ctest --output-on-failure -L tsan)
phase "done"
