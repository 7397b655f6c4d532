#!/usr/bin/env bash
# Runs the VST3 host check's editor cases (EditorHost.*: real windows, audio on its own thread,
# editors opened and closed) in several copies side by side, each on an Xvfb display of its own,
# round after round, and reports how many runs passed. Copies side by side make a busy machine,
# under which a host that closes its window while a call queued for it is still waiting crashes.
#   scripts/host-check-side-by-side.sh [rounds (3)] [copies (4)] [build folder (build)]
# The build folder must hold the built VST3 bundle and host check.
set -uo pipefail
rounds=${1:-3}
copies=${2:-4}
build=$(realpath "${3:-build}")

host=$(find "$build/tools/vst3-host-check" -type f -name zvvell_vst3_host_check -perm -u+x | head -n 1)
bundle=$(find "$build/ZV_VELL_artefacts" -maxdepth 3 -type d -name ZV_VELL.vst3 | head -n 1)
[ -n "$host" ] && [ -n "$bundle" ] || { echo "build the host check and the VST3 bundle in $build first" >&2; exit 2; }

logs=$(mktemp -d)
passed=0
total=0
for round in $(seq 1 "$rounds"); do
    pids=()
    for copy in $(seq 1 "$copies"); do
        xvfb-run -a -s "-screen 0 1920x1080x24" "$host" "$bundle" --gtest_filter='EditorHost.*' \
            > "$logs/round$round-copy$copy.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        total=$((total + 1))
        if wait "${pids[$i]}"; then
            passed=$((passed + 1))
        else
            echo "round $round, copy $((i + 1)) failed (exit $?): $logs/round$round-copy$((i + 1)).log"
        fi
    done
done

echo "EditorHost.*: $passed of $total runs passed, $copies copies side by side"
[ "$passed" -eq "$total" ] && rm -rf "$logs"
[ "$passed" -eq "$total" ]
