#!/usr/bin/env bash
# Starts the standalone program with a private HOME (so its settings file is fresh), lets it run
# for a few seconds and stops it. Fails when it exits early (a crash or an abort at start) or does
# not stop when asked (a hang).
set -u
program=$1
home=$2
rm -rf "$home" && mkdir -p "$home"

if [ -z "${DISPLAY:-}" ]; then
    echo "no DISPLAY: run under xvfb-run" >&2
    exit 1
fi

HOME="$home" "$program" > "$home/out.log" 2>&1 &
pid=$!
sleep 5

if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"; rc=$?
    echo "standalone exited early with status $rc" >&2
    cat "$home/out.log" >&2
    exit 1
fi

kill -TERM "$pid"
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
done

if kill -0 "$pid" 2>/dev/null; then
    echo "standalone did not stop within 10 s of SIGTERM" >&2
    kill -KILL "$pid"
    exit 1
fi

echo "standalone started, stayed up for 5 s and stopped"
exit 0
