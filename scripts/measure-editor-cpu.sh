#!/usr/bin/env bash
# Measures CPU with the editor open under Xvfb, over 20 s each:
#  - the standalone program idle (no sound card, so no audio runs): its process CPU;
#  - the VST3 bundle's editor in a real window while audio is fed in real time, in silence and with
#    a bass line, at the default and at the largest size, and with a bass line at the host's content
#    scales 1.25 and 2 (the host check's CPU measurement, on a screen large enough for the window at
#    2), as a percentage of one core, with the editor's ticks and paints per second.
#   scripts/measure-editor-cpu.sh [build folder]
set -euo pipefail
build=${1:-build}
seconds=${ZVVELL_EDITOR_CPU_SECONDS:-20}
program="$build/ZV_VELL_artefacts/RelWithDebInfo/Standalone/ZV_VELL"
bundle="$build/ZV_VELL_artefacts/RelWithDebInfo/VST3/ZV_VELL.vst3"
hostcheck="$build/tools/vst3-host-check/zvvell_vst3_host_check_artefacts/RelWithDebInfo/zvvell_vst3_host_check"
[ -x "$hostcheck" ] || hostcheck=$(find "$build/tools/vst3-host-check" -type f -name zvvell_vst3_host_check -perm -u+x | head -n1)

work=$(mktemp -d)
trap 'kill "$app" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck source=/dev/null
source "$(dirname "$0")/lib/standalone-under-xvfb.sh"
start_standalone_under_xvfb "$program"
sleep 5
ticks=$(getconf CLK_TCK)
cpu() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
before=$(cpu)
sleep "$seconds"
after=$(cpu)
awk -v d=$(( after - before )) -v t="$ticks" -v s="$seconds" \
    'BEGIN { printf "standalone idle, editor open, no sound card: %.1f %% of one core over %d s\n", 100 * d / t / s, s }'
kill -TERM "$app"; wait "$app" 2>/dev/null || true

ZVVELL_EDITOR_CPU_SECONDS=$seconds xvfb-run -a -s "-screen 0 2880x1920x24" "$hostcheck" "$bundle" \
    --gtest_filter='EditorHost.CpuWithTheEditorOpen' | grep "of one core"
