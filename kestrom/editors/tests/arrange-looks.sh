# Looking at the arrange window of a running sequencer from its end-to-end
# runs: sourced after xvfb-display.sh with $tests (this folder), $python, $mode
# and $shots (the screenshots' name) set; $pid is the program once started.
pid=""
fail() {
  echo "FAIL ($mode): $*"
  [[ -f "$work/now.txt" ]] && cat "$work/now.txt"
  cat "$work/log.txt" 2>/dev/null
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}
screen() { "$python" "$tests/arrange-screen.py" "$@"; }

# A screenshot of the whole display into $work/now.ppm, and what it shows
# into $work/now.txt (kept as NAME in $KESTROM_SHOTS).
look() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  screen boxes "$work/now.ppm" >"$work/now.txt"
  if [[ -n "${KESTROM_SHOTS:-}" && -n "${1:-}" ]]; then
    mkdir -p "$KESTROM_SHOTS"
    convert "$work/now.ppm" "$KESTROM_SHOTS/$shots-$mode-$1.png" 2>/dev/null
  fi
  return 0
}
# Looks until the shell condition CONDITION holds (at most 20 s); the last
# look stays in $work/now.*; fails with WHAT.
await() {
  local what="$1" condition="$2" name="${3:-}" deadline=$((SECONDS + 20))
  while :; do
    look "$name" || fail "no screenshot"
    eval "$condition" && return 0
    ((SECONDS < deadline)) || fail "$what"
  done
}
count() { grep -c '^box ' "$work/now.txt"; }
