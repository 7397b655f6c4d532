#!/usr/bin/env bash
# A user preset saved by the standalone program loads in the VST3 module, and one saved by the VST3
# module loads in the standalone program. Both built programs run in real windows on a private
# Xvfb display with one throw-away home; xdotool clicks SAVE, LOAD and an engine button, types the
# file name into JUCE's file dialog and presses its button, as a user does.
#   preset_exchange.sh STANDALONE HOST_CHECK BUNDLE WINDOW_POINTS WORK_FOLDER
# The host check holds the VST3 editor open (--hold-editor); WINDOW_POINTS prints where to click.
set -u
standalone=$(realpath "$1")
hostcheck=$(realpath "$2")
bundle=$(realpath "$3")
points_program=$(realpath "$4")
work=$5
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")

holder=""
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2> /dev/null
    [ -n "${app:-}" ] && kill "$app" 2> /dev/null
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2> /dev/null
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    xwd -root -silent > "$work/failure.xwd" 2> /dev/null && echo "the screen at the failure: $work/failure.xwd" >&2
    for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
    exit 1
}

# Runs the command given until it succeeds or the seconds given pass.
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.2
    done
}

. "$(dirname "$0")/../../scripts/lib/standalone-under-xvfb.sh"
start_standalone_under_xvfb "$standalone"
home="$work/home"
folder="$home/Documents/ZV VELL Presets"

"$points_program" > "$work/points" 2> "$work/points.log" || fail "the window points could not be measured"

point() { awk -v where="$1" -v name="$2" '$1 == where && $2 == name { print $3, $4 }' "$work/points"; }

visible_window() { xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1; }
window_shows() { [ -n "$(visible_window "$1")" ]; }
window_gone() { ! window_shows "$1"; }

has_focus() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; }

click_at() { xdotool mousemove --sync "$1" "$2" click 1; }

# Clicks a named point of the editor whose top-left corner is at ($ex, $ey).
click_editor() {
    local p
    read -r -a p <<< "$(point editor "$1")"
    click_at $((ex + p[0])) $((ey + p[1]))
}

# In the open file dialog with the title given: clicks the name box, types the name, presses the
# dialog's button ("save" or "load" points), and waits for the dialog to close.
choose_in_dialog() {
    local title=$1 mode=$2 name=$3 dialog n b X Y WIDTH HEIGHT SCREEN WINDOW
    wait_for 30 window_shows "^$title\$" || fail "no \"$title\" dialog opened"
    dialog=$(visible_window "^$title\$")
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    read -r -a n <<< "$(point dialog "${mode}Name")"
    read -r -a b <<< "$(point dialog "${mode}Button")"
    # JUCE gives the dialog the X focus when it opens and then focuses the dialog itself; once
    # the X focus is there, the click, the keys and the second click follow it in this order.
    wait_for 10 has_focus "$dialog"
    click_at $((X + n[0])) $((Y + n[1]))
    xdotool type --window "$dialog" --delay 30 "$name"
    click_at $((X + b[0])) $((Y + b[1]))
    wait_for 30 window_gone "^$title\$" || fail "the \"$title\" dialog stayed open after typing \"$name\""
}

# Saves the editor's state under a name and waits for the file.
save_as() {
    click_editor save
    choose_in_dialog "Save ZV. VELL preset" save "$1"
    wait_for 30 test -s "$folder/$1.zvvellpreset" || fail "SAVE wrote no \"$1.zvvellpreset\""
}

load() {
    click_editor load
    choose_in_dialog "Load ZV. VELL preset" load "$1.zvvellpreset"
}

same_bytes() { cmp -s "$folder/$1.zvvellpreset" "$folder/$2.zvvellpreset"; }

engine_of() { grep -ao 'id="engine" value="[^"]*"' "$folder/$1.zvvellpreset" | head -n 1; }

# The standalone program: JUCE's window draws an even border around its content and holds the
# editor at the bottom, below its title bar and notice bar.
use_standalone() {
    local win border X Y WIDTH HEIGHT SCREEN WINDOW
    wait_for 60 window_shows '^ZV_VELL$' || fail "the standalone window did not show"
    win=$(visible_window '^ZV_VELL$')
    eval "$(xdotool getwindowgeometry --shell "$win")"
    border=$(((WIDTH - 1380) / 2))
    [ "$border" -ge 0 ] && [ "$border" -le 16 ] || fail "the standalone window is $WIDTH wide; the editor is 1380"
    ex=$((X + border))
    ey=$((Y + HEIGHT - border - 900))
}

# The VST3 module's editor, held open by the host check.
use_vst3() {
    (cd "$work" && HOME="$home" "$hostcheck" --hold-editor "$bundle" "$work/vst3.ready" "$work/vst3.done" > "$work/vst3.log" 2>&1) &
    holder=$!
    holder_up() { test -s "$work/vst3.ready" || ! kill -0 "$holder" 2> /dev/null; }
    wait_for 60 holder_up && test -s "$work/vst3.ready" || fail "the host check did not open the VST3 editor"
    read -r ex ey < "$work/vst3.ready"
}

# 1. The standalone program saves a sound with the FUTURE ADVISER engine.
use_standalone
click_editor engine3
save_as "from standalone"
[ "$(engine_of "from standalone")" = 'id="engine" value="3.0"' ] \
    || fail "the standalone's preset holds $(engine_of "from standalone"), not engine 3"

# 2. The VST3 module loads it: saved again at once, it is the same file byte for byte. Then it
#    saves a sound of its own (the AI MENTOR engine).
use_vst3
load "from standalone"
save_as "vst3 after load"
same_bytes "from standalone" "vst3 after load" || fail "the VST3 module did not load the standalone's preset exactly"
click_editor engine1
save_as "from vst3"
[ "$(engine_of "from vst3")" = 'id="engine" value="1.0"' ] || fail "the VST3 module's preset holds $(engine_of "from vst3")"
touch "$work/vst3.done"
wait "$holder" || fail "the host check ended with an error"
holder=""

# 3. The standalone program loads the VST3 module's preset, the same way.
use_standalone
load "from vst3"
save_as "standalone after load"
same_bytes "from vst3" "standalone after load" || fail "the standalone did not load the VST3 module's preset exactly"

echo "presets pass between the standalone program and the VST3 module both ways"
exit 0
