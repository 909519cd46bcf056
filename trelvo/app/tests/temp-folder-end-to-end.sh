#!/usr/bin/env bash
# The audio editor's temporary files under a virtual X display, bare or
# with openbox (second argument "openbox"), in a temporary folder that every
# user writes, where another user has planted links: "Vexiotone" (the name
# every user shared) and, in the second run, the user's own name too, both
# pointing into a folder of the other user's choice. A range of a WAV is
# marked with the mouse and cut with Ctrl+X, which keeps an undo copy among
# the temporary files. The copy must lie in the user's own folder, made
# closed to others (mode 0700, owned by the user): first the one in the
# temporary folder, then, with that name taken, the one in the
# configuration folder; nothing may reach where the links point. S saves
# and the program ends.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox

sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 whitenoise gain -6 || exit 1
planted="$work/planted"
mkdir -p "$planted"
chmod 1777 "$TMPDIR"
ln -s "$planted" "$TMPDIR/Vexiotone"
own="$TMPDIR/vexiotone-$(id -u)"

# An undo copy of the program's own naming in FOLDER.
undo_copy_in() { compgen -G "$1/*_[0-9][0-9]_[0-9][0-9]_[0-9][0-9]_*" >/dev/null; }

# One run: the cut's undo copy must come into EXPECTED (a folder closed to
# others inside a private parent), never into the planted folder.
run() {
  local expected="$1" what="$2" editor window
  "$program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
  fail() { echo "FAIL ($what): $*"; ls -laR "$TMPDIR" "$HOST_CONFIG_HOME" 2>&1 | head -40; cat "$work/log.txt"; kill "$editor" 2>/dev/null; exit 1; }
  window=$(find_window "in.HDP")
  [[ -n "$window" ]] || fail "no window shows the file"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local y=$((Y + 167))
  xdo "$window" mousemove $((X + 96)) $y mousedown 1 mousemove $((X + 146)) $y mousemove $((X + 196)) $y mouseup 1 ||
    fail "the drag was not handled"
  xkey "$window" ctrl+x || fail "Ctrl+X was not handled"
  wait_until 10 undo_copy_in "$expected" || fail "no undo copy in $expected"
  [[ -z "$(ls -A "$planted")" ]] || fail "files went where the planted link points: $(ls "$planted")"
  local parent
  parent=$(dirname "$expected")
  [[ ! -L "$parent" && "$(stat -c '%a %u' "$parent")" == "700 $(id -u)" ]] ||
    fail "the temporary folder $parent is $(stat -c '%A %U' "$parent")"
  local before
  before=$(stat -c %.9Y "$work/in.wav")
  saved() { [[ "$(stat -c %.9Y "$work/in.wav")" != "$before" ]]; }
  xkey "$window" s
  wait_until 10 saved || fail "S did not save the WAV"
  xkey "$window" alt+F4
  ends "$editor" || exit 1
  echo "$what: the undo copy lay in $expected"
}

run "$own/Vexiotone" "the shared name planted"
# The user's own name taken by another's link as well: the configuration
# folder holds the temporary files.
rm -rf "$own"
ln -s "$planted" "$own"
run "$HOST_CONFIG_HOME/Temp/Vexiotone" "the own name planted too"
exit 0
