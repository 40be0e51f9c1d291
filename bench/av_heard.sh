#!/bin/bash
# Picture against sound end to end, through a private PulseAudio server with
# a null sink: for the server's default latency and for latencies asked of
# it, runs the show RUNS times under av_heard and prints the median and the
# range of "flash - drop" (positive: the picture is late; the show's flash
# lands on the first frame at or after the drop, so a picture in step with
# the sound gives about +0 ... +35 ms). Needs the pulseaudio package.
#   bench/av_heard.sh BUILD_DIR [RUNS] [LATENCIES_MS...]
# Extra words for the show go in AV_HEARD_ARGS (for example "--audio-delay 20"),
# the environment for the show in AV_HEARD_ENV: empty by default, the
# program's own way (straight to the server, which counts its latency);
# AV_HEARD_ENV=SDL_AUDIODRIVER=pulseaudio plays through SDL, which reports none.
set -euo pipefail
build=$(realpath "${1:?usage: av_heard.sh BUILD_DIR [RUNS] [LATENCIES_MS...]}")
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
latencies=(default 100 300)
[ $# -eq 0 ] || latencies=(default "$@")

tool="$build/bench/av_heard"
program="$build/src/quorvalenti"
data="$build/src"
private=$(mktemp -d /tmp/av-heard-XXXXXX)
mkdir -p "$private/run" "$private/home"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$private"
}
trap cleanup EXIT

HOME="$private/home" XDG_RUNTIME_DIR="$private/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --load="module-null-sink sink_name=show format=float32le rate=44100 channels=2" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=$private/native" \
    >"$private/server.log" 2>&1 &
server=$!
export PULSE_SERVER="unix:$private/native"
for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.1
done

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; show: ${AV_HEARD_ARGS:-} ${AV_HEARD_ENV:-}"
for latency in "${latencies[@]}"; do
    offsets=()
    for _ in $(seq "$runs"); do
        asked=()
        [ "$latency" = default ] || asked=(PULSE_LATENCY_MSEC="$latency")
        line=$(env "${asked[@]}" ${AV_HEARD_ENV:-} "$tool" "$program" "$data" ${AV_HEARD_ARGS:-} 2>"$private/err" | \
               sed -n 's/^flash - drop: //p') || true
        [ -n "$line" ] || { echo "  a run failed: $(tail -1 "$private/err")"; continue; }
        offsets+=("${line% ms}")
    done
    [ ${#offsets[@]} -gt 0 ] || continue
    printf '%s\n' "${offsets[@]}" | sort -g | awk -v l="$latency" \
        '{v[NR]=$1} END {printf "latency %-7s flash - drop: median %+.1f ms, range %+.1f ... %+.1f (%d runs)\n", l, v[int((NR+1)/2)], v[1], v[NR], NR}'
done
