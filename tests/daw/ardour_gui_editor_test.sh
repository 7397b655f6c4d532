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

for tool in ardour Xvfb openbox wmctrl xdotool xwd xwininfo; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

. "$here/../../scripts/lib/stop-process.sh"
xvfb="" wm="" daw=""
cleanup() {
    stop_process "$daw"
    stop_process "$wm"
    stop_process "$xvfb"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -n "$xvfb" ] && xwd -root -silent > "$work/failure.xwd" 2> /dev/null && echo "the screen at the failure: $work/failure.xwd"
    echo "--- Ardour's last lines"
    tail -n 20 "$work"/ardour-*.log 2> /dev/null || true
    exit 1
}

. "$here/../../scripts/lib/wait-for.sh"

echo "== session"
session_dir="$work/session"
name=zvvell-gui
run_lua "$work/session.log" "session saved" "$here/gui_session.lua" "$session_dir" "$name"
read -r route processor < <(sed -n 's/^ids: route \([0-9]*\) processor \([0-9]*\)$/\1 \2/p' "$work/session.log")
[ -n "$route" ] && [ -n "$processor" ] || fail "the session script gave no IDs"

# Ardour's GUI starts the Dummy backend on its sine input without asking when it finds that setup
# in its configuration (the Dummy backend is hidden unless the configuration shows it); the marker
# file skips the first-run wizard.
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat > "$XDG_CONFIG_HOME/ardour7/config" << 'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="" device="Sine Wave" input-device="" output-device="" sample-rate="48000" buffer-size="512" n-periods="2" input-latency="0" output-latency="0" input-channels="0" output-channels="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
XML
export ARDOUR_TRY_AUTOSTART_ENGINE=1
export ZVVELL_PAINT_LOG="$work/paints.log"

# The session file with the plug-in's own window saved as open (or not).
session_file="$session_dir/$name.ardour"
cp "$session_file" "$work/closed.ardour"
# The session remembers the devices it ran on; it ran headless on these, which Ardour's GUI names
# differently, and would stop at start to warn about it.
sed -i '/<EngineHints /d' "$work/closed.ardour"
sed "s|</Session>|  <Extra>\n    <UI>\n      <Window name=\"P-$route-$processor\" visible=\"1\" x-off=\"20\" y-off=\"20\" x-size=\"1380\" y-size=\"960\" custom-ui=\"1\"/>\n    </UI>\n  </Extra>\n</Session>|" \
    "$work/closed.ardour" > "$work/open.ardour"

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
wait_for 10 wmctrl -m > /dev/null 2>&1 || fail "openbox did not start"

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
main_window() { wmctrl -l | grep -q " $name - Ardour"; }
plugin_window() { wmctrl -l | awk '/ZV_VELL/ { print $1; exit }'; }
map_state() { xwininfo -id "$1" 2> /dev/null | sed -n 's/^ *Map State: //p'; }
have_plugin_window() { [ -n "$(plugin_window)" ]; }
painted_since() { [ "$(paints)" -gt "$1" ]; }
window_hidden() { [ "$(map_state "$window")" != IsViewable ]; }

start_ardour() {
    local which=$1
    cp "$work/$which.ardour" "$session_file"
    ardour "$session_file" > "$work/ardour-$which.log" 2>&1 &
    daw=$!
    wait_for 90 main_window || fail "Ardour's main window did not open ($which)"
}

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
stop_process "$daw"
daw=""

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
