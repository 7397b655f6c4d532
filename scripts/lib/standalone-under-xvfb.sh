# Sourced by the scripts that drive the standalone program in a real window: starts a private Xvfb
# display (exporting DISPLAY) and the program on it with a throw-away HOME, both inside the folder
# $work. Sets $xvfb and $app to their process IDs; the caller's EXIT trap ends them.
#   start_standalone_under_xvfb PROGRAM
start_standalone_under_xvfb() {
    exec 3> "$work/display"
    Xvfb -displayfd 3 -screen 0 1920x1280x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    for _ in $(seq 1 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(head -n1 "$work/display")"

    mkdir -p "$work/home"
    HOME="$work/home" "$1" > "$work/app.log" 2>&1 &
    app=$!
}
