#!/usr/bin/env bash
# DAW test in Ardour 7's own GUI: the plug-in's editor in a real host window, and what it costs
# once the user closes that window. A session made headlessly (ZV_VELL on a mono track monitoring
# the Dummy backend's sine) is saved with the plug-in's window open, so Ardour opens the editor at
# start. Under a private Xvfb with openbox: the editor must draw (two screenshots of its window
# differ), must paint nothing while minimised and after the window manager's close (Ardour only
# hides the window), and Ardour must still be running. Paints are counted by the plug-in itself
# (ZVVELL_PAINT_LOG). Ardour's CPU (whole process and its GUI thread) with no editor, the editor
# open and the editor closed is reported, not checked.
# Usage: ardour_gui_editor_test.sh BUNDLE.vst3 WORK-FOLDER [SECONDS-PER-MEASUREMENT]
# Everything (Ardour's configuration, cache and data, the plug-in path, the session, the display's
# files) stays inside WORK-FOLDER, which is emptied first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour-lib.sh"
ardour_prepare "$1" "$2"
seconds=${3:-6}

. "$here/ardour-gui-lib.sh"

ardour_gui_session sine
ardour_gui_config
export ZVVELL_PAINT_LOG="$work/paints.log"
ardour_gui_display 1920x1280

clock_ticks=$(getconf CLK_TCK)
# CPU ticks (user + system) of a process or thread, from its stat file.
cpu_ticks() { awk '{ print $14 + $15 }' "$1"; }
# Ardour's whole process and its GUI thread (the main thread) over the measuring time, as
# "process% gui%" of one core.
measure_cpu() {
    local p0 g0 p1 g1 t0 t1
    kill -0 "$daw" 2> /dev/null || { echo "gone gone"; return; }
    p0=$(cpu_ticks "/proc/$daw/stat"); g0=$(cpu_ticks "/proc/$daw/task/$daw/stat"); t0=$(date +%s.%N)
    sleep "$seconds"
    p1=$(cpu_ticks "/proc/$daw/stat"); g1=$(cpu_ticks "/proc/$daw/task/$daw/stat"); t1=$(date +%s.%N)
    awk -v p="$((p1 - p0))" -v g="$((g1 - g0))" -v t0="$t0" -v t1="$t1" -v hz="$clock_ticks" \
        'BEGIN { printf "%.1f %.1f\n", 100 * p / hz / (t1 - t0), 100 * g / hz / (t1 - t0) }'
}
paints() { [ -f "$ZVVELL_PAINT_LOG" ] && wc -l < "$ZVVELL_PAINT_LOG" || echo 0; }
painted_since() { [ "$(paints)" -gt "$1" ]; }
window_hidden() { [ "$(map_state "$window")" != IsViewable ]; }

# Screenshots of the plug-in window below its tool bar: 1 when two of them differ.
plugin_area_changed() {
    python3 - "$1" "$2" << 'PY'
import struct, sys
def rows(path):
    data = open(path, 'rb').read()
    h = struct.unpack('>25I', data[:100])
    offset = h[0] + h[19] * 12
    return [data[offset + y * h[12]: offset + (y + 1) * h[12]] for y in range(80, h[5])]
print(1 if rows(sys.argv[1]) != rows(sys.argv[2]) else 0)
PY
}

echo "== Ardour, no editor open"
start_ardour closed
sleep 3
read -r cpu_none gui_none < <(measure_cpu)
[ "$cpu_none" != gone ] || fail "Ardour ended with no editor open"
[ "$(paints)" -eq 0 ] || fail "the editor painted although its window was never opened"
stop_ardour

echo "== Ardour, the editor opened at start"
start_ardour open
wait_for 60 have_plugin_window || true
window=$(plugin_window)
[ -n "$window" ] || fail "Ardour did not open the plug-in's window"
wait_for 30 painted_since 0 || fail "the editor never painted"
sleep 3

xwd -id "$window" -silent > "$work/open-1.xwd"
sleep 1
xwd -id "$window" -silent > "$work/open-2.xwd"
[ "$(plugin_area_changed "$work/open-1.xwd" "$work/open-2.xwd")" = 1 ] || fail "the editor's window did not change in a second"

before=$(paints)
read -r cpu_open gui_open < <(measure_cpu)
[ "$cpu_open" != gone ] || fail "Ardour ended with the editor open"
painted_open=$(($(paints) - before))
[ "$painted_open" -gt "$seconds" ] || fail "only $painted_open paints in ${seconds} s with the editor open"

echo "== minimised, then shown again"
timeout 20 xdotool windowminimize --sync "$window" || fail "the window manager did not minimise the plug-in window"
sleep 1
before=$(paints)
sleep 2
painted_minimised=$(($(paints) - before))
[ "$painted_minimised" -eq 0 ] || fail "$painted_minimised paints while minimised"
wmctrl -i -a "$window"
wait_for 10 painted_since "$before" || fail "no paint after the window was shown again"

echo "== closed with the window manager"
wmctrl -i -c "$window"
wait_for 10 window_hidden || fail "the plug-in window did not close"
sleep 1
before=$(paints)
read -r cpu_closed gui_closed < <(measure_cpu)
[ "$cpu_closed" != gone ] || fail "Ardour ended when the plug-in window closed"
painted_closed=$(($(paints) - before))
kill -0 "$daw" 2> /dev/null || fail "Ardour ended when the plug-in window closed"
[ "$painted_closed" -eq 0 ] || fail "$painted_closed paints in ${seconds} s after the window was closed"

echo "paints over ${seconds} s: open $painted_open, minimised (2 s) $painted_minimised, closed $painted_closed"
echo "Ardour's CPU over ${seconds} s, % of one core (whole process / GUI thread):"
echo "  no editor      $cpu_none / $gui_none"
echo "  editor open    $cpu_open / $gui_open"
echo "  editor closed  $cpu_closed / $gui_closed"
echo "Ardour's GUI: the editor drew while open and painted nothing once minimised or closed"
