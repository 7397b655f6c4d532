#!/usr/bin/env bash
# Runs the tests that drive real windows with X events again and again while stress-ng keeps every
# core busy, and reports how many runs of each passed. They wait for the state each key or click
# needs, never for a fixed time, so a busy machine may slow them but must not fail them.
#   scripts/real-window-under-load.sh [runs (10)] [build folder (build)] [CPU workers (nproc)]
# The build folder must hold the built tests, standalone program, VST3 bundle and host check.
set -uo pipefail
runs=${1:-10}
build=$(realpath "${2:-build}")
workers=${3:-$(nproc)}
tests=(RealWindow.OnTheirOwnDisplay StandaloneDnaLabKeys.ReturnAndSpaceChangeNothingAfterClosing
       PresetExchange.StandaloneAndVst3BothWays)

command -v stress-ng > /dev/null || { echo "stress-ng is missing (apt-get install stress-ng)" >&2; exit 2; }

logs=$(mktemp -d)
stress-ng --cpu "$workers" > /dev/null 2>&1 &
stress=$!
trap 'kill "$stress" 2> /dev/null; wait "$stress" 2> /dev/null' EXIT

failed=0
for test in "${tests[@]}"; do
    passed=0
    for run in $(seq 1 "$runs"); do
        log="$logs/$test-$run.log"
        if (cd "$build" && ctest -R "^${test//./\\.}\$" --output-on-failure > "$log" 2>&1) \
            && grep -q "100% tests passed" "$log"; then
            passed=$((passed + 1))
        else
            echo "$test: run $run failed, see $log"
        fi
    done
    echo "$test: $passed of $runs runs passed beside stress-ng --cpu $workers (load $(cut -d' ' -f1 /proc/loadavg))"
    [ "$passed" -eq "$runs" ] || failed=1
done

[ "$failed" -eq 0 ] && rm -rf "$logs"
exit "$failed"
