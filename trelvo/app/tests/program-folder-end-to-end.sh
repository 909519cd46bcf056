#!/usr/bin/env bash
# What lies beside the program in the build tree reaches no test. The audio
# editor is put into a folder of this test's own as the build puts it, with
# the settings an earlier run left beside it (a profile with a key of its
# own); the X session runs the program from there, as it runs every
# program under test. Started on a WAV under a virtual X display (bare, or
# with openbox: second argument) and ended with Alt+F4, the program writes
# its profile: it must hold nothing of the one beside the program, and the
# one beside the program must be as it was.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
built="$1"
wm="${2:-bare}"
# The build folder of this test: the program and the profile an earlier run
# left beside it.
beside=$(mktemp -d "${TMPDIR:-/tmp}/program-folder.XXXXXX") || exit 1
trap 'rm -rf "$beside"' EXIT
cp "$built" "$beside/trelvo" || exit 1
printf '[Special]\r\nLeftByAnEarlierRun=1\r\n[Windows]\r\nMainWindow=1,3,0,0,900,700\r\n' >"$beside/trelvo.ini"
cp "$beside/trelvo.ini" "$beside/before.ini"
program="$beside/trelvo"
source "$(dirname "$0")/xvfb-display.sh"
trap 'session_end; rm -rf "$beside"' EXIT
[[ "$wm" == openbox ]] && start_openbox

"$program" "$work/in.wav" >"$work/log.txt" 2>&1 &
editor=$!
window=$(find_window "in.HDP")
[[ -n "$window" ]] || { echo "FAIL: no window shows the file"; cat "$work/log.txt"; kill "$editor"; exit 1; }
xkey "$window" alt+F4
ends "$editor" || exit 1
profile=$(find "$work/home" "$work/program" -name trelvo.ini 2>/dev/null | head -1)
[[ -n "$profile" ]] || { echo "FAIL: the program wrote no profile"; exit 1; }
if grep -q LeftByAnEarlierRun "$profile"; then
  echo "FAIL: the settings beside the program reached the test: $profile"
  exit 1
fi
cmp -s "$beside/trelvo.ini" "$beside/before.ini" || { echo "FAIL: the profile beside the program changed"; exit 1; }
echo "($wm) the program ran from a folder of its own: its profile $profile holds nothing of the one beside it"
exit 0
