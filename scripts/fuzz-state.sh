#!/usr/bin/env bash
# Builds the state fuzzer (clang-16, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer)
# into build-fuzz/ and runs it for SECONDS (default 3600) on the processor's own states and the
# committed corpus in tests/fuzz/corpus. The test command runs it for 60 seconds. An input that
# fails is left in build-fuzz/tests/state-fuzz/artifacts/: copy it into tests/fuzz/corpus and
# commit it, so that the unit tests replay it from then on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-3600}
jobs=${ZVVELL_FUZZ_JOBS:-$(nproc)}

"$root/scripts/install-deps.sh"

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Optimised with line tables only: the sanitizers' reports keep their source lines and JUCE,
# compiled again with clang and coverage, builds in a few minutes.
flags="-O1 -gline-tables-only -DNDEBUG"
cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DZVVELL_SANITIZERS=address,undefined,fuzzer-no-link -DZVVELL_FUZZ=ON -DZVVELL_FUZZ_SECONDS="$seconds" \
    "${launcher[@]}"
cmake --build "$root/build-fuzz" --target zvvell_state_fuzzer -j "$jobs"
(cd "$root/build-fuzz" && ctest --output-on-failure -L fuzz)
