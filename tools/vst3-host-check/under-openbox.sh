#!/usr/bin/env bash
# Runs a command on an X server of its own with the openbox window manager running, and exits
# with the command's status. The window manager reparents and decorates the host's windows, and
# its server knows the atoms a bare one does not: what the X error scenarios must survive too.
# Usage: under-openbox.sh COMMAND ARGUMENTS...
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/lib/wait-for.sh"

for tool in Xvfb openbox wmctrl; do
    command -v "$tool" > /dev/null || { echo "FAIL: $tool is not installed"; exit 1; }
done

. "$here/../../scripts/lib/stop-process.sh"

work=$(mktemp -d)
xvfb="" wm=""
cleanup() {
    stop_process "$wm"
    stop_process "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
wait_for 30 test -s "$work/display" || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

openbox --sm-disable > "$work/openbox.log" 2>&1 &
wm=$!
# Up once it answers as the window manager (it has set its check window on the root).
wait_for 60 wmctrl -m > /dev/null 2>&1 || { echo "FAIL: openbox did not start"; cat "$work/openbox.log"; exit 1; }

status=0
"$@" || status=$?
exit "$status"
