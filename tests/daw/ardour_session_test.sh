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

here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour-lib.sh"
ardour_prepare "$1" "$2"

session_dir="$work/session"
name=zvvell-daw
expected="$work/expected-values.txt"

echo "== record"
run_lua "$work/record.log" "recorded and saved" "$here/record_session.lua" "$session_dir" "$name" "$expected"

mapfile -t takes < <(find "$session_dir/interchange" -name '*.wav' | sort)
echo "== reopen (${#takes[@]} recorded files)"
run_lua "$work/reopen.log" "reopened: every value kept" \
    "$here/reopen_session.lua" "$session_dir" "$name" "$expected" "${takes[@]}"
