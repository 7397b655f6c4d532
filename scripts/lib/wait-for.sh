# Sourced by the scripts that wait on windows and processes.
# Runs the command given until it succeeds or the seconds given pass.
#   wait_for SECONDS COMMAND ARGUMENTS...
wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -ge "$end" ] && return 1
        sleep 0.2
    done
}
