#!/usr/bin/env bash
# A user preset saved by the standalone program loads in the VST3 module, and one saved by the VST3
# module loads in the standalone program. Both built programs run in real windows on a private
# Xvfb display with one throw-away home; xdotool clicks SAVE, LOAD and an engine button, types the
# file name into JUCE's file dialog and presses its button, as a user does.
#   preset_exchange.sh STANDALONE HOST_CHECK BUNDLE WINDOW_POINTS WORK_FOLDER
# The host check holds the VST3 editor open (--hold-editor); WINDOW_POINTS prints where to click.
set -u
standalone=$1
hostcheck=$(realpath "$2")
bundle=$(realpath "$3")
points_program=$4
work=$5

. "$(dirname "$0")/real-window-lib.sh"

# The VST3 module's editor, held open by the host check.
use_vst3() {
    (cd "$work" && HOME="$home" "$hostcheck" --hold-editor "$bundle" "$work/vst3.ready" "$work/vst3.done" > "$work/vst3.log" 2>&1) &
    holder=$!
    holder_up() { test -s "$work/vst3.ready" || ! kill -0 "$holder" 2> /dev/null; }
    wait_for 60 holder_up && test -s "$work/vst3.ready" || fail "the host check did not open the VST3 editor"
    read -r ex ey < "$work/vst3.ready"
}

# 1. The standalone program saves a sound with the FUTURE ADVISER engine.
use_standalone
click_editor engine3
save_as "from standalone"
[ "$(engine_of "from standalone")" = 'id="engine" value="3.0"' ] \
    || fail "the standalone's preset holds $(engine_of "from standalone"), not engine 3"

# 2. The VST3 module loads it: saved again at once, it is the same file byte for byte. Then it
#    saves a sound of its own (the AI MENTOR engine).
use_vst3
load "from standalone"
save_as "vst3 after load"
same_bytes "from standalone" "vst3 after load" || fail "the VST3 module did not load the standalone's preset exactly"
click_editor engine1
save_as "from vst3"
[ "$(engine_of "from vst3")" = 'id="engine" value="1.0"' ] || fail "the VST3 module's preset holds $(engine_of "from vst3")"
touch "$work/vst3.done"
wait "$holder" || fail "the host check ended with an error"
holder=""

# 3. The standalone program loads the VST3 module's preset, the same way.
use_standalone
load "from vst3"
save_as "standalone after load"
same_bytes "from vst3" "standalone after load" || fail "the standalone did not load the VST3 module's preset exactly"

echo "presets pass between the standalone program and the VST3 module both ways"
exit 0
