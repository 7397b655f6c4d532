#!/usr/bin/env bash
# Screenshots of the standalone program's real window under a private Xvfb display: the main page
# at the default size, a tooltip card after the pointer rests on a macro knob, the DNA Lab opened
# with Ctrl+D, and the window resized to its minimum and maximum. Needs xdotool and xwd.
#
#   standalone-screens.sh path/to/ZV_VELL output-folder
set -euo pipefail
program=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill "$app" 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

# shellcheck source=/dev/null
source "$here/../../scripts/lib/standalone-under-xvfb.sh"
start_standalone_under_xvfb "$program"

window=""
for _ in $(seq 1 60); do
    window=$(xdotool search --pid "$app" --onlyvisible 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.25
done
[ -n "$window" ] || { echo "no window appeared" >&2; cat "$work/app.log" >&2; exit 1; }
xdotool windowmove "$window" 0 0
sleep 2

shot() {
    xwd -root -silent > "$work/shot.xwd"
    python3 "$here/xwd_to_png.py" "$work/shot.xwd" "$out/$1"
    echo "$out/$1"
}

# Where the editor sits inside the program's window: centred horizontally, at the bottom.
editor_origin() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    border=$(( (WIDTH - $1) / 2 ))
    ex=$(( X + border ))
    ey=$(( Y + HEIGHT - $2 - border ))
}

editor_origin 1380 900
shot window-main-default-en.png

# The pointer resting on the LOW END knob (second knob, centre 249, 780 at the default size).
xdotool mousemove $(( ex + 249 )) $(( ey + 780 ))
sleep 1.2
shot window-hover-knob-en.png

# Focus inside the editor (a click on the background frame), then Ctrl+D and Escape.
xdotool mousemove $(( ex + 5 )) $(( ey + 450 )) click 1
sleep 0.3
xdotool key ctrl+d
sleep 0.8
shot window-dnalab-default-en.png
xdotool key Escape
sleep 0.5

for size in "1060 720 min" "1800 1180 max"; do
    set -- $size
    xdotool windowsize "$window" $(( $1 + 8 )) $(( $2 + 40 ))
    sleep 1.2
    shot "window-main-$3-en.png"
done

kill -TERM "$app"
wait "$app" 2>/dev/null || true
