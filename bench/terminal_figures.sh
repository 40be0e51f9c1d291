#!/bin/sh
# The show's terminal figures: bytes per changed cell in both modes, exec ->
# first frame, Escape -> terminal given back, peak memory.
#   bench/terminal_figures.sh [bytes|timing|all] [BUILD_DIR]
# BUILD_DIR (default build/dev) holds a built src/quorvalenti.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
what=${1:-all}
build=${2:-build/dev}
program=$build/src/quorvalenti
replay=$build/bench/terminal_replay
if [ "$what" != timing ]; then
    mkdir -p "$build/bench"
    # A stand-alone tool: built here so it needs no benchmark configuration.
    ${CXX:-c++} -std=c++20 -O2 -I"$here/../tests/support" "$here/terminal_replay.cpp" \
        "$here/../tests/support/vterm_screen.cpp" $(pkg-config --cflags --libs vterm) -o "$replay"
fi
exec python3 "$here/terminal_figures.py" "$what" --program "$program" --replay "$replay"
