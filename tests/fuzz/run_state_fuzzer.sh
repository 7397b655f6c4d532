#!/usr/bin/env bash
# Runs the state fuzzer for a number of seconds: usage FUZZER SECONDS WORK_DIR CORPUS_DIR.
# Seeds are the processor's own states, written by the fuzzer into WORK_DIR/seeds; the committed
# corpus is read but never written. New inputs go into WORK_DIR/found, and an input that fails
# into WORK_DIR/artifacts (add it to CORPUS_DIR so that the unit tests replay it).
set -euo pipefail
fuzzer=$1
seconds=$2
work=$3
corpus=$4

# Leaks are left to the unit tests under AddressSanitizer, which replay the committed corpus with
# leak detection; here JUCE's objects that live until exit would be reported.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

mkdir -p "$work/found" "$work/artifacts"
rm -rf "$work/seeds"
ZVVELL_WRITE_STATE_SEEDS="$work/seeds" "$fuzzer"

# -timeout: an input that takes longer than this many seconds counts as a hang and fails the run.
"$fuzzer" -max_total_time="$seconds" -timeout=10 -max_len=32768 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/found" "$work/seeds" "$corpus"
