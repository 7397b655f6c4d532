#!/usr/bin/env bash
# DAW test in Ardour 7 (Debian's `ardour` package), headless: its VST3 scanner must accept the
# built bundle; a session on the Dummy backend's sine input puts ZV_VELL on two mono tracks (strict
# I/O off and on) and on a stereo track fed on one side, sets parameters, records what each track
# puts out and saves; a second process reopens it. Every take must sound, hold finite samples and
# not be the dry input, the mono track must be as loud as the stereo one, and every parameter
# value must come back.
# Usage: ardour_session_test.sh BUNDLE.vst3 WORK-FOLDER
# Everything (Ardour's configuration, cache and data, the plug-in path, the session) stays inside
# WORK-FOLDER, which is emptied first.
set -euo pipefail

bundle=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
scanner=/usr/lib/ardour7/ardour-vst3-scanner
# The scanner and the Lua session tool load Ardour's own libraries from its folder.
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

for tool in "$scanner" "$(command -v ardour7-lua || true)"; do
    if [ ! -x "$tool" ]; then
        echo "FAIL: Ardour 7 is not installed (package ardour)"
        exit 1
    fi
done

rm -rf "$work"
mkdir -p "$work/config" "$work/cache" "$work/data" "$work/vst3"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export VST3_PATH="$work/vst3"
export HOME="$work"

# Ardour trusts its scan cache only when the module is older than the cache, in whole seconds: the
# copy is dated back so that the scan written next counts as current.
cp -R "$bundle" "$work/vst3/"
copy="$work/vst3/$(basename "$bundle")"
find "$copy" -exec touch -h -d '-2 minutes' {} +

echo "== scanner"
scan_log="$work/scan.log"
if ! "$scanner" -f -v "$copy" > "$scan_log" 2>&1; then
    cat "$scan_log"
    echo "FAIL: the VST3 scanner refused the bundle"
    exit 1
fi
cat "$scan_log"
grep -q "Found Plugin: ZV_VELL" "$scan_log" || { echo "FAIL: the scanner found no ZV_VELL"; exit 1; }

session_dir="$work/session"
name=zvvell-daw
expected="$work/expected-values.txt"

echo "== record"
# A Lua error does not always end ardour7-lua with a failure: each script's last line is checked.
run_lua() {
    local log=$1 marker=$2
    shift 2
    set +e
    timeout 180 ardour7-lua "$@" 2>&1 | tee "$log"
    set -e
    grep -q "^$marker" "$log" || { echo "FAIL: $(basename "$1") did not finish"; exit 1; }
}

run_lua "$work/record.log" "recorded and saved" "$here/record_session.lua" "$session_dir" "$name" "$expected"

mapfile -t takes < <(find "$session_dir/interchange" -name '*.wav' | sort)
echo "== reopen (${#takes[@]} recorded files)"
run_lua "$work/reopen.log" "reopened: every value kept" \
    "$here/reopen_session.lua" "$session_dir" "$name" "$expected" "${takes[@]}"
