#!/usr/bin/env bash
# Compares the CPU of two builds' VST3 bundles with the editor open (the host check's measurement:
# real-time audio, silence and a bass line, default and largest size, content scales 1, 1.25 and 2,
# and the floor without the editor), one host check for both, the bundles taking turns, and prints
# each figure's median over the runs, with the editor's ticks and paints per second (ticks only
# from a bundle that logs them). A single run on a shared or virtual machine varies by a few points.
#   scripts/compare-editor-cpu.sh <build before> <build after> [runs, default 3]
set -euo pipefail
before=$1
after=$2
runs=${3:-3}
seconds=${ZVVELL_EDITOR_CPU_SECONDS:-10}
hostcheck="$after/tools/vst3-host-check/zvvell_vst3_host_check_artefacts/RelWithDebInfo/zvvell_vst3_host_check"
[ -x "$hostcheck" ] || hostcheck=$(find "$after/tools/vst3-host-check" -type f -name zvvell_vst3_host_check -perm -u+x | head -n1)

results=$(mktemp)
trap 'rm -f "$results"' EXIT

for _ in $(seq 1 "$runs"); do
    for side in before after; do
        build=${!side}
        ZVVELL_EDITOR_CPU_SECONDS=$seconds xvfb-run -a -s "-screen 0 2880x1920x24" "$hostcheck" \
            "$build/ZV_VELL_artefacts/RelWithDebInfo/VST3/ZV_VELL.vst3" --gtest_filter='EditorHost.CpuWithTheEditorOpen' \
            | grep "of one core" | sed "s/^/$side|/" >> "$results"
    done
done

python3 - "$results" <<'PY'
import collections, re, statistics, sys
figures = collections.defaultdict(list)
for line in open(sys.argv[1]):
    side, rest = line.split("|", 1)
    what, value, ticks, paints = re.match(r"(.*): ([\d.]+) %[^,]*(?:, ([\d.]+|-) ticks/s, ([\d.]+) paints/s)?", rest).groups()
    figures[(what, side)].append((float(value), ticks, paints))
def median(values):
    values = [float(v) for v in values if v not in (None, "-")]
    return f"{statistics.median(values):5.1f}" if values else "    -"
for (what, side), runs in sorted(figures.items(), key=lambda item: (item[0][0], item[0][1] != "before")):
    cpu = [r[0] for r in runs]
    rates = f"  ticks/s {median(r[1] for r in runs)}  paints/s {median(r[2] for r in runs)}" if runs[0][2] else ""
    print(f"{what:75s} {side:6s} median {statistics.median(cpu):5.1f} %  ({', '.join(map(str, cpu))}){rates}")
PY
