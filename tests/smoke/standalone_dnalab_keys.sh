#!/usr/bin/env bash
# The built standalone program in a real window: Ctrl+D opens the DNA Lab, Esc or Ctrl+D closes it,
# and then Return and Space (X key events to the window) change nothing: no scene is recalled, no
# other window opens, and the state saved afterwards is byte for byte the state saved before.
#   standalone_dnalab_keys.sh STANDALONE WINDOW_POINTS WORK_FOLDER
set -u
standalone=$1
points_program=$2
work=$3

. "$(dirname "$0")/real-window-lib.sh"

# The colours at the engine buttons' centres: the DNA Lab covers them while it is open.
engine_pixels() {
    local dump="$work/window.xwd" header colours per_line i p x y
    xwd -id "$win" -silent > "$dump" || return 1
    be32() { od -An -tu1 -j "$1" -N4 "$dump" | awk '{ print (($1 * 256 + $2) * 256 + $3) * 256 + $4 }'; }
    header=$(be32 0)
    per_line=$(be32 48)
    colours=$(be32 76)
    for i in 0 1 2 3 4; do
        read -r -a p <<< "$(point editor "engine$i")"
        x=$((ex - wx + p[0]))
        y=$((ey - wy + p[1]))
        od -An -tu1 -j $((header + colours * 12 + y * per_line + x * 4)) -N3 "$dump"
    done | tr -s ' \n' ' '
}

lab_open() { [ "$(engine_pixels)" != "$main_page" ]; }
lab_closed() { [ "$(engine_pixels)" = "$main_page" ]; }

keys() { xdotool key --window "$win" --delay 50 "$@"; }

use_standalone
eval "$(xdotool getwindowgeometry --shell "$win" | sed 's/^X=/wx=/; s/^Y=/wy=/' | grep '^w[xy]=')"

# A sound of its own (no factory scene has it), saved. The X focus goes back to the window, as a
# window manager gives it back when a dialog closes (Xvfb has none), and a click on the editor's
# footer gives the editor the keyboard focus; the pointer then rests on the window's title bar,
# above the editor, where no tooltip shows.
click_editor engine3
save_as "before keys"
xdotool windowfocus --sync "$win"
click_editor footer
xdotool mousemove --sync $((wx + 40)) $((wy + 6))
windows_before=$(xdotool search --onlyvisible --name '.' 2> /dev/null | wc -l)
# The main page as it settles (a tooltip still fading, a repaint on its way): two readings alike.
settled() {
    local now
    now=$(engine_pixels) && [ -n "$now" ] && [ "$now" = "${main_page:-}" ] && return 0
    main_page=$now
    sleep 0.3
    return 1
}
main_page=""
wait_for 20 settled || fail "the window could not be read, or it does not settle"

for close_key in Escape ctrl+d; do
    keys ctrl+d
    wait_for 20 lab_open || fail "Ctrl+D did not open the DNA Lab"
    keys "$close_key"
    wait_for 20 lab_closed || fail "$close_key did not close the DNA Lab"
    # Return and Space, then Ctrl+D: once the lab shows again, the two keys have been handled.
    keys Return space ctrl+d
    wait_for 20 lab_open || fail "the keys after closing the DNA Lab did not reach the window"
    keys Escape
    wait_for 20 lab_closed || fail "after Return and Space the main page is not as before (a scene recalled?), or Escape did not close the DNA Lab"
done

[ "$(xdotool search --onlyvisible --name '.' 2> /dev/null | wc -l)" -eq "$windows_before" ] \
    || fail "a key opened a window: $(xdotool search --onlyvisible --name '.' getwindowname %@ 2> /dev/null | tr '\n' ',')"

save_as "after keys"
same_bytes "before keys" "after keys" || fail "Return or Space after closing the DNA Lab changed the state"
echo "closing the DNA Lab leaves Return and Space without effect in the standalone program"
exit 0
