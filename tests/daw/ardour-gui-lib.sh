# Sourced by the DAW tests in Ardour 7's own GUI, after ardour-lib.sh (ardour_prepare has set
# $work and the private folders) with $here set to tests/daw.
#   ardour_gui_session INPUT   makes the session headlessly (ZV_VELL on a mono track; INPUT "sine"
#                              feeds it the Dummy backend's sine, "none" leaves it in silence) and
#                              two copies of its file: $work/closed.ardour, and $work/open.ardour
#                              with the plug-in's own window saved as open
#   ardour_gui_config          Ardour's configuration: the Dummy backend started without asking
#   ardour_gui_display SIZE    a private Xvfb of SIZE (WxH) with openbox; sets DISPLAY
#   start_ardour closed|open [LOG]  Ardour's GUI on that session file (its output in
#                              $work/ardour-LOG.log), once its main window shows
#   plugin_window              the ID of ZV_VELL's window (Ardour's window around the editor)
# The session is $work/session/$name.ardour ($name is zvvell-gui). The processes started are
# stopped on exit; fail prints a message, keeps a dump of the screen and Ardour's last lines.
xvfb="" wm="" daw=""
name=zvvell-gui
session_dir="$work/session"
session_file="$session_dir/$name.ardour"

for tool in ardour Xvfb openbox wmctrl xdotool xwd xwininfo; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

. "$here/../../scripts/lib/stop-process.sh"
. "$here/../../scripts/lib/wait-for.sh"

ardour_gui_cleanup() {
    stop_process "$daw"
    stop_process "$wm"
    stop_process "$xvfb"
}
trap ardour_gui_cleanup EXIT

fail() {
    echo "FAIL: $*"
    [ -n "$xvfb" ] && xwd -root -silent > "$work/failure.xwd" 2> /dev/null && echo "the screen at the failure: $work/failure.xwd"
    echo "--- Ardour's last lines"
    tail -n 20 "$work"/ardour-*.log 2> /dev/null || true
    exit 1
}

ardour_gui_session() {
    echo "== session"
    local route processor
    run_lua "$work/session.log" "session saved" "$here/gui_session.lua" "$session_dir" "$name" "$1"
    read -r route processor < <(sed -n 's/^ids: route \([0-9]*\) processor \([0-9]*\)$/\1 \2/p' "$work/session.log")
    [ -n "$route" ] && [ -n "$processor" ] || fail "the session script gave no IDs"

    cp "$session_file" "$work/closed.ardour"
    # The session remembers the devices it ran on; it ran headless on these, which Ardour's GUI
    # names differently, and would stop at start to warn about it.
    sed -i '/<EngineHints /d' "$work/closed.ardour"
    sed "s|</Session>|  <Extra>\n    <UI>\n      <Window name=\"P-$route-$processor\" visible=\"1\" x-off=\"20\" y-off=\"20\" x-size=\"1380\" y-size=\"960\" custom-ui=\"1\"/>\n    </UI>\n  </Extra>\n</Session>|" \
        "$work/closed.ardour" > "$work/open.ardour"
}

# Ardour's GUI starts the Dummy backend on its sine input without asking when it finds that setup
# in its configuration (the Dummy backend is hidden unless the configuration shows it); the marker
# file skips the first-run wizard.
ardour_gui_config() {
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
}

ardour_gui_display() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    wait_for 10 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$work/display")"
    openbox --sm-disable > "$work/openbox.log" 2>&1 &
    wm=$!
    wait_for 10 wmctrl -m > /dev/null 2>&1 || fail "openbox did not start"
}

main_window() { wmctrl -l | grep -q " $name - Ardour"; }
plugin_window() { wmctrl -l | awk '/ZV_VELL/ { print $1; exit }'; }
have_plugin_window() { [ -n "$(plugin_window)" ]; }
map_state() { xwininfo -id "$1" 2> /dev/null | sed -n 's/^ *Map State: //p'; }

start_ardour() {
    local which=$1 log=${2:-$1}
    cp "$work/$which.ardour" "$session_file"
    ardour "$session_file" > "$work/ardour-$log.log" 2>&1 &
    daw=$!
    wait_for 90 main_window || fail "Ardour's main window did not open ($which)"
}

stop_ardour() {
    stop_process "$daw"
    daw=""
}
