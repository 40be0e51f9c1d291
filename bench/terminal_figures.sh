#!/bin/sh
# The show's terminal figures: bytes per changed cell in both modes, exec ->
# first frame, Escape -> terminal given back, peak memory.
#   bench/terminal_figures.sh [bytes|timing|all] [BUILD_DIR]
# BUILD_DIR (default build/dev) holds a built src/quorvalenti; for the bytes
# it must be configured with the benchmarks (the default), whose
# terminal_replay target is built here.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
what=${1:-all}
build=${2:-build/dev}
program=$build/src/quorvalenti
replay=$build/bench/terminal_replay
if [ "$what" != timing ]; then
    cmake --build "$build" --target terminal_replay >/dev/null
fi
exec python3 "$here/terminal_figures.py" "$what" --program "$program" --replay "$replay"
