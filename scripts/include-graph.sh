#!/usr/bin/env bash
# Prints which folder of engine/ includes which, from the #include "..." lines of its sources:
# one line per pair, "from -> to (n includes)", with engine/ written as "processor" and includes
# within one folder left out. An include of ui/ or plugin/ shows as such.
#   scripts/include-graph.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

find engine -type f \( -name '*.cpp' -o -name '*.h' \) | sort | while read -r file; do
    from=$(dirname "$file")
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file" | while read -r target; do
        case "$target" in
            */*) to=$(dirname "$target") ;;
            *) to=$from ;;
        esac
        [ "$to" = "$from" ] || echo "$from $to"
    done
done | sort | uniq -c | awk '
    function name(folder) { return folder == "engine" ? "processor" : folder }
    { printf "%-20s -> %-20s (%d includes)\n", name($2), name($3), $1 }'
