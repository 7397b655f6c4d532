#!/usr/bin/env bash
# DAW test in Ardour 7's own GUI scaled to 200 % (Preferences > Appearance, font-scale in its
# ui_config): Ardour passes the scale to the plug-in's view (setContentScaleFactor), so the
# editor's own window must be 2760 x 1800 and show, reduced to the editor's cells, the picture it
# shows at 100 % (zvvell_compare_pictures). A session made headlessly (ZV_VELL on a mono track
# with nothing on its input: in silence the editor's picture settles) is saved with the plug-in's
# window open; Ardour opens it at start on a private Xvfb with openbox, once at each scale. Each
# picture is taken once two dumps in a row of the editor's window are the same.
# Usage: ardour_gui_scale_test.sh BUNDLE.vst3 COMPARE-PICTURES WORK-FOLDER
# Everything (Ardour's configuration, cache and data, the plug-in path, the session, the display's
# files, the pictures) stays inside WORK-FOLDER, which is emptied first.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/ardour-lib.sh"
ardour_prepare "$1" "$3"
compare=$2

. "$here/ardour-gui-lib.sh"

ardour_gui_session none
# The window saved without a size: Ardour sizes it to the editor, whose size is the check.
sed -i 's/ x-size="[0-9]*" y-size="[0-9]*"//' "$work/open.ardour"
ardour_gui_config
export ZVVELL_PAINT_LOG="$work/paints.log"
# Room for Ardour's plug-in window around the editor at 200 %.
ardour_gui_display 3200x2400
# The pointer in the screen's corner, away from the editor (a hover changes what it shows).
xdotool mousemove 3199 2399

paints() { [ -f "$ZVVELL_PAINT_LOG" ] && wc -l < "$ZVVELL_PAINT_LOG" || echo 0; }
painted_since() { [ "$(paints)" -gt "$1" ]; }

# The editor's own window: the innermost window of SIZE (WxH) under Ardour's plug-in window.
editor_window() {
    xwininfo -tree -id "$1" 2> /dev/null | awk -v size="$2" '
        $1 ~ /^0x/ {
            depth = match($0, /[^ ]/)
            for (i = 2; i <= NF; ++i)
                if ($i ~ /^[0-9]+x[0-9]+[+-]/) { split($i, g, /[+-]/); if (g[1] == size && depth > best) { best = depth; id = $1 } }
        }
        END { if (id != "") print id }'
}
editor_shown() {
    editor=$(editor_window "$window" "$1")
    [ -n "$editor" ] && [ "$(map_state "$editor")" = IsViewable ]
}
# Dumps the editor's window; true once a dump is the same as the one before.
settled() {
    xwd -id "$editor" -silent > "$1.next" || return 1
    if [ -f "$1" ] && cmp -s "$1" "$1.next"; then
        rm "$1.next"
        return 0
    fi
    mv "$1.next" "$1"
    return 1
}

# Ardour at a GUI scale (102400 is 100 %) with the editor opened at start; its settled picture is
# left in $work/editor-PERCENT.xwd.
picture_at() {
    local percent=$1 size=$2
    echo "== Ardour at $percent %"
    cat > "$XDG_CONFIG_HOME/ardour7/ui_config" << XML
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="font-scale" value="$((1024 * percent))"/>
  </UI>
</Ardour>
XML
    local before
    before=$(paints)
    start_ardour open "$percent"
    wait_for 60 have_plugin_window || fail "Ardour did not open the plug-in's window at $percent %"
    window=$(plugin_window)
    if ! wait_for 30 editor_shown "$size"; then
        xwininfo -tree -id "$window" > "$work/plugin-window-$percent.txt" 2>&1 || true
        fail "no editor window of $size in Ardour's plug-in window at $percent % (its windows: $work/plugin-window-$percent.txt)"
    fi
    wait_for 30 painted_since "$before" || fail "the editor never painted at $percent %"
    wait_for 30 settled "$work/editor-$percent.xwd" || fail "the editor's picture did not settle at $percent %"
    echo "the editor's window: $size"
    stop_ardour
}

picture_at 100 1380x900
picture_at 200 2760x1800

echo "== the picture at 200 % against the one at 100 %"
"$compare" "$work/editor-100.xwd" "$work/editor-200.xwd" ||
    fail "the editor at 200 % does not show the picture at 100 %"
echo "Ardour's GUI at 200 %: the editor's window is 2760 x 1800 and shows the picture at 100 %"
