# Sourced by the DAW tests in Ardour 7 (Debian's `ardour` package). ardour_prepare BUNDLE WORK
# empties WORK, points Ardour's configuration, cache and data, HOME and the VST3 path into it,
# copies the bundle there and has Ardour's VST3 scanner accept it. Sets $work (absolute).
ardour_scanner=/usr/lib/ardour7/ardour-vst3-scanner
# The scanner and the Lua session tool load Ardour's own libraries from its folder.
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

ardour_prepare() {
    local bundle=$1
    work=$2

    for tool in "$ardour_scanner" "$(command -v ardour7-lua || true)"; do
        if [ ! -x "$tool" ]; then
            echo "FAIL: Ardour 7 is not installed (package ardour)"
            exit 1
        fi
    done

    rm -rf "$work"
    mkdir -p "$work/config" "$work/cache" "$work/data" "$work/vst3"
    work=$(realpath "$work")
    export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
    export VST3_PATH="$work/vst3"
    export HOME="$work"

    # Ardour trusts its scan cache only when the module is older than the cache, in whole seconds:
    # the copy is dated back so that the scan written next counts as current.
    cp -R "$bundle" "$work/vst3/"
    local copy
    copy="$work/vst3/$(basename "$bundle")"
    find "$copy" -exec touch -h -d '-2 minutes' {} +

    echo "== scanner"
    local scan_log="$work/scan.log"
    if ! "$ardour_scanner" -f -v "$copy" > "$scan_log" 2>&1; then
        cat "$scan_log"
        echo "FAIL: the VST3 scanner refused the bundle"
        exit 1
    fi
    cat "$scan_log"
    grep -q "Found Plugin: ZV_VELL" "$scan_log" || { echo "FAIL: the scanner found no ZV_VELL"; exit 1; }
}

# Runs an ardour7-lua script with a time limit, teeing its output to LOG. A Lua error does not
# always end ardour7-lua with a failure, so the script's last line, MARKER, is checked.
#   run_lua LOG MARKER SCRIPT ARGUMENTS...
run_lua() {
    local log=$1 marker=$2
    shift 2
    set +e
    timeout 180 ardour7-lua "$@" 2>&1 | tee "$log"
    set -e
    grep -q "^$marker" "$log" || { echo "FAIL: $(basename "$1") did not finish"; exit 1; }
}
