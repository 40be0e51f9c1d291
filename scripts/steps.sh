# shellcheck shell=bash
# Quiet steps for the scripts, sourced by them: each step prints one line
# saying what it does, ended by the time it took, and sends what its
# commands print to one log under build/ ($QUORVALENTI_LOG); when a step
# fails, the log's last lines and its path are shown and the script ends.
: "${QUORVALENTI_LOG:=build/${0##*/}.log}"
export QUORVALENTI_LOG
mkdir -p "$(dirname "$QUORVALENTI_LOG")"

# step "what it does…" command [arguments...]
step() {
  local what=$1 start=$SECONDS took
  shift
  printf '%s' "$what"
  printf '\n==== %s\n' "$what" >>"$QUORVALENTI_LOG"
  if "$@" >>"$QUORVALENTI_LOG" 2>&1 </dev/null; then
    took=$((SECONDS - start))
    if [ "$took" -lt 60 ]; then printf ' %d s\n' "$took"; else printf ' %d min %d s\n' $((took / 60)) $((took % 60)); fi
  else
    printf ' failed after %d s; the last lines of %s:\n' $((SECONDS - start)) "$QUORVALENTI_LOG" >&2
    tail -n 25 "$QUORVALENTI_LOG" | sed 's/^/  /' >&2
    exit 1
  fi
}
