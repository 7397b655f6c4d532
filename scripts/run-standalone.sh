#!/usr/bin/env bash
# Installs what is missing, builds the plug-in, installs ZV_VELL.vst3 into ~/.vst3 (where Linux
# VST3 hosts look for it) and starts the standalone program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target ZV_VELL_VST3 ZV_VELL_Standalone -j "$(nproc)"

bundle="$build/ZV_VELL_artefacts/RelWithDebInfo/VST3/ZV_VELL.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/ZV_VELL.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/ZV_VELL.vst3"

exec "$build/ZV_VELL_artefacts/RelWithDebInfo/Standalone/ZV_VELL" "$@"
