#!/usr/bin/env bash
# The include layers, bottom first. A source file may include its own folder and the folders
# below it, never one above: core knows no engine, engine knows no game, and inside game/
# the services and the style kit sit at the bottom and the menu at the top.
# Run from anywhere: `bash scripts/check-layers.sh [ROOT]`; prints each upward include as
# file:line and exits 1 when there is one.
set -euo pipefail
ROOT="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$ROOT"

OUTER="core engine art game scenes app"
GAME="services style vfx character scenery mobs camera player world net ui hud menu"
# The local backend stands beside the game: it may use the message records and itself only.
SERVER="core server"

dirs=()
for d in $OUTER server; do [ -d "$d" ] && dirs+=("$d"); done

grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${dirs[@]}" |
awk -v outer="$OUTER" -v game="$GAME" -v server="$SERVER" '
BEGIN {
    n = split(outer, o, " "); for (i = 1; i <= n; i++) orank[o[i]] = i
    n = split(game, g, " "); for (i = 1; i <= n; i++) grank[g[i]] = i
    n = split(server, s, " "); for (i = 1; i <= n; i++) sallow[s[i]] = 1
    bad = 0
}
# Prints the fault and counts it.
function fault(msg) { print msg; bad++ }
{
    # grep prints FILE:LINE:TEXT
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    if (match(text, /"[^"]*"/) == 0) next
    inc = substr(text, RSTART + 1, RLENGTH - 2)
    if (inc ~ /^\.\.?\//) { fault(file ":" line ": relative include \"" inc "\" (name the folder from the root)"); next }
    split(file, fp, "/"); split(inc, ip, "/")
    from = fp[1]; to = ip[1]
    if (!(to in orank) && to != "server") next          # a system or third-party header
    if (from == "server") {
        if (!(to in sallow)) fault(file ":" line ": server/ includes " to "/ (" inc ")")
        next
    }
    if (to == "server") { fault(file ":" line ": " from "/ includes server/ (" inc ")"); next }
    if (orank[to] > orank[from]) {
        fault(file ":" line ": " from "/ includes " to "/, a layer above it (" inc ")"); next
    }
    if (from == "game" && to == "game") {
        fsub = fp[2]; tsub = ip[2]
        if (!(fsub in grank)) { fault(file ":" line ": game/" fsub "/ is not in the layer order"); next }
        if (!(tsub in grank)) { fault(file ":" line ": includes game/" tsub "/, which is not in the layer order (" inc ")"); next }
        if (grank[tsub] > grank[fsub])
            fault(file ":" line ": game/" fsub "/ includes game/" tsub "/, a layer above it (" inc ")")
    }
}
END {
    if (bad > 0) { printf "layers: %d upward include(s); order (bottom first): %s; game/: %s\n", bad, outer, game; exit 1 }
    printf "layers: clean (%s; game/: %s)\n", outer, game
}'
