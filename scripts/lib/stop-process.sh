# Sourced by the scripts that start helper processes (an X server, a window manager, a host).
# Asks the process to end, waits up to five seconds for it, then kills it; nothing to do when it
# is gone or no process ID is given.
#   stop_process PID
stop_process() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2> /dev/null || return 0
    for _ in $(seq 1 50); do kill -0 "$pid" 2> /dev/null || return 0; sleep 0.1; done
    kill -KILL "$pid" 2> /dev/null || true
}
