# Quiet steps for the scripts, sourced by them: each step prints one line
# saying what it does and sends what its commands print to one log under
# build/ ($QUORVALENTI_LOG); when a step fails, the log's last lines and
# its path are shown and the script ends.
: "${QUORVALENTI_LOG:=build/${0##*/}.log}"
export QUORVALENTI_LOG
mkdir -p "$(dirname "$QUORVALENTI_LOG")"

# step "what it does…" command [arguments...]
step() {
  local what=$1
  shift
  printf '%s\n' "$what"
  printf '\n==== %s\n' "$what" >>"$QUORVALENTI_LOG"
  if ! "$@" >>"$QUORVALENTI_LOG" 2>&1 </dev/null; then
    printf 'failed; the last lines of %s:\n' "$QUORVALENTI_LOG" >&2
    tail -n 25 "$QUORVALENTI_LOG" | sed 's/^/  /' >&2
    exit 1
  fi
}
