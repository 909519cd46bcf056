#!/usr/bin/env bash
# The main frame's toolbar buttons read back from a virtual X display: the
# end-to-end program (its first argument) checks that every button shows
# its command's own picture and that the mouse on a button shows its tool
# tip. The second argument "openbox" runs it under that window manager,
# else on the bare server. Exits 77 (skipped) when Xvfb, xdotool or
# ImageMagick's import is missing.
set -u
program="$1"
wm="${2:-bare}"
command -v import >/dev/null 2>&1 || { echo "skipped: import is not installed"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
export E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in bars tip-32983 tip-32899 tip-102 tip-32772 tip-33302; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/
grep -E "^\[  (PASSED|FAILED)" "$work/log.txt"
exit 0
