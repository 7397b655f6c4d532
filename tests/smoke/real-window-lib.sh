# Sourced by the checks that drive the built standalone program (and the VST3 module) in real
# windows with xdotool. The caller sets $standalone, $points_program and $work (paths as given);
# sourcing empties the work folder, starts a private Xvfb display with the standalone program on
# it (throw-away HOME in $work/home) and measures where to click ($work/points, from
# zvvell_window_points).
standalone=$(realpath "$standalone")
points_program=$(realpath "$points_program")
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

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/wait-for.sh"

. "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/standalone-under-xvfb.sh"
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
    wait_for 30 has_focus "$dialog" || fail "the \"$title\" dialog did not get the X focus"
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

# The standalone program ($win): JUCE's window draws an even border around its content and holds the
# editor at the bottom, below its title bar and notice bar.
use_standalone() {
    local border X Y WIDTH HEIGHT SCREEN WINDOW
    wait_for 60 window_shows '^ZV_VELL$' || fail "the standalone window did not show"
    win=$(visible_window '^ZV_VELL$')
    eval "$(xdotool getwindowgeometry --shell "$win")"
    border=$(((WIDTH - 1380) / 2))
    [ "$border" -ge 0 ] && [ "$border" -le 16 ] || fail "the standalone window is $WIDTH wide; the editor is 1380"
    ex=$((X + border))
    ey=$((Y + HEIGHT - border - 900))
}

